/*
 * Turns a backup file, or the deciphered text of an envelope, into contents an import can show and
 * rows it can write back. Both ways in go through the same two steps: the bytes are parsed to a
 * JSON object, then either handed back as an envelope still to decipher or interpreted as a plain
 * backup. Failures travel as messages inside the returned structs. The read gate is the one piece
 * of shared state, kept under a mutex because loads can run on a background thread.
 */
#include "backup/backup_reader.h"

#include "backup/backup_payload.h"
#include "backup/backup_envelope.h"
#include "model/json_text.h"
#include "platform/background_work.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace folvarin {

namespace {

QString tr2(bool isPt, const char *pt, const char *en)
{
    return QString::fromUtf8(isPt ? pt : en);
}

// An absent member reads as an empty text, so callers need no separate test for it.
QString memberText(const Json &object, const char *key)
{
    const Json *v = jsonMember(object, key);
    return v ? jsonToText(*v) : QString();
}

// Ends with either an object or a message, never both. The text is stored before parsing, so it is
// there for an envelope, which is deciphered from the text and not from the parsed object.
BackupReader::Opened parsed(const QByteArray &bytes, bool isPt, const char *notObjectPt, const char *notObjectEn)
{
    BackupReader::Opened out;
    out.text = QString::fromUtf8(bytes);
    std::optional<Json> doc = parseJsonLimited(bytes);
    if (!doc) {
        // The limited parser gives no reason, so the text is parsed a second time just for the
        // message. An empty message means the syntax is fine and the text was refused for another
        // reason; the general message is used then.
        const QString syntax = BackupReader::parserMessage(bytes);
        out.error = syntax.isEmpty() ? tr2(isPt, notObjectPt, notObjectEn) : syntax;
        out.parserError = !syntax.isEmpty();
        return out;
    }
    // Valid JSON such as [1, 2] gets this far but has no members to read.
    if (!doc->is_object()) {
        out.error = tr2(isPt, notObjectPt, notObjectEn);
        return out;
    }
    out.object = std::move(*doc);
    return out;
}

// Keeps no values: only whether, and where, the text stops being JSON.
struct SyntaxOnly : nlohmann::json_sax<Json> {
    // Stays empty unless parse_error runs, which is how a text without syntax errors is told
    // apart.
    QString message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse at the first error; the other callbacks return true so that
    // it goes on.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &ex) override
    {
        message = QString::fromUtf8(ex.what());
        return false;
    }
};

} // namespace

QString BackupReader::parserMessage(const QByteArray &text)
{
    SyntaxOnly sax;
    Json::sax_parse(text.begin(), text.end(), &sax);
    return sax.message;
}

namespace {

std::mutex &readGateMutex()
{
    static std::mutex m;
    return m;
}

// Hands out a reference to the shared function, so callers must hold readGateMutex for as long as
// they use it.
std::function<void()> &readGate()
{
    static std::function<void()> gate;
    return gate;
}

} // namespace

void BackupReader::setReadGate(std::function<void()> gate)
{
    const std::lock_guard<std::mutex> lock(readGateMutex());
    readGate() = std::move(gate);
}

// The cheap checks come first: a missing file, a folder or an oversized file is refused before
// anything is opened or read into memory.
BackupReader::Opened BackupReader::open(const QString &path, bool isPt)
{
    Opened out;
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile()) {
        out.error = tr2(isPt, "Ficheiro não encontrado.", "File not found.");
        return out;
    }
    // The limit is 33,554,432 bytes, and a file of exactly that size is still accepted.
    if (info.size() > kMaxFileBytes) {
        out.error = tr2(isPt, "Ficheiro demasiado grande para um backup (limite de 32 MB).",
                        "File too large for a backup (limit 32 MB).");
        return out;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        out.error = file.errorString();
        return out;
    }
    // The gate is copied under the lock and called after its release. A gate may block for a
    // while, and holding the mutex meanwhile would make setReadGate wait too.
    std::function<void()> gate;
    {
        const std::lock_guard<std::mutex> lock(readGateMutex());
        gate = readGate();
    }
    if (gate)
        gate();
    return parsed(file.readAll(), isPt, "Formato inválido de backup.", "Invalid backup format.");
}

BackupReader::Opened BackupReader::openDecrypted(const QString &text, bool isPt)
{
    Opened out = parsed(text.toUtf8(), isPt, "Falha ao ler o backup desencriptado.", "Failed to read decrypted backup.");
    // Positions in a deciphered text mean nothing to the user, so one message replaces whatever
    // the parse reported.
    if (!out.ok())
        out.error = tr2(isPt, "Falha ao ler o backup desencriptado.", "Failed to read decrypted backup.");
    return out;
}

namespace {

// Sorts an opened text into one of three results: a message, an envelope's text, or contents. When
// interpret refuses the schema, it leaves contents empty and fills the error.
BackupReader::Loaded interpreted(BackupReader::Opened opened, bool isPt, bool envelopeAllowed)
{
    BackupReader::Loaded out;
    if (!opened.ok()) {
        out.error = opened.error;
        out.parserError = opened.parserError;
    } else if (envelopeAllowed && BackupEnvelope::isEnvelope(*opened.object)) {
        out.envelopeText = std::move(opened.text);
    } else {
        out.contents = BackupReader::interpret(*opened.object, isPt, &out.error);
    }
    return out;
}

} // namespace

BackupReader::Loaded BackupReader::load(const QString &path, bool isPt)
{
    return interpreted(open(path, isPt), isPt, true);
}

BackupReader::Loaded BackupReader::loadDecrypted(const QString &text, bool isPt)
{
    // With envelopes not allowed, an envelope inside an envelope is not offered for deciphering
    // again; it goes to interpret like any other object.
    return interpreted(openDecrypted(text, isPt), isPt, false);
}

void BackupReader::loadInBackground(const QString &path, bool isPt, QObject *context, std::function<void(Loaded)> done)
{
    // The path and language are captured by value, as the work can outlast the caller's variables.
    runInBackground(context, [path, isPt] { return load(path, isPt); }, std::move(done));
}

void BackupReader::loadDecryptedInBackground(const QString &text, bool isPt, QObject *context,
                                             std::function<void(Loaded)> done)
{
    runInBackground(context, [text, isPt] { return loadDecrypted(text, isPt); }, std::move(done));
}

std::optional<BackupContents> BackupReader::interpret(const Json &object, bool isPt, QString *error)
{
    // A schema that is not a whole number counts as 0, so it is refused with "schema=0" in the
    // message.
    const int schema = parseWholeNumber(memberText(object, "schema")).value_or(0);
    if (schema != BackupPayload::kSchema) {
        if (error) {
            *error = (isPt ? QStringLiteral("Backup incompatível (schema=") : QStringLiteral("Incompatible backup (schema="))
                + QString::number(schema) + QStringLiteral(").");
        }
        return std::nullopt;
    }
    BackupContents c;
    c.exportedAt = memberText(object, "exported_at");
    if (jsonMember(object, "mode")) {
        c.mode = memberText(object, "mode");
    } else {
        // Only a JSON true means incremental here; 1, a text or no member at all gives "full".
        const Json *inc = jsonMember(object, "incremental");
        c.mode = inc && inc->is_boolean() && inc->get<bool>() ? QStringLiteral("incremental") : QStringLiteral("full");
    }
    c.since = memberText(object, "since");
    if (const Json *years = jsonMember(object, "years"))
        c.years = BackupPayload::parseAnos(*years);
    // Anything but an array leaves the default empty array, so later loops over the rows need no
    // type check.
    if (const Json *clientes = jsonMember(object, "clientes"); clientes && clientes->is_array())
        c.clientes = *clientes;
    if (const Json *settings = jsonMember(object, "settings"); settings && settings->is_object())
        c.settings = *settings;
    return c;
}

// Works on copies, so the backup's own rows stay as read. Unfit rows are skipped without a
// message, and the result can be an empty array.
Json BackupReader::prepareRowsForRestore(const Json &clientes, const QString &ownerId)
{
    Json rows = Json::array();
    if (!clientes.is_array())
        return rows;
    for (const Json &element : clientes) {
        if (!element.is_object())
            continue;
        Json row = element;
        // Replaces any owner stored in the file, so restored rows belong to the given user.
        row["owner_id"] = toStd(ownerId);
        if (memberText(row, "id").isEmpty() || memberText(row, "nome").trimmed().isEmpty())
            continue;
        // A list such as ["2024", 2023, "x"] becomes [2024, 2023]; an `anos` that is not a list is
        // left as it is.
        if (const Json *anos = jsonMember(row, "anos"); anos && anos->is_array())
            row["anos"] = BackupPayload::parseAnos(*anos);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Merges both sources: `years` [2024] with rows holding [2022, 2024] and [2023] gives 2022, 2023,
// 2024.
std::set<int> BackupReader::yearsHeld(const BackupContents &contents)
{
    std::set<int> out(contents.years.begin(), contents.years.end());
    for (const Json &row : contents.clientes) {
        if (const Json *anos = jsonMember(row, "anos"))
            for (int y : BackupPayload::parseAnos(*anos))
                out.insert(y);
    }
    return out;
}

} // namespace folvarin
