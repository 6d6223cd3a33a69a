#include "platform/ui/wrapped_text_label.h"

namespace folvarin {

WrappedTextLabel::WrappedTextLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

WrappedTextLabel::Shape WrappedTextLabel::shape() const
{
    return {text(), font(), contentsMargins(), margin(), indent(), frameWidth(), alignment(), wordWrap(), textFormat()};
}

int WrappedTextLabel::heightForWidth(int width) const
{
    Shape now = shape();
    if (!(now == m_keptFor)) {
        m_keptFor = std::move(now);
        m_heights.clear();
    }
    auto it = m_heights.constFind(width);
    if (it != m_heights.cend())
        return it.value();
    const int height = QLabel::heightForWidth(width);
    // A window resized by hand asks for every width on the way: only the latest few are kept.
    if (m_heights.size() >= 32)
        m_heights.clear();
    m_heights.insert(width, height);
    return height;
}

} // namespace folvarin
