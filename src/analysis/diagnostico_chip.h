#pragma once

#include "analysis/diagnostico_records.h"

#include <QColor>
#include <QWidget>

namespace folvarin {

// A light as a pill: a dot in the light's colour, a 10 % fill, a 65 % border and a bold label.
class DiagnosticoChip : public QWidget
{
    Q_OBJECT
public:
    // An empty label shows the light's own ("OK", "ATENÇÃO", "RISCO").
    explicit DiagnosticoChip(Semaforo sem, const QString &label = QString(), QWidget *parent = nullptr);

    Semaforo semaforo() const { return m_sem; }
    QString text() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The light's colour in the widget's theme.
    static QColor semColor(const QWidget *w, Semaforo sem);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Semaforo m_sem;
    QString m_label;
};

} // namespace folvarin
