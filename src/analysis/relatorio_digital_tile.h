#pragma once

#include "analysis/relatorio_digital_icons.h"

#include <QWidget>

namespace folvarin {

// One indicator tile: title with its icon, a large value, an optional change line and a muted
// subtitle of at most two lines. Its accent is red when in danger, else green when good, else
// orange when to watch, else neutral.
class RelatorioDigitalTile : public QWidget
{
    Q_OBJECT
public:
    enum class Tom { neutro, bom, atencao, perigo };

    explicit RelatorioDigitalTile(RelatorioDigitalIcons::Kind icon, QWidget *parent = nullptr);

    // The spec'd tile arguments: good, and the named warn and danger flags; `delta` empty: no line.
    void set(const QString &title, const QString &value, const QString &subtitle, bool good,
             const QString &delta = QString(), bool warn = false, bool danger = false);

    QString title() const { return m_title; }
    QString value() const { return m_value; }
    QString subtitle() const { return m_subtitle; }
    QString delta() const { return m_delta; }
    Tom tom() const;

    // Accent colours for the page's lights and blocks too.
    static QColor verde(const QWidget *w);
    static QColor laranja(const QWidget *w);
    static QColor vermelho(const QWidget *w);
    static QColor cinzaAzulado(const QWidget *w);
    static QColor neutro(const QWidget *w);
    static QColor muted(const QWidget *w);

    QSize sizeHint() const override { return {220, 100}; }
    QSize minimumSizeHint() const override { return {120, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RelatorioDigitalIcons::Kind m_icon;
    QString m_title;
    QString m_value;
    QString m_subtitle;
    QString m_delta;
    bool m_good = false;
    bool m_warn = false;
    bool m_danger = false;
};

} // namespace folvarin
