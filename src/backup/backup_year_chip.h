#pragma once

#include <QAbstractButton>

namespace folvarin {

// A selectable year: an outlined pill, filled with a tick when selected.
class BackupYearChip : public QAbstractButton
{
    Q_OBJECT
public:
    BackupYearChip(int year, QWidget *parent = nullptr);

    int year() const { return m_year; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_year;
};

} // namespace folvarin
