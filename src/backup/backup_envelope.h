#pragma once

#include "model/json.h"

#include <QObject>
#include <QString>

#include <functional>

namespace folvarin {

// The enciphered form of a backup: a JSON object with "enc" 1 holding the backup text under
// AES-256-GCM, its key drawn from the password by PBKDF2-HMAC-SHA256 with a random salt, and a
// random nonce per file. Every other member is authenticated with the cipher text, so a changed
// member fails like a wrong password.
class BackupEnvelope
{
public:
    BackupEnvelope() = delete;

    static constexpr int kVersion = 1;
    static constexpr int kIterations = 600000;
    // An envelope asking for more work than this is refused before any key is derived.
    static constexpr int kMaxIterations = 10000000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kNonceBytes = 12;
    static constexpr int kTagBytes = 16;

    struct Outcome {
        bool ok = false;
        QString text{};  // the envelope text, or the text that was enciphered
        QString error{}; // why it failed
        // The cipher refused the password and the envelope together: a wrong password or a
        // changed file, which it cannot tell apart.
        bool authenticationFailed = false;
    };

    // "enc" is the number 1 (1.0 included) or the text "1".
    static bool isEnvelope(const Json &value);

    // Both run the key derivation on the calling thread (a fraction of a second).
    static Outcome encrypt(const QString &plaintext, const QString &password);
    static Outcome decrypt(const QString &envelopeText, const QString &password);
};

// The same two operations away from the user-interface thread; `done` runs on it, only while
// `context` lives.
void windowsEncryptJsonEnvelopeFromPlaintext(const QString &plaintext, const QString &password, QObject *context,
                                             std::function<void(BackupEnvelope::Outcome)> done);
void windowsDecryptJsonEnvelopeToPlaintext(const QString &envelopeText, const QString &password, QObject *context,
                                           std::function<void(BackupEnvelope::Outcome)> done);

} // namespace folvarin
