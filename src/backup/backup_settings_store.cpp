/*
 * Moves the backup settings between the preferences, the secret store and the settings block of a
 * backup. load() reads the preferences at once, then asks the secret store, and hands over one
 * complete BackupSettings. save() writes one batch of preferences, then the password, then a
 * second batch, and stops at the first failure. Both call back only while `context` is alive. The
 * class keeps no state: the preferences are opened afresh for each read or write, and
 * fromBackupBlock() only works out values, which the caller must save.
 */
#include "backup/backup_settings_store.h"

#include "model/export/export_paths.h"
#include "model/json_text.h"
#include "platform/preferences.h"
#include "platform/secrets/secret_store.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace folvarin {

// Existing settings are stored under these exact texts. Changing one makes the old value look
// missing, and the setting falls back to its default.
const QString BackupSettingsStore::kFolder = QStringLiteral("backup_folder");
const QString BackupSettingsStore::kAutoWeekly = QStringLiteral("backup_auto_weekly");
const QString BackupSettingsStore::kLastAutoMs = QStringLiteral("backup_last_auto_ms");
const QString BackupSettingsStore::kLastExportMs = QStringLiteral("backup_last_export_ms");
const QString BackupSettingsStore::kLastExportMode = QStringLiteral("backup_last_export_mode");
const QString BackupSettingsStore::kEncrypt = QStringLiteral("backup_encrypt_enabled");
const QString BackupSettingsStore::kRememberPassword = QStringLiteral("backup_remember_password");
const QString BackupSettingsStore::kAutoCleanup = QStringLiteral("backup_auto_cleanup");
const QString BackupSettingsStore::kKeepLastN = QStringLiteral("backup_keep_last_n");
const QString BackupSettingsStore::kSavedPassword = QStringLiteral("backup_saved_password");
const QString BackupSettingsStore::kAutoOutcomeKind = QStringLiteral("backup_auto_last_outcome");
const QString BackupSettingsStore::kAutoOutcomeMs = QStringLiteral("backup_auto_last_outcome_ms");
const QString BackupSettingsStore::kAutoOutcomeDetail = QStringLiteral("backup_auto_last_outcome_detail");

namespace {

// The fallback applies only when the key is missing. A value that comes back as text still works,
// since QVariant reads "false" and "0" as false.
bool boolValue(const QSettings &prefs, const QString &key, bool fallback)
{
    const QVariant v = prefs.value(key);
    return v.isValid() ? v.toBool() : fallback;
}

std::optional<qint64> intValue(const QSettings &prefs, const QString &key)
{
    const QVariant v = prefs.value(key);
    if (!v.isValid())
        return std::nullopt;
    // Without this check a text that is not a number would read as 0 instead of as missing.
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A stored time in milliseconds since the epoch; none below 1 or after the year 9999, whose
// microseconds would not fit the arithmetic.
std::optional<qint64> timeMsValue(const QSettings &prefs, const QString &key)
{
    constexpr qint64 kLatestMs = 253402300799999LL; // 9999-12-31T23:59:59.999Z
    const std::optional<qint64> ms = intValue(prefs, key);
    // Zero therefore reads as no time, which writeAutoOutcome() relies on when an outcome has
    // none.
    if (!ms || *ms < 1 || *ms > kLatestMs)
        return std::nullopt;
    return ms;
}

std::optional<Timestamp> timeValue(const QSettings &prefs, const QString &key)
{
    const std::optional<qint64> ms = timeMsValue(prefs, key);
    if (!ms)
        return std::nullopt;
    return Timestamp::fromMicrosSinceEpoch(*ms * 1000);
}

qint64 millis(const Timestamp &t)
{
    // Rounded down, also before 1970.
    const qint64 micros = t.toMicrosSinceEpoch();
    // Plain division would round towards zero before 1970. Here -1 microsecond gives -(1000 /
    // 1000) = -1 and -1001 gives -(2000 / 1000) = -2, while 1999 gives 1.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QString writeError(QSettings &prefs)
{
    // setValue() reports no failure by itself. sync() forces the write now, so that status() can
    // tell; an empty result means success.
    prefs.sync();
    return prefs.status() == QSettings::NoError ? QString()
                                                : QStringLiteral("the preferences could not be written (%1)")
                                                      .arg(prefs.fileName());
}

// Fills everything but the saved password and secretStoreAnswers, which load() adds later.
BackupSettings readPreferences(const UserFileContext &ctx)
{
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    BackupSettings s;
    s.folder = BackupSettingsStore::baseFolder(prefs->value(BackupSettingsStore::kFolder).toString(), ctx);
    s.autoWeekly = boolValue(*prefs, BackupSettingsStore::kAutoWeekly, false);
    s.lastAutoAt = timeValue(*prefs, BackupSettingsStore::kLastAutoMs);
    s.lastExportAt = timeValue(*prefs, BackupSettingsStore::kLastExportMs);
    s.encrypt = boolValue(*prefs, BackupSettingsStore::kEncrypt, false);
    s.rememberPassword = boolValue(*prefs, BackupSettingsStore::kRememberPassword, false);
    s.autoCleanup = boolValue(*prefs, BackupSettingsStore::kAutoCleanup, true);
    const std::optional<qint64> keep = intValue(*prefs, BackupSettingsStore::kKeepLastN);
    s.keepLastN = BackupSettingsStore::clampKeepLastN(keep.value_or(BackupSettings::kDefaultKeepLastN));
    return s;
}

} // namespace

int BackupSettingsStore::clampKeepLastN(qint64 n)
{
    // Clamped before the cast, so a huge stored number cannot overflow int: 0 gives 1, 20 stays 20
    // and 5000000000 gives 200.
    return int(std::clamp<qint64>(n, 1, 200));
}

qint64 BackupSettingsStore::storedKeepLastN()
{
    // The opened preferences live until the end of this statement, long enough for the read; do
    // not keep a reference to them.
    return intValue(*Preferences::open(), kKeepLastN).value_or(BackupSettings::kDefaultKeepLastN);
}

bool BackupSettingsStore::storedAutoCleanup()
{
    return boolValue(*Preferences::open(), kAutoCleanup, true);
}

qint64 BackupSettingsStore::storedLastAutoMs()
{
    // A stored time outside the accepted range gives 0 as well, just like a missing one.
    return timeMsValue(*Preferences::open(), kLastAutoMs).value_or(0);
}

QString BackupSettingsStore::baseFolder(const QString &text, const UserFileContext &ctx)
{
    const QString raw = text.trimmed().isEmpty() ? _defaultBackupFolderPath(ctx) : text;
    const QString normalised = _normalizeBackupBaseFolder(raw.trimmed(), ctx);
    return normalised.isEmpty() ? _defaultBackupFolderPath(ctx) : normalised;
}

QString BackupSettingsStore::effectiveFolder(const QString &baseFolderText, const UserFileContext &ctx)
{
    // Passes the text through baseFolder() first, so callers may give it raw or blank.
    return _backupFolderForCurrentUser(baseFolder(baseFolderText, ctx), ctx).trimmed();
}

namespace {
// Declared ahead because load() uses it before its definition below.
void readSavedPassword(SecretStore &secrets, BackupSettings settings, QObject *context,
                       std::function<void(BackupSettings)> finish);
} // namespace

void BackupSettingsStore::load(SecretStore *secrets, const UserFileContext &ctx, QObject *context,
                               std::function<void(BackupSettings)> done)
{
    BackupSettings settings = readPreferences(ctx);
    // The secret store may answer after the caller is gone; `done` is then dropped instead of
    // running on a dead object.
    QPointer<QObject> alive(context);
    auto finish = [alive, done](BackupSettings s) {
        if (alive && done)
            done(std::move(s));
    };
    if (!secrets) {
        // Nothing can be remembered without a secret store; the deferred answer keeps callers uniform.
        settings.secretStoreAnswers = false;
        QTimer::singleShot(0, context, [finish, settings] { finish(settings); });
        return;
    }
    QPointer<SecretStore> store(secrets);
    // The password is read even when the system store does not answer; remembers() then keeps it
    // from being used. If the SecretStore object itself has gone, the settings are delivered
    // without a password.
    secrets->checkSystemStore(context, [finish, settings, store, context](bool answers) mutable {
        settings.secretStoreAnswers = answers;
        if (!store)
            return finish(settings);
        readSavedPassword(*store, std::move(settings), context, finish);
    });
}

namespace {

// The remembered password from the secret store, moving one an earlier installation left in the
// preferences into it.
void readSavedPassword(SecretStore &secrets, BackupSettings settings, QObject *context,
                       std::function<void(BackupSettings)> finish)
{
    // Read before the secret store is asked. Whether the key exists at all decides below if there
    // is anything to move.
    const QVariant legacy = Preferences::open()->value(BackupSettingsStore::kSavedPassword);
    QPointer<SecretStore> store(&secrets);
    secrets.readSecret(BackupSettingsStore::kSavedPassword, context,
                       [finish, settings, legacy, store, context](std::optional<QString> value, QString error) mutable {
        // A failed read counts as no password; the error is not passed on to the caller.
        const QString stored = error.isEmpty() ? value.value_or(QString()) : QString();
        if (!legacy.isValid()) {
            settings.savedPassword = stored;
            return finish(settings);
        }
        const QString plain = legacy.toString();
        if (!error.isEmpty() || !store) {
            // The secret store does not answer: leave the old value where it is for the next time.
            settings.savedPassword = plain;
            return finish(settings);
        }
        // The secret store wins over the old entry: with "old" in the preferences and "new" in the
        // store, "old" is deleted and "new" is used. An empty old entry is just deleted.
        if (!stored.isEmpty() || plain.isEmpty()) {
            Preferences::open()->remove(BackupSettingsStore::kSavedPassword);
            settings.savedPassword = stored;
            return finish(settings);
        }
        store->writeSecret(BackupSettingsStore::kSavedPassword, plain, context,
                           [finish, settings, plain](QString writeError) mutable {
            // The old entry goes only after the new one is written, so a failed write leaves it
            // for the next load to try again. The password is handed over in both cases.
            if (writeError.isEmpty())
                Preferences::open()->remove(BackupSettingsStore::kSavedPassword);
            settings.savedPassword = plain;
            finish(settings);
        });
    });
}

} // namespace

// A field left unset is not touched. The password sits between the two batches because the secret
// store answers through a callback, and the second batch must wait for it.
void BackupSettingsStore::save(const Changes &c, SecretStore *secrets, QObject *context,
                               std::function<void(QString error)> done)
{
    QPointer<QObject> alive(context);
    auto finish = [alive, done](const QString &error) {
        if (alive && done)
            done(error);
    };
    // Both batches copy `c`, since the second may run from the secret store's callback, when the
    // caller's Changes may no longer exist.
    auto writeFirst = [c]() -> QString {
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        if (c.folder)
            prefs->setValue(kFolder, c.folder->trimmed());
        if (c.autoWeekly)
            prefs->setValue(kAutoWeekly, *c.autoWeekly);
        if (c.encrypt)
            prefs->setValue(kEncrypt, *c.encrypt);
        if (c.rememberPassword)
            prefs->setValue(kRememberPassword, *c.rememberPassword);
        return writeError(*prefs);
    };
    auto writeRest = [c]() -> QString {
        const std::unique_ptr<QSettings> prefs = Preferences::open();
        if (c.autoCleanup)
            prefs->setValue(kAutoCleanup, *c.autoCleanup);
        if (c.keepLastN)
            prefs->setValue(kKeepLastN, clampKeepLastN(*c.keepLastN));
        if (c.lastAutoAt)
            prefs->setValue(kLastAutoMs, millis(*c.lastAutoAt));
        if (c.lastExportAt)
            prefs->setValue(kLastExportMs, millis(*c.lastExportAt));
        if (c.lastExportMode)
            prefs->setValue(kLastExportMode, *c.lastExportMode);
        return writeError(*prefs);
    };

    // Runs even when none of its four fields is given; the preferences are then still synced, and
    // an error there stops the password from being written.
    const QString first = writeFirst();
    if (!first.isEmpty() || !c.savedPassword) {
        const QString error = first.isEmpty() ? writeRest() : first;
        // Deferred, so `done` does not run before save() has returned.
        QTimer::singleShot(0, context, [finish, error] { finish(error); });
        return;
    }
    // Applies to removing a password as well as to setting one. The first batch is already written
    // by now, but the second is not.
    if (!secrets) {
        QTimer::singleShot(0, context, [finish] { finish(QStringLiteral("no secret store")); });
        return;
    }
    auto afterSecret = [finish, writeRest](QString error) {
        // A failure in the secret store skips the second batch, so the cleanup choices and the
        // backup times keep their old stored values.
        finish(error.isEmpty() ? writeRest() : error);
    };
    // Empty means delete. An unset password has already been dealt with above and never gets here.
    if (c.savedPassword->isEmpty())
        secrets->removeSecret(kSavedPassword, context, afterSecret);
    else
        secrets->writeSecret(kSavedPassword, *c.savedPassword, context, afterSecret);
}

BackupSettingsStore::Restored BackupSettingsStore::fromBackupBlock(const Json &block, const QString &currentFolder,
                                                                   int currentKeepLastN, const QString &exportedAtText,
                                                                   const UserFileContext &ctx)
{
    // Strict on purpose of type: only a JSON true counts. A missing member, the number 1 or the
    // text "true" all give false, and the current setting is not used instead.
    auto isTrue = [&block](const char *key) {
        const Json *v = jsonMember(block, key);
        return v && v->is_boolean() && v->get<bool>();
    };
    Restored r;
    // The current folder stands unless the block names a directory that exists on this computer.
    // The block's own text is kept either way in backupFolderText.
    r.folder = baseFolder(currentFolder, ctx);
    const Json *folder = jsonMember(block, "backup_folder");
    r.backupFolderText = folder ? jsonToText(*folder).trimmed() : QString();
    if (!r.backupFolderText.isEmpty() && QFileInfo(r.backupFolderText).isDir()) {
        r.folder = _normalizeBackupBaseFolder(r.backupFolderText, ctx);
        r.folderFromBackup = true;
    }
    r.autoWeekly = isTrue("auto_weekly");
    r.autoCleanup = isTrue("auto_cleanup");
    r.encrypt = isTrue("encrypt_enabled");
    r.rememberPassword = isTrue("remember_password");
    const Json *keep = jsonMember(block, "keep_last_n");
    const std::optional<int> parsedKeep = keep ? parseWholeNumber(jsonToText(*keep)) : std::nullopt;
    // A missing or unreadable count keeps the current one, and the result is clamped too: 500 in
    // the block gives 200.
    r.keepLastN = clampKeepLastN(parsedKeep.value_or(currentKeepLastN));
    r.exportedAt = Timestamp::parseIso(exportedAtText.trimmed());
    return r;
}

AutoBackupOutcome BackupSettingsStore::readAutoOutcome()
{
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    AutoBackupOutcome o;
    o.kind = AutoBackupOutcome::kindFromName(prefs->value(kAutoOutcomeKind).toString());
    // When no valid time is stored, `at` stays unset while the kind and detail are still read.
    if (const std::optional<qint64> ms = timeMsValue(*prefs, kAutoOutcomeMs))
        o.at = Timestamp::fromMicrosSinceEpoch(*ms * 1000);
    o.detail = prefs->value(kAutoOutcomeDetail).toString();
    return o;
}

// Writes all three keys each time, so no time or detail of an earlier outcome is left beside the
// new kind. Returns an empty text on success.
QString BackupSettingsStore::writeAutoOutcome(const AutoBackupOutcome &outcome)
{
    const std::unique_ptr<QSettings> prefs = Preferences::open();
    prefs->setValue(kAutoOutcomeKind, AutoBackupOutcome::kindName(outcome.kind));
    // Zero stands for no time; timeMsValue() rejects values below 1, so it reads back as unset.
    prefs->setValue(kAutoOutcomeMs, outcome.at ? millis(*outcome.at) : qint64(0));
    prefs->setValue(kAutoOutcomeDetail, outcome.detail);
    return writeError(*prefs);
}

} // namespace folvarin
