/*
 * Fills a combo box with twelve entries that carry their month number as item data, so the texts
 * can change with the language while the month stays the same. User picks go out as monthChosen;
 * changes made by code stay silent.
 */
#include "planning/demonstracoes_month_selector.h"

#include "planning/demonstracoes_meses.h"

#include "planning/demonstracoes_style.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

namespace folvarin {

DemonstracoesMonthSelector::DemonstracoesMonthSelector(bool numbered, QWidget *parent)
    : QComboBox(parent)
    , m_numbered(numbered)
{
    setObjectName(QStringLiteral("monthSelector"));
    setFrame(false);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (int m = 1; m <= 12; ++m)
        addItem(QString(), m);
    // Gives the entries their first texts; Portuguese stands until the owner calls retranslate.
    retranslate(AppLang::pt);
    // activated fires on user choices only, even when the same month is picked again.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant v = itemData(index);
        // An entry without a month keeps the one shown.
        if (v.isValid())
            Q_EMIT monthChosen(v.toInt());
    });
}

void DemonstracoesMonthSelector::retranslate(AppLang lang)
{
    const QSignalBlocker block(this);
    for (int i = 0; i < count(); ++i) {
        const int m = itemData(i).toInt();
        setItemText(i, m_numbered ? (lang == AppLang::pt ? QStringLiteral("Mês %1") : QStringLiteral("Month %1"))
                                        .arg(m)
                                  : demonstracoesNomeMes(m, lang));
    }
}

// Gives 0 when no entry is current.
int DemonstracoesMonthSelector::month() const
{
    return currentData().toInt();
}

// A month not in the list, such as 13, leaves the selection as it was.
void DemonstracoesMonthSelector::showMonth(int month)
{
    const QSignalBlocker block(this);
    const int i = findData(month);
    if (i >= 0)
        setCurrentIndex(i);
}

} // namespace folvarin

namespace folvarin {

// Set at each opening, so a theme change since the last one is picked up.
void DemonstracoesMonthSelector::showPopup()
{
    // The menu takes the card colour of the current theme.
    QPalette p = view()->palette();
    p.setColor(QPalette::Base, DemonstracoesStyle::card(this));
    view()->setPalette(p);
    QComboBox::showPopup();
}

} // namespace folvarin
