#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace folvarin {

// A change of theme mode animates over 200 ms: a picture of the window as it stood is laid over the
// window in its new colours and fades out. Every event goes through to the pages below, so nothing
// waits for the fade; the pages change their colours at once and only the picture moves.
class ThemeCrossFade : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDurationMs = 200;

    // A child of `target`, covering it while it fades.
    explicit ThemeCrossFade(QWidget *target);

    // Called just before the colours change: keeps what the target shows now, a fade under way
    // included, so a second change starts from where the first one stands.
    void holdCurrentLook();

    bool isFading() const;
    // The fade's own clock (0 to kDurationMs) and state.
    QVariantAnimation *animation() const { return m_animation; }

Q_SIGNALS:
    // The window shows its new colours alone.
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void end();

    QWidget *m_target;
    QVariantAnimation *m_animation;
    QPixmap m_picture;
};

} // namespace folvarin
