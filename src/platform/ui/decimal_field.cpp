/*
 * Keeps a number given by the page apart from the text being typed. User edits go out as parsed
 * values, the page may answer with setValue(), and the field is rewritten only outside that
 * exchange or when editing finishes.
 */
#include "platform/ui/decimal_field.h"

#include "model/formats.h"

#include <QBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>

namespace folvarin {

DecimalField::DecimalField(QWidget *parent)
    : QLineEdit(parent)
{
    // This limits the characters, not the form: "1,2.3" can be typed, and its meaning is left to
    // readDecimalField.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), this));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited is silent for setText(), so showing a stored value does not report an edit.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The page redraws inside this signal; the text the user is typing is left alone.
        m_reporting = true;
        Q_EMIT valueEdited(readDecimalField(text));
        m_reporting = false;
    });
    connect(this, &QLineEdit::editingFinished, this, &DecimalField::showStored);
}

void DecimalField::setValue(double shown)
{
    // Stored even while reporting: on typing "12," the page may set 12, the text stays, and the
    // end of editing then shows the stored 12.
    m_shown = shown;
    if (m_reporting)
        return;
    showStored();
}

void DecimalField::showStored()
{
    const QString text = decimalFieldText(m_shown);
    if (text != this->text())
        setText(text);
}

CaptionedDecimalField captionedDecimalField(const QString &key, const QFont &captionFont)
{
    // The box has no parent yet, so the caller must place it; it owns the caption and the field.
    CaptionedDecimalField f;
    f.box = new QWidget;
    f.box->setObjectName(QStringLiteral("field_") + key);
    auto *col = new QVBoxLayout(f.box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    f.caption = new QLabel(f.box);
    f.caption->setObjectName(QStringLiteral("num_") + key + QStringLiteral("_label"));
    f.caption->setFont(captionFont);
    f.field = new DecimalField(f.box);
    f.field->setObjectName(QStringLiteral("num_") + key);
    col->addWidget(f.caption);
    col->addWidget(f.field);
    return f;
}

} // namespace folvarin
