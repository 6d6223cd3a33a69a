/*
 * Couples a caption and a line edit in one widget, so a form can place, read and relabel them as a
 * unit.
 */
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

namespace folvarin {

// One labelled text field of the sign-in screen's forms.
class AuthField : public QWidget
{
    Q_OBJECT
public:
    enum class Keyboard { Text, Email, Numbers };

    AuthField(const QString &label, Keyboard keyboard = Keyboard::Text, bool obscure = false,
              QWidget *parent = nullptr);

    // Both children belong to this field and die with it.
    QLineEdit *edit() const { return m_edit; }
    QLabel *label() const { return m_label; }
    QString text() const;
    void setLabel(const QString &label);

private:
    QLabel *m_label;
    QLineEdit *m_edit;
};

} // namespace folvarin
