/*
 * Derives and checks password hashes and makes random tokens and codes, with OpenSSL reached
 * through the table that openSsl() returns. The stored hash carries its own iteration count and
 * salt, so verification repeats the derivation from that string alone. Failure shows in two ways:
 * random generation throws, while derivation returns an empty array that the comparison rejects.
 */
#include "platform/backend/auth_crypto.h"

#include <QCryptographicHash>
#include <QStringList>

#include "platform/openssl_library.h"

#include <stdexcept>

namespace folvarin {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
const QString kScheme = QStringLiteral("pbkdf2_sha256");

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    const OpenSsl *o = openSsl();
    if (!o)
        return {};
    QByteArray out(kHashBytes, Qt::Uninitialized);
    const int ok = o->PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                        iterations, o->EVP_sha256(), kHashBytes,
                                        reinterpret_cast<unsigned char *>(out.data()));
    if (ok != 1)
        return {};
    return out;
}

} // namespace

QByteArray AuthCrypto::randomBytes(int count)
{
    const OpenSsl *o = openSsl();
    QByteArray out(count, Qt::Uninitialized);
    // Throwing keeps the uninitialized buffer from being returned as if it were random.
    if (!o || o->RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("RAND_bytes failed");
    return out;
}

QString AuthCrypto::hashPassword(const QString &password, int iterations)
{
    // PBKDF2 needs at least one iteration, and verifyPassword() rejects a stored count below 1.
    if (iterations < 1)
        iterations = 1;
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray hash = pbkdf2(password.toUtf8(), salt, iterations);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
        + QString::fromLatin1(hash.toBase64());
}

bool AuthCrypto::verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    // The base64 alphabet has no '$', so a well-formed hash splits into exactly four parts.
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    // The stored count is used, not the current default, so hashes made with another count still
    // verify.
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    // If the derivation fails, actual is empty and its size differs from the 32 expected bytes, so
    // the check returns false.
    const QByteArray actual = pbkdf2(password.toUtf8(), salt, iterations);
    return constantTimeEquals(actual, expected);
}

QString AuthCrypto::randomToken(int bytes)
{
    // Without padding, 32 bytes become 43 characters.
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString AuthCrypto::randomDigits(int count)
{
    QString out;
    while (out.size() < count) {
        // Rejection sampling keeps every digit equally likely.
        const auto b = static_cast<unsigned char>(randomBytes(1).at(0));
        // 0 to 249 holds 25 values for each digit; keeping 250 to 255 would favour 0 to 5. A byte
        // of 137 gives 7, one of 252 is drawn again.
        if (b < 250)
            out += QChar(u'0' + b % 10);
    }
    return out;
}

QString AuthCrypto::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool AuthCrypto::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    const OpenSsl *o = openSsl();
    // Two empty arrays count as unequal, so a missing value cannot match another. Equal sizes are
    // also required because CRYPTO_memcmp reads the same length from both.
    if (!o || a.size() != b.size() || a.isEmpty())
        return false;
    return o->CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace folvarin
