/*
 * Turns a message into the text of an .eml file and stores it in the outbox folder. write()
 * readies the folder, builds headers and body in memory, then hands all the bytes to one atomic
 * write; on failure it returns an empty path and fills the error text if the caller gave one.
 */
#include "platform/backend/mail_outbox.h"

#include "model/export/atomic_file.h"
#include "platform/backend/auth_crypto.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

namespace folvarin {

namespace {

// Text with a UTF-16 unit above 126 becomes one Base64 encoded word: "José" gives
// "=?UTF-8?B?Sm9zw6k=?=".
QByteArray encodedHeader(const QString &value)
{
    const QString clean = MailOutbox::headerSafe(value);
    bool ascii = true;
    for (QChar c : clean) {
        if (c.unicode() > 126) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return clean.toLatin1();
    return "=?UTF-8?B?" + clean.toUtf8().toBase64() + "?=";
}

} // namespace

QString MailOutbox::headerSafe(const QString &value)
{
    QString out = value;
    out.replace(u'\r', u' ').replace(u'\n', u' ');
    return out.trimmed();
}

QString MailOutbox::write(const Message &m, QString *error) const
{
    QDir dir(m_folder);
    if (!dir.exists() && !dir.mkpath(QStringLiteral("."))) {
        if (error)
            *error = QStringLiteral("could not create the outbox folder");
        return {};
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Eight random characters keep apart messages of the same millisecond; '-' is replaced in them
    // because it separates the parts of the name.
    const QString name = now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + u'-'
        + (m.kind.isEmpty() ? QStringLiteral("mail") : m.kind) + u'-'
        + AuthCrypto::randomToken(6).left(8).replace(u'-', u'x').replace(u'_', u'y') + QStringLiteral(".eml");
    const QString path = dir.filePath(name);

    QByteArray out;
    // The C locale keeps day and month names English, as mail dates require.
    out += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
        + " +0000\r\n";
    out += "From: " + encodedHeader(m.from) + "\r\n";
    out += "To: " + encodedHeader(m.to) + "\r\n";
    if (!headerSafe(m.replyTo).isEmpty())
        out += "Reply-To: " + encodedHeader(m.replyTo) + "\r\n";
    out += "Subject: " + encodedHeader(m.subject) + "\r\n";
    out += "Message-ID: <" + AuthCrypto::randomToken(12).toLatin1() + "@folvarin.local>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "\r\n";
    QString body = m.body;
    // CRLF is first reduced to LF, or an existing CRLF would end up as CR CR LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    out += body.toUtf8();
    if (!out.endsWith("\r\n"))
        out += "\r\n";

    const FileResult written = writeFileAtomically(path, out, QFile::ReadOwner | QFile::WriteOwner);
    if (!written.ok) {
        if (error)
            *error = written.error;
        return {};
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace folvarin
