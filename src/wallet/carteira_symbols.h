#pragma once

#include <QString>
#include <QStringList>

namespace folvarin {

// The well-known tickers and coins the symbol picker offers, and its search.
class CarteiraSymbols
{
public:
    static const QStringList &acoes();
    static const QStringList &cripto();
    // The row that lets the user type any other symbol closes the picker with this marker.
    static QString otherMarker() { return QStringLiteral("__OTHER__"); }
    // The symbols that contain the query (trimmed, upper case), in list order; all of them for an
    // empty query.
    static QStringList filter(const QStringList &symbols, const QString &query);
};

} // namespace folvarin
