/*
 * Keeps all secrets as one JSON object and reads the whole file anew for each operation, so
 * nothing is cached between calls. readNow() and writeNow() do the work; the asynchronous methods
 * call them at once and put off only the callback, through deliver(). A write changes the loaded
 * object and replaces the file with the result.
 */
#include "platform/secrets/file_secret_store.h"

#include "model/export/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace folvarin {

namespace {

constexpr auto kUserOnly = QFile::ReadOwner | QFile::WriteOwner;

// A file that does not exist counts as an empty set and succeeds, as on a first run. One that
// cannot be opened or parsed, an empty file included, fails and leaves `out` as it was.
bool load(const QString &path, QJsonObject *out, QString *error)
{
    QFile f(path);
    if (!f.exists()) {
        *out = {};
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("the secrets file is not readable");
        return false;
    }
    *out = doc.object();
    return true;
}

// Runs `f` from the event loop, never inside the caller's own call. The timer is tied to the
// context, or to the store without one, and is dropped if that object is destroyed first.
template<typename F>
void deliver(QObject *self, QObject *context, F f)
{
    QTimer::singleShot(0, context ? context : self, std::move(f));
}

} // namespace

FileSecretStore::FileSecretStore(QString filePath, QObject *parent)
    : SecretStore(parent), m_path(std::move(filePath))
{
}

std::optional<QString> FileSecretStore::readNow(const QString &key, QString *error) const
{
    QJsonObject all;
    if (!load(m_path, &all, error))
        return std::nullopt;
    // Null with no error text means that nothing is stored; null with a text means that the file
    // could not be read.
    if (!all.contains(key))
        return std::nullopt;
    return all.value(key).toString();
}

// Stores the value, or removes the key when `value` is null. Returns the error text, empty on
// success.
QString FileSecretStore::writeNow(const QString &key, const std::optional<QString> &value)
{
    QJsonObject all;
    QString error;
    // Going on after a failed load would write an object holding this key alone over a file that
    // may still hold others.
    if (!load(m_path, &all, &error))
        return error;
    // Removing a key that is not there succeeds without writing, so it creates neither folder nor
    // file.
    if (value)
        all.insert(key, *value);
    else if (!all.contains(key))
        return {};
    else
        all.remove(key);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("could not create the secrets folder");
    QFile::setPermissions(folder, kUserOnly | QFile::ExeOwner);
    // Restricted before any byte is written; a failed write keeps every secret stored before.
    const FileResult written = writeFileAtomically(m_path, QJsonDocument(all).toJson(QJsonDocument::Compact), kUserOnly);
    if (!written.ok)
        return written.error;
    QFile::setPermissions(m_path, kUserOnly);
    return {};
}

void FileSecretStore::readSecret(const QString &key, QObject *context, ReadCallback done)
{
    QString error;
    const auto value = readNow(key, &error);
    if (done)
        deliver(this, context, [done, value, error] { done(value, error); });
}

void FileSecretStore::writeSecret(const QString &key, const QString &value, QObject *context, DoneCallback done)
{
    // The secret is already written, or has failed, when this returns; only the report comes
    // later.
    const QString error = writeNow(key, value);
    if (done)
        deliver(this, context, [done, error] { done(error); });
}

void FileSecretStore::removeSecret(const QString &key, QObject *context, DoneCallback done)
{
    const QString error = writeNow(key, std::nullopt);
    if (done)
        deliver(this, context, [done, error] { done(error); });
}

void FileSecretStore::checkSystemStore(QObject *context, AnswerCallback done)
{
    if (done)
        deliver(this, context, [done] { done(false); });
}

} // namespace folvarin
