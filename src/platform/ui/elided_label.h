#pragma once

#include <QLabel>

namespace folvarin {

// A one-line-per-line label that never widens its layout: each line too long for the width is cut
// with an ellipsis, and the whole text becomes the tooltip while anything is cut. text() stays whole.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);
    explicit ElidedLabel(QWidget *parent) : ElidedLabel(QString(), parent) {}

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The lines as they are drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void syncToolTip();

    bool m_ownToolTip = false;
    QString m_lastText;
};

} // namespace folvarin
