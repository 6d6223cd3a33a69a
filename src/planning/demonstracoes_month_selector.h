#pragma once

#include "model/app_lang.h"

#include <QComboBox>

namespace folvarin {

// The month dropdown of the statement pages: months 1 to 12 by their names in the page's
// language (or "Mês N" / "Month N" when numbered), showing the selected month.
class DemonstracoesMonthSelector : public QComboBox
{
    Q_OBJECT
public:
    explicit DemonstracoesMonthSelector(bool numbered = false, QWidget *parent = nullptr);

    void retranslate(AppLang lang);
    int month() const;
    // Shows `month` without emitting monthChosen.
    void showMonth(int month);

protected:
    void showPopup() override;

Q_SIGNALS:
    // The user picked a month.
    void monthChosen(int month);

private:
    bool m_numbered;
};

} // namespace folvarin
