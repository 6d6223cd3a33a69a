/*
 * Stacks a small caption over a line edit and configures the edit once, at construction, for its
 * kind of input. The keyboard kind chooses input method hints, and obscure adds masking on top of
 * them.
 */
#include "app/auth_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace folvarin {

AuthField::AuthField(const QString &label, Keyboard keyboard, bool obscure, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_edit(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The buddy link lets a mnemonic in the caption move the focus to the edit.
    m_label->setBuddy(m_edit);
    QFont small = m_label->font();
    small.setPixelSize(12);
    m_label->setFont(small);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    m_edit->setMinimumHeight(34);

    // Hints guide on-screen keyboards but validate nothing: a physical keyboard can still type
    // letters into a Numbers field.
    switch (keyboard) {
    case Keyboard::Email:
        m_edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        break;
    case Keyboard::Numbers:
        m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
        break;
    case Keyboard::Text:
        break;
    }
    if (obscure) {
        m_edit->setEchoMode(QLineEdit::Password);
        // Or-ing keeps the hints set by the switch above.
        m_edit->setInputMethodHints(m_edit->inputMethodHints() | Qt::ImhHiddenText | Qt::ImhSensitiveData);
        // Hidden input shows bullets.
        m_edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    }
}

QString AuthField::text() const
{
    return m_edit->text();
}

void AuthField::setLabel(const QString &label)
{
    m_label->setText(label);
}

} // namespace folvarin
