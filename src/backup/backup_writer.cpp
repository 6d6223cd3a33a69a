/*
 * Turns the payload into JSON text and saves it, directly or after sealing it with a password;
 * both ways report through done, as write itself returns nothing.
 */
#include "backup/backup_writer.h"

#include "backup/backup_envelope.h"
#include "backup/backup_payload.h"
#include "model/export/atomic_file.h"

#include <QPointer>
#include <QTimer>

namespace folvarin {

void BackupWriter::write(const Json &payload, const QString &path, const std::optional<QString> &password,
                         QObject *context, std::function<void(FileResult)> done)
{
    const QString text = BackupPayload::toJsonText(payload);
    if (!password) {
        const FileResult written = writeFileAtomically(path, text.toUtf8());
        // Queued, so done runs after write has returned, and not at all if context is destroyed
        // first.
        QTimer::singleShot(0, context, [done, written] { done(written); });
        return;
    }
    windowsEncryptJsonEnvelopeFromPlaintext(text, password->trimmed(), context,
                                            [path, done](BackupEnvelope::Outcome sealed) {
        // A failed sealing ends here, before anything is written to path.
        if (!sealed.ok)
            return done(FileResult::failure(sealed.error));
        done(writeFileAtomically(path, sealed.text.toUtf8()));
    });
}

} // namespace folvarin
