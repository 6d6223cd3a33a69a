#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace folvarin {

// A text of the dashboards: wraps up to a number of lines and cuts the last one with an ellipsis,
// or shrinks its font to fit one line. Its colour is a palette role (followed on a theme switch)
// or a fixed colour.
class DashboardLabel : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardLabel(QWidget *parent = nullptr);
    DashboardLabel(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    // Font relative to the widget's: size in points (0 keeps it) and weight.
    void setFontStyle(double pointSize, QFont::Weight weight = QFont::Normal);
    void setColorRole(QPalette::ColorRole role);
    void setColor(const QColor &color);
    QColor shownColor() const;
    void setAlignment(Qt::Alignment a);
    // One line whose font shrinks until the text fits the width.
    void setShrinkToFit(bool on);

    // The lines as painted for the current width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1 && !m_shrink; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont shownFont() const;
    QFont fittedFont(int width) const;
    QStringList linesFor(const QFont &font, int width) const;
    QStringList layOutLines(const QFont &font, int width) const;
    // The text's measures for one font: the layouts are asked for again and again with the same
    // text, font and width (size hint, height for width, paint), and text layout is slow.
    struct Measures {
        QString text;
        QFont font;
        int maxLines = 0;
        bool shrink = false;
        bool valid = false;
        QSize hint; // not measured yet while invalid
        QHash<int, QStringList> lines;
        QHash<int, QFont> fitted;
    };
    Measures &measuresFor(const QFont &font) const;

    QString m_text;
    int m_maxLines = 1;
    double m_pointSize = 0;
    QFont::Weight m_weight = QFont::Normal;
    QPalette::ColorRole m_role = QPalette::WindowText;
    std::optional<QColor> m_color;
    Qt::Alignment m_align = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_shrink = false;
    mutable Measures m_shown;
    mutable Measures m_other;
};

} // namespace folvarin
