/*
 * Draws a rounded pill with a small globe and the code of the current language, and on a click
 * hands the other language to a callback. The click leaves the pill itself unchanged: the new
 * value has to come back through setLang, which the UiState constructor connects to langChanged.
 * The pill therefore follows the shared state, also when something else changes it.
 */
#include "app/lang_pill.h"

#include "platform/ui/ui_state.h"

#include <QPainter>
#include <QPainterPath>

namespace folvarin {

namespace {
constexpr int kIcon = 18;
constexpr int kGap = 6;
constexpr int kPadH = 12;
constexpr int kPadV = 6;
} // namespace

_LangPill::_LangPill(AppLang lang, SetLang onSetLang, QWidget *parent)
    : QAbstractButton(parent)
    , m_lang(lang)
    , m_onSetLang(std::move(onSetLang))
{
    setObjectName(QStringLiteral("langPill"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the pill, but a click does not take the keyboard focus away from the field in
    // use.
    setFocusPolicy(Qt::TabFocus);
    // Qt then repaints on enter and leave, which paintEvent needs because the outline depends on
    // underMouse().
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setLang(lang);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onSetLang)
            m_onSetLang(m_lang == AppLang::pt ? AppLang::en : AppLang::pt);
    });
}

// A null `ui` gives a Portuguese pill whose clicks do nothing. The pointer is captured as it is,
// so `ui` must outlive the last click.
_LangPill::_LangPill(UiState *ui, QWidget *parent)
    : _LangPill(ui ? ui->lang() : AppLang::pt,
                [ui](AppLang l) {
                    if (ui)
                        ui->setLang(l);
                },
                parent)
{
    if (ui)
        connect(ui, &UiState::langChanged, this, &_LangPill::setLang);
}

void _LangPill::setLang(AppLang lang)
{
    m_lang = lang;
    setText(code());
    setToolTip(lang == AppLang::pt ? QStringLiteral("Mudar idioma") : QStringLiteral("Change language"));
    setAccessibleName(toolTip());
    updateGeometry();
    update();
}

QString _LangPill::code() const
{
    return m_lang == AppLang::pt ? QStringLiteral("PT") : QStringLiteral("EN");
}

QSize _LangPill::sizeHint() const
{
    const QFontMetrics fm(font());
    const int w = kPadH + kIcon + kGap + fm.horizontalAdvance(QStringLiteral("PT")) + kPadH;
    const int h = qMax(kIcon, fm.height()) + 2 * kPadV;
    // The wider of the two codes sets the width, so a switch of language does not move the
    // neighbours.
    return {qMax(w, kPadH + kIcon + kGap + fm.horizontalAdvance(QStringLiteral("EN")) + kPadH), h};
}

void _LangPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor fg = pal.color(QPalette::WindowText);
    QColor outline = fg;
    outline.setAlphaF(underMouse() || hasFocus() ? 0.7 : 0.35);

    // The half-pixel inset puts the one-pixel outline on whole pixels instead of half outside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown()) {
        QColor fill = fg;
        fill.setAlphaF(0.12);
        p.setBrush(fill);
    } else {
        p.setBrush(Qt::NoBrush);
    }
    p.setPen(QPen(outline, 1));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);

    // A small globe as the language icon.
    const QRectF globe(kPadH + 1.5, (height() - kIcon) / 2.0 + 1.5, kIcon - 3, kIcon - 3);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(fg, 1.4));
    p.drawEllipse(globe);
    // The globe is 15 wide, so 4.2 comes off each side and the meridian is 6.6 wide.
    p.drawEllipse(globe.adjusted(globe.width() * 0.28, 0, -globe.width() * 0.28, 0));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));

    p.setPen(fg);
    p.setFont(font());
    const QRect textRect(kPadH + kIcon + kGap, 0, width() - (kPadH + kIcon + kGap), height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, code());
}

} // namespace folvarin
