/*
 * Lays out the signed-out page: a centred card in a scroll area with language switch, logo, title,
 * one form and a link to the other form. toggleMode() flips m_loginMode, after which buildForm()
 * replaces the form and retranslate() matches the texts to it. Separately, updateLogo() fits the
 * logo to window height and pixel ratio, and is called on construction, resize, show and palette
 * change.
 */
#include "app/auth_screen.h"

#include "app/auth_login_form.h"
#include "app/auth_signup_form.h"
#include "app/lang_pill.h"
#include "platform/ui/app_logo.h"
#include "platform/ui/ui_state.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// Logo sizes are in logical units; the pixel ratio is applied where pixmaps are made.
constexpr int kLogoWidth = 340;
constexpr int kIconSize = 220;

// The card's rounded surface, a step lighter than the window in both themes.
class Card : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.12);
        p.setPen(QPen(border, 1));
        p.setBrush(palette().color(QPalette::Base));
        // A pen of width 1 is centred on its path, so the half-unit inset keeps the border inside:
        // on a card 420 wide the path runs from 0.5 to 419.5 and the stroke fills 0 to 420.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Stands in for the logo: a bank building.
QPixmap bankIcon(int size, const QColor &colour, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    // Set before the painter opens, so drawing stays in logical units: size 220 at ratio 2 gives
    // 440 by 440 pixels still addressed as 220 by 220.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal s = size;
    QPainterPath roof;
    roof.moveTo(s * 0.5, s * 0.12);
    roof.lineTo(s * 0.9, s * 0.32);
    roof.lineTo(s * 0.1, s * 0.32);
    roof.closeSubpath();
    p.drawPath(roof);
    p.drawRect(QRectF(s * 0.12, s * 0.34, s * 0.76, s * 0.05));
    // Four columns start at 0.18, 0.36, 0.54 and 0.72 of the size, so the last ends at 0.81,
    // within the beams that end at 0.88.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(s * (0.18 + i * 0.18), s * 0.42, s * 0.09, s * 0.32));
    p.drawRect(QRectF(s * 0.12, s * 0.76, s * 0.76, s * 0.05));
    p.drawRect(QRectF(s * 0.08, s * 0.83, s * 0.84, s * 0.06));
    return pm;
}

} // namespace

AuthScreen::AuthScreen(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("authScreen"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("authScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("authContent"));
    auto *centre = new QVBoxLayout(content);
    centre->setContentsMargins(12, 12, 12, 12);
    // This stretch and its equal below the card centre it vertically when the content is shorter
    // than the view.
    centre->addStretch(1);

    auto *card = new Card(content);
    card->setObjectName(QStringLiteral("authCard"));
    m_card = card;
    card->setFixedWidth(420);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(16);
    centre->addWidget(card, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    // The scroll area needs the content's layout in place before it takes the widget.
    scroll->setWidget(content);

    m_pill = new _LangPill(m_services.ui, card);
    col->addWidget(m_pill, 0, Qt::AlignRight);

    m_logo = new QLabel(card);
    m_logo->setObjectName(QStringLiteral("authLogo"));
    m_logo->setAlignment(Qt::AlignCenter);
    col->addWidget(m_logo, 0, Qt::AlignHCenter);

    m_product = new QLabel(QStringLiteral("Folvarin"), card);
    m_product->setObjectName(QStringLiteral("authProductName"));
    QFont pf = m_product->font();
    pf.setPixelSize(22);
    pf.setBold(true);
    m_product->setFont(pf);
    m_product->setAlignment(Qt::AlignCenter);
    col->addWidget(m_product);

    m_modeTitle = new QLabel(card);
    m_modeTitle->setObjectName(QStringLiteral("authModeTitle"));
    QFont tf = m_modeTitle->font();
    tf.setPixelSize(16);
    m_modeTitle->setFont(tf);
    m_modeTitle->setAlignment(Qt::AlignCenter);
    col->addWidget(m_modeTitle);

    // An empty slot between title and link, so that a replaced form returns to the same place.
    m_formSlot = new QVBoxLayout;
    m_formSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_formSlot);

    m_toggle = new QPushButton(card);
    m_toggle->setObjectName(QStringLiteral("authModeToggle"));
    m_toggle->setFlat(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    col->addWidget(m_toggle, 0, Qt::AlignHCenter);
    connect(m_toggle, &QPushButton::clicked, this, &AuthScreen::toggleMode);

    // Only this screen's own texts are updated by this; the login form listens for the language
    // itself.
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &AuthScreen::retranslate);

    // Needs m_formSlot and m_toggle, so it runs after the card is filled.
    buildForm();
    retranslate();
    updateLogo();
}

QString AuthScreen::t(const char *pt, const char *en) const
{
    const bool isPt = !m_services.ui || m_services.ui->isPt();
    return QString::fromUtf8(isPt ? pt : en);
}

void AuthScreen::retranslate()
{
    m_modeTitle->setText(m_loginMode ? t("Entrar", "Sign in") : t("Criar conta", "Create account"));
    m_toggle->setText(m_loginMode ? t("Ainda não tens conta? Criar", "No account yet? Create one")
                                  : t("Já tens conta? Entrar", "Already have an account? Sign in"));
}

void AuthScreen::toggleMode()
{
    // The flag flips first because both calls below read it.
    m_loginMode = !m_loginMode;
    buildForm();
    retranslate();
}

void AuthScreen::buildForm()
{
    // The form that leaves takes what was typed in it along.
    for (QWidget *old : {static_cast<QWidget *>(m_login.data()), static_cast<QWidget *>(m_signup.data())}) {
        if (!old)
            continue;
        m_formSlot->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    // Deletion is deferred, so the pointers are cleared now and exactly one of them is set again
    // below.
    m_login = nullptr;
    m_signup = nullptr;
    // The card is reached through the toggle button, which was created as its child.
    QWidget *card = m_toggle->parentWidget();
    if (m_loginMode) {
        m_login = new AuthLoginForm(m_services, card);
        m_formSlot->addWidget(m_login);
    } else {
        QPointer<AuthScreen> self(this);
        // The callback may fire after the screen is gone or already back in login mode; without
        // the mode check a late call would flip it to sign-up again.
        m_signup = new AuthSignupForm(m_services, [self] {
            if (self && !self->m_loginMode)
                self->toggleMode();
        }, card);
        m_formSlot->addWidget(m_signup);
    }
}

int AuthScreen::logoMaxHeight(int windowHeight)
{
    // Negative means the height is unknown and gets the larger limit. A window 780 high gives 230,
    // one of 779 gives 200.
    return (windowHeight < 0 || windowHeight >= 780) ? 230 : 200;
}

QSize AuthScreen::logoBox(int windowHeight, qreal dpr)
{
    // The result is in device pixels: 340 by 230 at ratio 1.5 becomes 510 by 345.
    return QSize(kLogoWidth, logoMaxHeight(windowHeight)) * dpr;
}

int AuthScreen::shownLogoHeight() const
{
    return m_logoHeight;
}

void AuthScreen::updateLogo()
{
    const QWidget *w = window();
    const int available = w ? w->height() : -1;
    const qreal dpr = devicePixelRatioF();
    const QImage logo = appLogoForScreen();
    // A null image means there is no logo to show, and the drawn bank icon takes its place.
    if (!logo.isNull()) {
        const QSize box = logoBox(available, dpr);
        // Every resize comes here: the logo is scaled again only when its box changed.
        if (box == m_logoBox && dpr == m_logoDpr)
            return;
        m_logoBox = box;
        m_logoDpr = dpr;
        QPixmap scaled = QPixmap::fromImage(appLogoScaled(box));
        // Without the ratio a high-density screen would show the pixmap too large.
        scaled.setDevicePixelRatio(dpr);
        // Back to logical units: 345 pixels at ratio 1.5 are a shown height of 230.
        m_logoHeight = qRound(scaled.height() / dpr);
        m_logo->setPixmap(scaled);
    } else {
        // The icon takes the theme's accent colour, so this branch redraws it on every call
        // instead of keeping a cached box.
        QColor c = palette().color(QPalette::Highlight);
        m_logoHeight = kIconSize;
        m_logo->setPixmap(bankIcon(kIconSize, c, dpr));
    }
}

void AuthScreen::resizeEvent(QResizeEvent *event)
{
    // The 24 taken off below is the content's two 12-unit margins. A screen 1000 wide gives a card
    // of 420, one of 400 gives 376, and below 284 the card stays at 260 and the view scrolls
    // sideways.
    QWidget::resizeEvent(event);
    // As wide as 420 units allow, narrower only in a narrower window.
    m_card->setFixedWidth(qBound(260, width() - 24, 420));
    updateLogo();
}

void AuthScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may measure before the window has its final height or screen, so the logo is
    // fitted again when shown.
    updateLogo();
}

void AuthScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Recolours the bank icon after a theme switch; a real logo is left alone by the unchanged-box
    // check.
    if (event->type() == QEvent::PaletteChange)
        updateLogo();
}

} // namespace folvarin
