#pragma once

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMargins>

namespace folvarin {

// A long word-wrapped plain text, such as a report shown in full. A label whose text can be selected
// lays the whole text out again for every height asked of it (twice, to put its width back), and
// the layouts around it ask for the same few widths dozens of times when the page is laid out: the
// heights are kept per width until the text or what shapes it changes.
class WrappedTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit WrappedTextLabel(const QString &text = QString(), QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

private:
    // What the kept heights were laid out for.
    struct Shape {
        QString text;
        QFont font;
        QMargins margins;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        Qt::Alignment alignment;
        bool wordWrap = false;
        Qt::TextFormat format = Qt::PlainText;

        friend bool operator==(const Shape &, const Shape &) = default;
    };
    Shape shape() const;

    mutable Shape m_keptFor;
    mutable QHash<int, int> m_heights;
};

} // namespace folvarin
