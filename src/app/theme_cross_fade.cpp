#include "app/theme_cross_fade.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace folvarin {

ThemeCrossFade::ThemeCrossFade(QWidget *target)
    : QWidget(target)
    , m_target(target)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("themeCrossFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(kDurationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(m_animation, &QVariantAnimation::finished, this, &ThemeCrossFade::end);
    target->installEventFilter(this);
}

void ThemeCrossFade::holdCurrentLook()
{
    if (!m_target->isVisible() || m_target->size().isEmpty()) {
        // Nothing on the screen to fade from.
        m_animation->stop();
        end();
        return;
    }
    // The target's picture holds this overlay too while it fades: the screen as it stands.
    QPixmap picture = m_target->grab();
    m_animation->stop();
    m_picture = std::move(picture);
    setGeometry(m_target->rect());
    raise();
    show();
    m_animation->start();
    update();
}

bool ThemeCrossFade::isFading() const
{
    return !isHidden();
}

void ThemeCrossFade::end()
{
    const bool wasFading = !isHidden();
    hide();
    m_picture = QPixmap();
    if (wasFading)
        Q_EMIT finished();
}

void ThemeCrossFade::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setOpacity(m_animation->currentValue().toReal());
    p.drawPixmap(0, 0, m_picture);
}

bool ThemeCrossFade::eventFilter(QObject *watched, QEvent *event)
{
    // A picture of another size would no longer lie over what it shows: the new colours at once.
    if (watched == m_target && event->type() == QEvent::Resize && isFading()) {
        m_animation->stop();
        end();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace folvarin
