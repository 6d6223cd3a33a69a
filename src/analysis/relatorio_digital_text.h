#pragma once

#include "model/app_lang.h"
#include "model/export/export_identity.h"
#include "model/timestamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace folvarin {

class Cliente;
struct RelatorioDigitalFigures;

// The text lists of the report's "Resumo e Feedback" section.
struct RelatorioDigitalFeedback {
    QStringList positivos;
    QStringList negativos;
    QStringList recomendacoes;
};

// The new message handed to the mail program: no recipient, the subject and a short body; the
// report itself goes by the clipboard, as mail programs cut long mailto bodies.
struct RelatorioDigitalEmail {
    QString subject;
    QString body;
    QString url;
};

// The digital report as plain text, the mail it is sent with and the HTML page it is printed
// from, plus the number texts the report page shares with them.
class RelatorioDigitalTexto
{
public:
    // Shown for a value that is missing.
    static QString dash() { return QStringLiteral("—"); }
    // "—" when not finite, else fmtEur.
    static QString _eur(double x);
    static QString _deltaEur(double x);
    static QString _deltaPct(double x);
    // Two decimals with a point.
    static QString razao(double x);
    // "2026-03-05 09:07": the ISO text with its "T" as a space, to the minute.
    static QString _dt(const Timestamp &t);
    static QString mes2(int mes);

    static RelatorioDigitalFeedback feedback(const RelatorioDigitalFigures &f, AppLang lang);

    // Every line ends with "\n", the last included. `agora` is the "Emitido em" time.
    static QString _buildReportText(const Cliente &cliente, int ano, int mes, AppLang lang, const Timestamp &pedidoEm,
                                    const Timestamp &agora);

    // Percent-encoded as a URI component (UTF-8, only RFC 2396's unreserved characters kept).
    static QString encodeUriComponent(const QString &text);
    static RelatorioDigitalEmail email(const ExportIdentity &id, const QString &nome, int ano, AppLang lang);

    // Every value put into the page is HTML-escaped; `logoPng` empty gives no logo.
    static QString printHtml(const QString &text, const QString &nome, int ano, const ExportIdentity &id,
                             const Timestamp &pedidoEm, const Timestamp &agora, const QByteArray &logoPng = {});
    static QString printFileName(const ExportIdentity &id, qint64 msSinceEpoch);
};

} // namespace folvarin
