#pragma once

#include <QByteArray>
#include <QString>

namespace folvarin {

// Password hashing and token helpers of the embedded store (OpenSSL libcrypto).
class AuthCrypto
{
public:
    static constexpr int kDefaultIterations = 600000;

    // "pbkdf2_sha256$<iterations>$<salt b64>$<hash b64>", salted PBKDF2-HMAC-SHA256.
    static QString hashPassword(const QString &password, int iterations = kDefaultIterations);
    // Constant-time check against a stored hash; false for a malformed one.
    static bool verifyPassword(const QString &password, const QString &stored);

    static QByteArray randomBytes(int count);
    // URL-safe base64 of `bytes` random bytes: session tokens.
    static QString randomToken(int bytes = 32);
    // Decimal digits, uniformly drawn: one-time codes.
    static QString randomDigits(int count);
    // Hex SHA-256: tokens are stored only as this.
    static QString sha256Hex(const QString &text);
    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
};

} // namespace folvarin
