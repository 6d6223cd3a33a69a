#pragma once

#include <QLineEdit>

class QLabel;

namespace folvarin {

// A numeric input of the planner and the vehicle simulator: only digits, "." and "," can be typed;
// every edit reports its value (a "," reads as ".", a text that is no number counts 0), and the
// field shows the value its page gives it with two decimals, empty for 0. While the user types,
// the typed text stays until editing finishes, so 12, on the way to 12,5 is not rewritten.
class DecimalField : public QLineEdit
{
    Q_OBJECT
public:
    explicit DecimalField(QWidget *parent = nullptr);

    // The value to show (for a percent field, the stored fraction times 100).
    void setValue(double shown);
    double shownValue() const { return m_shown; }

Q_SIGNALS:
    // The typed value, read from the text; only user edits report.
    void valueEdited(double value);

private:
    void showStored();

    double m_shown = 0;
    bool m_reporting = false;
};

// A field under its caption, in a box of its own: the box is "field_<key>", the caption
// "num_<key>_label" and the field "num_<key>".
struct CaptionedDecimalField {
    QWidget *box = nullptr;
    QLabel *caption = nullptr;
    DecimalField *field = nullptr;
};
CaptionedDecimalField captionedDecimalField(const QString &key, const QFont &captionFont);

} // namespace folvarin
