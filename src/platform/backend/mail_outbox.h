#pragma once

#include <QString>

namespace folvarin {

// There is no mail server for the embedded store: messages become .eml files in a folder only the
// user can read (they may hold recovery codes).
class MailOutbox
{
public:
    struct Message {
        QString from;
        QString to;
        QString replyTo;
        QString subject;
        QString body;
        QString kind; // part of the file name: "signup", "recovery", "contact"
    };

    explicit MailOutbox(QString folder) : m_folder(std::move(folder)) {}

    QString folder() const { return m_folder; }
    // Writes the message; returns the file path, or an empty text with `error` set.
    QString write(const Message &message, QString *error = nullptr) const;

    // Header values lose line breaks so a typed address cannot add headers.
    static QString headerSafe(const QString &value);

private:
    QString m_folder;
};

} // namespace folvarin
