#pragma once

#include "model/app_lang.h"

#include <QAbstractButton>

#include <functional>

namespace folvarin {

class UiState;

// The PT/EN pill: shows the current language, a tap asks for the other one.
class _LangPill : public QAbstractButton
{
    Q_OBJECT
public:
    using SetLang = std::function<void(AppLang)>;

    _LangPill(AppLang lang, SetLang onSetLang, QWidget *parent = nullptr);
    // Follows `ui` and switches its language on a tap.
    explicit _LangPill(UiState *ui, QWidget *parent = nullptr);

    AppLang lang() const { return m_lang; }
    void setLang(AppLang lang);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString code() const;

    AppLang m_lang;
    SetLang m_onSetLang;
};

} // namespace folvarin
