#pragma once

#include "model/json.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace folvarin {

// What an import shows and restores from a backup file.
struct BackupContents {
    QString exportedAt{};
    QString mode{};            // as read: `mode`, else "incremental" / "full" from `incremental`
    QString since{};
    std::vector<int> years{};  // the file's `years`
    Json clientes = Json::array();
    std::optional<Json> settings{}; // offered for restore only when it is an object
};

// Reads backup files back, with the import's messages in the page's language.
class BackupReader
{
public:
    BackupReader() = delete;

    // Far above any real backup (a few hundred clients take well under a megabyte); a larger file
    // is refused before it is read.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    // The file read whole and parsed: a JSON object, or the message the import ends with.
    struct Opened {
        std::optional<Json> object{};
        QString error{};
        QString text{}; // the file's text (an envelope is deciphered from it)
        bool parserError = false; // `error` is the JSON parser's own message
        bool ok() const { return object.has_value(); }
    };
    static Opened open(const QString &path, bool isPt);
    // The deciphered text of an envelope, parsed.
    static Opened openDecrypted(const QString &text, bool isPt);

    // A file opened and, when it is a plain backup, interpreted: the contents, an envelope still to
    // decipher, or the message the import ends with.
    struct Loaded {
        std::optional<BackupContents> contents{};
        std::optional<QString> envelopeText{};
        QString error{};
        bool parserError = false; // `error` is the JSON parser's own message
    };
    static Loaded load(const QString &path, bool isPt);
    static Loaded loadDecrypted(const QString &text, bool isPt);
    // The same away from the window's thread; `done` runs on it while `context` lives.
    static void loadInBackground(const QString &path, bool isPt, QObject *context, std::function<void(Loaded)> done);
    static void loadDecryptedInBackground(const QString &text, bool isPt, QObject *context,
                                          std::function<void(Loaded)> done);

    // Runs where a file is read, once it is open and before it is read, so a test can hold a read
    // on its way; none when empty.
    static void setReadGate(std::function<void()> gate);

    // The members of a plain backup object; none with `error` set when its schema is not 1.
    static std::optional<BackupContents> interpret(const Json &object, bool isPt, QString *error);

    // The rows that go back into `clientes`: objects only, owned by `ownerId`, with an id and a
    // name; a list of years keeps every year of the file that reads as a whole number, so a
    // restored client never has fewer years than the backup holds for it.
    static Json prepareRowsForRestore(const Json &clientes, const QString &ownerId);
    // The years that the rows of a backup hold, with its `years` member, ascending.
    static std::set<int> yearsHeld(const BackupContents &contents);

    // A syntax error's own text from the JSON parser; empty when the text parses.
    static QString parserMessage(const QByteArray &text);
};

} // namespace folvarin
