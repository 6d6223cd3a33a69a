#pragma once

#include <QAbstractButton>

namespace folvarin {

// An on/off switch: a rounded track with a knob, tinted with the highlight colour when on.
class BackupSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BackupSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(46, 26); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace folvarin
