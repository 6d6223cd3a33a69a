#pragma once

#include "app/account_contact_message.h"
#include "model/app_lang.h"
#include "platform/services.h"

#include <QHash>
#include <QTimer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace folvarin {

class FilledButton;

// The contact form: request type, eight fields and the send button. A message goes to support
// through the backend's "contact-email" function under the signed-in session; what was typed is
// kept on every failure.
class ContactEmailForm : public QWidget
{
    Q_OBJECT
public:
    // Field keys, as the body names them.
    static inline const QStringList kFieldKeys = {
        QStringLiteral("company"), QStringLiteral("nif"), QStringLiteral("name"), QStringLiteral("phone"),
        QStringLiteral("locality"), QStringLiteral("email"), QStringLiteral("subject"), QStringLiteral("message")};

    ContactEmailForm(const Services &services, AppLang lang, QWidget *parent = nullptr);

    AppLang lang() const { return m_lang; }
    void setLang(AppLang lang);

    QString _categoria() const { return m_categoria; }
    void setCategoria(const QString &key);
    bool isSending() const { return _sending; }

    // The typed text of a field, untrimmed.
    QString fieldText(const QString &key) const;
    void setFieldText(const QString &key, const QString &text);
    // The check message under a field; empty when none is shown.
    QString errorText(const QString &key) const;
    ContactEmailMessage::Fields fields() const;

    QComboBox *categoriaBox() const { return m_categoriaBox; }
    FilledButton *sendButton() const { return m_send; }
    QWidget *fieldWidget(const QString &key) const;

    // Tests shorten the wait for an answer.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    void _send();

protected:
    void changeEvent(QEvent *event) override;

Q_SIGNALS:
    // A send ended (not emitted for a press that failed the checks).
    void sendFinished(bool sent);

private:
    struct Field {
        QLabel *label = nullptr;
        QLineEdit *line = nullptr;
        QPlainTextEdit *text = nullptr;
        QLabel *error = nullptr;
        std::optional<ContactEmailMessage::FieldError> shownError;
    };

    QWidget *makeField(const QString &key, QWidget *parent);
    bool validate();
    void showErrors();
    void retranslate();
    void updateButton();
    void applyFieldStyle();
    void finishSend(bool sent, const QString &snackText);
    void reset();
    void snack(const QString &text);
    QString t(const char *pt, const char *en) const;
    bool isPt() const { return m_lang == AppLang::pt; }

    Services m_services;
    AppLang m_lang;
    QString m_categoria = QStringLiteral("info");
    bool _sending = false;
    quint64 m_attempt = 0;
    int m_timeoutMs = ContactEmailMessage::kTimeoutMs;
    QTimer m_deadline;
    QTimer m_spin;
    int m_spinAngle = 0;

    QLabel *m_categoriaLabel = nullptr;
    QComboBox *m_categoriaBox = nullptr;
    QHash<QString, Field> m_fields;
    QLabel *m_note = nullptr;
    FilledButton *m_send = nullptr;
};

} // namespace folvarin
