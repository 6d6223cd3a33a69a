/*
 * Turns backup text into a password-protected JSON envelope and back. Encrypting draws a salt and
 * a nonce, derives a key, runs one cipher pass and writes the parts as JSON members; decrypting
 * checks those members, derives the key again from the stored salt and iteration count and runs
 * the pass the other way. Both directions share the key derivation, the cipher pass and the
 * authenticated data, so a change in what one of these computes makes existing envelopes
 * unreadable.
 */
#include "backup/backup_envelope.h"

#include "model/json_text.h"
#include "platform/background_work.h"
#include "platform/openssl_library.h"

#include <QByteArray>

#include <cmath>
#include <memory>

namespace folvarin {

namespace {

// This text and the next are written to the envelope, compared when it is read and included in the
// authenticated data, so changing either one shuts out existing files.
const char kAlgorithm[] = "AES-256-GCM";
const char kKdf[] = "PBKDF2-HMAC-SHA256";
constexpr int kKeyBytes = 32;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(OpenSsl::EVP_CIPHER_CTX_free)>;

BackupEnvelope::Outcome failure(const QString &why)
{
    return {false, QString(), why};
}

QString damaged()
{
    return QStringLiteral("damaged backup envelope");
}

// The key lives only in this buffer and is wiped when it goes.
struct Key {
    unsigned char bytes[kKeyBytes];
    ~Key() { cleanseMemory(bytes, sizeof bytes); }
};

// Fills `key` from the password's UTF-8 bytes and the raw salt bytes, not the salt's base64 text.
// The UTF-8 copy is wiped before the result is looked at, so it goes on failure too.
bool deriveKey(const OpenSsl &o, const QString &password, const QByteArray &salt, int iterations, Key &key)
{
    QByteArray pw = password.toUtf8();
    const int ok = o.PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()),
                                       reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                       iterations, o.EVP_sha256(), kKeyBytes, key.bytes);
    cleanseMemory(pw.data(), size_t(pw.size()));
    return ok == 1;
}

// One pass of AES-256-GCM over `in` into `out` (cut to its length). Enciphering fills `tag`;
// deciphering checks it and fails on any change to the key, the nonce, the data or the tag.
bool gcm(const OpenSsl &o, bool encipher, const Key &key, const QByteArray &nonce, const QByteArray &aad,
         const QByteArray &in, QByteArray &out, QByteArray &tag)
{
    // The smart pointer frees the context on each of the early returns below.
    CipherContext ctx(o.EVP_CIPHER_CTX_new(), o.EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    auto u = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
    const int enc = encipher ? 1 : 0;
    // The cipher is chosen first without key or nonce, because the nonce length has to be set
    // before the nonce is handed over. The second init passes a null cipher to keep the one
    // chosen.
    if (o.EVP_CipherInit_ex(ctx.get(), o.EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1
        || o.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1
        || o.EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.bytes, u(nonce), enc) != 1)
        return false;
    int len = 0;
    // A null output pointer marks this input as authenticated data: it counts towards the tag but
    // yields no cipher text. It has to come before the data itself.
    if (o.EVP_CipherUpdate(ctx.get(), nullptr, &len, u(aad), int(aad.size())) != 1)
        return false;
    // GCM output is as long as its input, so the 16 extra bytes are only spare room, cut off at
    // the end: 100 bytes in give a 116-byte buffer and 100 bytes out.
    out.resize(in.size() + 16);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    if (o.EVP_CipherUpdate(ctx.get(), dst, &len, u(in), int(in.size())) != 1)
        return false;
    int total = len;
    // The expected tag must be in place before the final call, which is where deciphering compares
    // it.
    if (!encipher && o.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(tag.size()), tag.data()) != 1)
        return false;
    // Until this succeeds, deciphered bytes in `out` are unverified. On failure `out` keeps its
    // full length, which lets decrypt() wipe all of it.
    if (o.EVP_CipherFinal_ex(ctx.get(), dst + total, &len) != 1)
        return false;
    total += len;
    out.truncate(total);
    if (encipher) {
        tag.resize(BackupEnvelope::kTagBytes);
        if (o.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(tag.size()), tag.data()) != 1)
            return false;
    }
    return true;
}

// The members that travel in clear, written the one way both sides build them.
QByteArray additionalData(int iterations, const QString &salt, const QString &nonce)
{
    Json aad = Json::object();
    aad["enc"] = BackupEnvelope::kVersion;
    aad["alg"] = kAlgorithm;
    aad["kdf"] = kKdf;
    aad["iter"] = iterations;
    aad["salt"] = toStd(salt);
    aad["nonce"] = toStd(nonce);
    // The compact dump is what gets authenticated, not the indented text of the file, so changing
    // the file's indentation does not break the tag. Salt and nonce go in as base64 text.
    const std::string text = aad.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Gives nothing for a member that is absent, not text, not valid base64 or of the wrong length.
// The default of -1 accepts any length, as the cipher text needs.
std::optional<QByteArray> base64Member(const Json &envelope, const char *key, int expectedBytes = -1)
{
    const Json *v = jsonMember(envelope, key);
    if (!v || !v->is_string())
        return std::nullopt;
    const std::string &s = v->get_ref<const std::string &>();
    auto decoded = QByteArray::fromBase64Encoding(QByteArray(s.data(), qsizetype(s.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    if (expectedBytes >= 0 && decoded.decoded.size() != expectedBytes)
        return std::nullopt;
    return decoded.decoded;
}

bool textMemberIs(const Json &envelope, const char *key, const char *expected)
{
    const Json *v = jsonMember(envelope, key);
    return v && v->is_string() && v->get_ref<const std::string &>() == expected;
}

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// `done` may be empty; the work then still runs and its outcome is dropped.
template<typename Work>
void runAway(Work work, QObject *context, std::function<void(BackupEnvelope::Outcome)> done)
{
    runInBackground(context, std::move(work), [done = std::move(done)](BackupEnvelope::Outcome out) {
        if (done)
            done(out);
    });
}

} // namespace

bool BackupEnvelope::isEnvelope(const Json &value)
{
    const Json *enc = jsonMember(value, "enc");
    if (!enc)
        return false;
    // A boolean true matches none of these branches and is refused. Whichever accepted form the
    // file has, the authenticated data holds the number 1, so all of them can still be deciphered.
    if (enc->is_number_integer())
        return enc->get<long long>() == 1;
    if (enc->is_number_float())
        return enc->get<double>() == 1.0;
    if (enc->is_string())
        return enc->get_ref<const std::string &>() == "1";
    return false;
}

// Each call draws a new salt and nonce, so the same text and password give a different envelope
// every time. A failure leaves `text` empty and says why in `error`.
BackupEnvelope::Outcome BackupEnvelope::encrypt(const QString &plaintext, const QString &password)
{
    if (password.isEmpty())
        return failure(QStringLiteral("missing password"));
    const OpenSsl *o = openSsl();
    if (!o)
        return failure(QStringLiteral("OpenSSL could not be opened"));
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QByteArray nonce(kNonceBytes, Qt::Uninitialized);
    // Both buffers start uninitialized, so neither may be used unless both draws succeed. A nonce
    // must not repeat under one key.
    if (o->RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1
        || o->RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceBytes) != 1)
        return failure(QStringLiteral("no random bytes for the backup envelope"));
    Key key;
    if (!deriveKey(*o, password, salt, kIterations, key))
        return failure(QStringLiteral("key derivation failed"));

    // The same two strings go into the authenticated data and into the envelope; decrypt() depends
    // on their being identical.
    const QString saltText = b64(salt);
    const QString nonceText = b64(nonce);
    const QByteArray aad = additionalData(kIterations, saltText, nonceText);
    const QByteArray plain = plaintext.toUtf8();

    QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
    QByteArray tag(kTagBytes, Qt::Uninitialized);
    if (!gcm(*o, true, key, nonce, aad, plain, cipher, tag))
        return failure(QStringLiteral("encryption failed"));

    Json envelope = Json::object();
    envelope["enc"] = kVersion;
    envelope["alg"] = kAlgorithm;
    envelope["kdf"] = kKdf;
    envelope["iter"] = kIterations;
    envelope["salt"] = toStd(saltText);
    envelope["nonce"] = toStd(nonceText);
    envelope["ct"] = toStd(b64(cipher));
    envelope["tag"] = toStd(b64(tag));
    return {true, fromStd(envelope.dump(2)), QString()};
}

// The envelope's shape is checked before the password and OpenSSL, so a malformed file is reported
// as damaged even when the password is empty. Only a refusal by the cipher pass sets
// `authenticationFailed`.
BackupEnvelope::Outcome BackupEnvelope::decrypt(const QString &envelopeText, const QString &password)
{
    const std::optional<Json> parsed = parseJsonLimited(envelopeText.toUtf8());
    if (!parsed || !parsed->is_object() || !isEnvelope(*parsed))
        return failure(damaged());
    const Json &envelope = *parsed;
    if (!textMemberIs(envelope, "alg", kAlgorithm) || !textMemberIs(envelope, "kdf", kKdf))
        return failure(damaged());
    const Json *iterMember = jsonMember(envelope, "iter");
    const std::optional<int> iterations = iterMember ? jsonInt(*iterMember) : std::nullopt;
    // The count comes from the file, so it is bounded before any work is done: 599999 and 10000001
    // are refused, 600000 and 10000000 pass. Raising kIterations would also raise this lower bound
    // and refuse files written with the old count.
    if (!iterations || *iterations < kIterations || *iterations > kMaxIterations)
        return failure(damaged());
    const auto salt = base64Member(envelope, "salt", kSaltBytes);
    const auto nonce = base64Member(envelope, "nonce", kNonceBytes);
    const auto tag = base64Member(envelope, "tag", kTagBytes);
    const auto cipher = base64Member(envelope, "ct");
    if (!salt || !nonce || !tag || !cipher)
        return failure(damaged());
    if (password.isEmpty())
        return failure(QStringLiteral("missing password"));
    const OpenSsl *o = openSsl();
    if (!o)
        return failure(QStringLiteral("OpenSSL could not be opened"));

    Key key;
    if (!deriveKey(*o, password, *salt, *iterations, key))
        return failure(QStringLiteral("key derivation failed"));
    // Uses the salt and nonce texts as they stand in the file, since encrypt() authenticated the
    // texts and not the decoded bytes. Both members are known to be strings here, because
    // base64Member() accepted them.
    const QByteArray aad = additionalData(*iterations, fromStd(jsonMember(envelope, "salt")->get<std::string>()),
                                          fromStd(jsonMember(envelope, "nonce")->get<std::string>()));

    QByteArray plain(cipher->size() + 16, Qt::Uninitialized);
    QByteArray tagBytes = *tag;
    if (!gcm(*o, false, key, *nonce, aad, *cipher, plain, tagBytes)) {
        // The buffer may hold text deciphered before the tag was refused, so it is wiped and none
        // of it is returned.
        cleanseMemory(plain.data(), size_t(plain.size()));
        Outcome refused = failure(QStringLiteral("wrong password or damaged backup envelope"));
        refused.authenticationFailed = true;
        return refused;
    }
    return {true, QString::fromUtf8(plain), QString()};
}

void windowsEncryptJsonEnvelopeFromPlaintext(const QString &plaintext, const QString &password, QObject *context,
                                             std::function<void(BackupEnvelope::Outcome)> done)
{
    // The texts are captured by value because the work runs after this call has returned.
    runAway([plaintext, password] { return BackupEnvelope::encrypt(plaintext, password); }, context,
            std::move(done));
}

void windowsDecryptJsonEnvelopeToPlaintext(const QString &envelopeText, const QString &password, QObject *context,
                                           std::function<void(BackupEnvelope::Outcome)> done)
{
    runAway([envelopeText, password] { return BackupEnvelope::decrypt(envelopeText, password); }, context,
            std::move(done));
}

} // namespace folvarin
