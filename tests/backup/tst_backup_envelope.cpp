// The enciphered backup: what goes in comes out exactly, and nothing else opens it.
#include "backup/backup_envelope.h"
#include "model/json_text.h"
#include "test_main.h"

#include <QtTest>

#include <openssl/evp.h>

namespace tst_backup_envelope {

using namespace folvarin;

namespace {

// Json::parse throws on malformed text, so this helper is for envelopes known to be whole. The
// rows with broken text hand theirs straight to decrypt.
Json parsed(const QString &text)
{
    return Json::parse(text.toStdString());
}

// Replaces one member and leaves the others as they are, so a refusal can be traced to that
// member. The result is written again with an indent of two; the layout is not part of what the
// cipher authenticates, which is why such a copy can still open.
QString withMember(const QString &envelope, const char *key, const Json &value)
{
    Json e = parsed(envelope);
    e[key] = value;
    return QString::fromStdString(e.dump(2));
}

// Flips the lowest bit of the first decoded byte and encodes again. The length and the base64 form
// stay valid, so the change gets past the checks on the form and reaches the cipher. The input
// must decode to at least one byte.
QString flipBase64(const QString &b64)
{
    QByteArray bytes = QByteArray::fromBase64(b64.toLatin1());
    bytes[0] = char(bytes[0] ^ 0x01);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// The slots share one envelope: initTestCase seals m_text once and the others only read m_envelope
// or change copies of it. Qt Test runs no other slot if initTestCase fails, so they can rely on it
// being filled.
class TestBackupEnvelope : public QObject
{
    Q_OBJECT

    QString m_text;
    QString m_envelope;
    // Letters outside ASCII, and a check mark outside Latin-1, make the test depend on the
    // password being turned into bytes as UTF-8.
    const QString m_password = QStringLiteral("Pão-de-ló ✓ 2026");

private Q_SLOTS:
    void initTestCase()
    {
        // Accents, emoji with a joiner, escaped quotes and an escaped line break: characters that
        // a wrong conversion or a second round of escaping would alter.
        m_text = QString::fromUtf8("{\n  \"nome\": \"Açúcar & Café Lda\",\n  \"nota\": \"São João 🎉👩‍💼\",\n"
                                   "  \"aspas\": \"\\\"x\\\"\",\n  \"linha\": \"a\\nb\"\n}");
        const BackupEnvelope::Outcome sealed = BackupEnvelope::encrypt(m_text, m_password);
        QVERIFY2(sealed.ok, qPrintable(sealed.error));
        m_envelope = sealed.text;
    }

    void roundTripGivesBackTheSameText()
    {
        const BackupEnvelope::Outcome opened = BackupEnvelope::decrypt(m_envelope, m_password);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(opened.text, m_text);
        // Compares the UTF-8 bytes as well, the form in which the text is enciphered.
        QCOMPARE(opened.text.toUtf8(), m_text.toUtf8());

        // An empty text is valid input and needs a password like any other; it is the empty
        // password that encrypt refuses, as wrongPasswordFails checks.
        const BackupEnvelope::Outcome empty = BackupEnvelope::encrypt(QString(), QStringLiteral("p"));
        QVERIFY(empty.ok);
        QCOMPARE(BackupEnvelope::decrypt(empty.text, QStringLiteral("p")).text, QString());
    }

    void envelopeLayout()
    {
        const std::optional<Json> e = parseJsonLimited(m_envelope.toUtf8());
        QVERIFY(e && e->is_object());
        QCOMPARE(e->at("enc"), Json(1));
        // Json(1) also equals 1.0 in the comparison above, so the integer type is checked on its
        // own.
        QVERIFY(e->at("enc").is_number_integer());
        QVERIFY(BackupEnvelope::isEnvelope(*e));
        QCOMPARE(e->at("alg"), Json("AES-256-GCM"));
        QCOMPARE(e->at("kdf"), Json("PBKDF2-HMAC-SHA256"));
        // Only a lower bound, so the number of rounds can be raised without touching this test.
        QVERIFY(e->at("iter").get<int>() >= 600000);
        // Sizes are those of the decoded bytes: 16 for the salt, 12 for the nonce and 16 for the
        // tag.
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(e->at("salt").get<std::string>())).size(), 16);
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(e->at("nonce").get<std::string>())).size(), 12);
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(e->at("tag").get<std::string>())).size(), 16);
        // Neither the text nor the password can be read from the file.
        QVERIFY(!m_envelope.contains(QStringLiteral("Açúcar")));
        QVERIFY(!m_envelope.contains(QStringLiteral("nome")));
        QVERIFY(!m_envelope.contains(m_password));
    }

    void everyFileHasItsOwnSaltAndNonce()
    {
        // Text and password are the same as for m_envelope, so any difference comes from the fresh
        // salt and nonce. AES-GCM must not use a nonce twice under one key.
        const BackupEnvelope::Outcome again = BackupEnvelope::encrypt(m_text, m_password);
        QVERIFY(again.ok);
        const Json a = parsed(m_envelope);
        const Json b = parsed(again.text);
        QVERIFY(a.at("salt") != b.at("salt"));
        QVERIFY(a.at("nonce") != b.at("nonce"));
        QVERIFY(a.at("ct") != b.at("ct"));
        QCOMPARE(BackupEnvelope::decrypt(again.text, m_password).text, m_text);
    }

    void wrongPasswordFails()
    {
        // Near misses: the first differs in the last digit, the second only in the case of the
        // first letter, so the password must not be folded or trimmed to a looser match.
        for (const QString &wrong : {QStringLiteral("Pão-de-ló ✓ 2025"), QStringLiteral("pão-de-ló ✓ 2026")}) {
            const BackupEnvelope::Outcome o = BackupEnvelope::decrypt(m_envelope, wrong);
            QVERIFY(!o.ok);
            QVERIFY(o.text.isEmpty());
            QVERIFY(!o.error.isEmpty());
            QVERIFY(o.authenticationFailed);
        }
        // An empty password is refused in both directions. Only the refusal is checked here, not
        // which kind of error it gives.
        QVERIFY(!BackupEnvelope::decrypt(m_envelope, QString()).ok);
        QVERIFY(!BackupEnvelope::encrypt(m_text, QString()).ok);
    }

    // Every member is bound to the cipher text: changing any of them fails, never yielding text.
    void changedOrDamagedEnvelopeFails_data()
    {
        QTest::addColumn<QString>("envelope");
        // True where the cipher itself refuses (it cannot tell a change from a wrong password);
        // false where the envelope is refused before any key is derived.
        QTest::addColumn<bool>("authentication");
        const Json e = parsed(m_envelope);
        QTest::newRow("not json") << QStringLiteral("{\"enc\": 1, ") << false;
        QTest::newRow("a list") << QStringLiteral("[1]") << false;
        QTest::newRow("plain backup") << QStringLiteral("{\"schema\": 1}") << false;
        QTest::newRow("enc 2") << withMember(m_envelope, "enc", 2) << false;
        QTest::newRow("alg") << withMember(m_envelope, "alg", "AES-128-GCM") << false;
        QTest::newRow("kdf") << withMember(m_envelope, "kdf", "PBKDF2-HMAC-SHA1") << false;
        // One round more is still an accepted count, so a key is derived, but a different one, and
        // the cipher refuses.
        QTest::newRow("iter up") << withMember(m_envelope, "iter", e.at("iter").get<int>() + 1) << true;
        QTest::newRow("iter low") << withMember(m_envelope, "iter", 1000) << false;
        // The number fits a 32-bit int, so it is the range check that refuses it, before any time
        // goes into deriving a key.
        QTest::newRow("iter huge") << withMember(m_envelope, "iter", 2000000000) << false;
        QTest::newRow("iter as text") << withMember(m_envelope, "iter", "600000") << false;
        // In this row and the next three a single bit changes while the length stays right, so the
        // cipher has to notice.
        QTest::newRow("salt") << withMember(m_envelope, "salt", toStd(flipBase64(fromStd(e.at("salt").get<std::string>())))) << true;
        QTest::newRow("nonce") << withMember(m_envelope, "nonce", toStd(flipBase64(fromStd(e.at("nonce").get<std::string>())))) << true;
        QTest::newRow("cipher") << withMember(m_envelope, "ct", toStd(flipBase64(fromStd(e.at("ct").get<std::string>())))) << true;
        QTest::newRow("tag") << withMember(m_envelope, "tag", toStd(flipBase64(fromStd(e.at("tag").get<std::string>())))) << true;
        // "AAAA" decodes to three bytes, short of the 16 a salt needs.
        QTest::newRow("short salt") << withMember(m_envelope, "salt", "AAAA") << false;
        QTest::newRow("bad base64") << withMember(m_envelope, "ct", "***") << false;
        // The lambda is called on the spot and erases from a copy, so e stays whole for the other
        // rows.
        QTest::newRow("missing tag") << [&] {
            Json x = e;
            x.erase("tag");
            return QString::fromStdString(x.dump());
        }() << false;
        QTest::newRow("cut short") << m_envelope.left(m_envelope.size() / 2) << false;
    }
    void changedOrDamagedEnvelopeFails()
    {
        QFETCH(QString, envelope);
        QFETCH(bool, authentication);
        const BackupEnvelope::Outcome o = BackupEnvelope::decrypt(envelope, m_password);
        QVERIFY(!o.ok);
        QVERIFY(o.text.isEmpty());
        QVERIFY(!o.error.isEmpty());
        // Tells a refusal by the cipher from one made on the form of the envelope, as the row
        // expects.
        QCOMPARE(o.authenticationFailed, authentication);
    }

    // What the README tells a user is enough to open a backup without the program: PBKDF2-HMAC-
    // SHA256 of the UTF-8 password over the decoded salt for "iter" rounds gives the 32-byte key;
    // AES-256-GCM with the decoded nonce, the compact JSON of enc, alg, kdf, iter, salt and nonce
    // (in that order) as associated data, and the decoded tag gives back the text.
    void opensWithTheDocumentedRecipe()
    {
        // Deciphers with OpenSSL calls alone. Were encrypt and decrypt to change together, the
        // round trip would still pass, but this test would fail.
        const Json e = parsed(m_envelope);
        auto decoded = [&e](const char *key) {
            return QByteArray::fromBase64(QByteArray::fromStdString(e.at(key).get<std::string>()));
        };
        const QByteArray salt = decoded("salt"), nonce = decoded("nonce"), ct = decoded("ct"), tag = decoded("tag");
        const QByteArray pw = m_password.toUtf8();
        unsigned char key[32];
        QCOMPARE(PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                                   int(salt.size()), e.at("iter").get<int>(), EVP_sha256(), 32, key),
                 1);
        // Built by hand because the tag depends on every byte: no spaces, this member order, and
        // the base64 texts exactly as they stand in the envelope.
        const std::string aad = "{\"enc\":1,\"alg\":\"AES-256-GCM\",\"kdf\":\"PBKDF2-HMAC-SHA256\",\"iter\":"
            + std::to_string(e.at("iter").get<int>()) + ",\"salt\":\"" + e.at("salt").get<std::string>()
            + "\",\"nonce\":\"" + e.at("nonce").get<std::string>() + "\"}";
        auto u = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
        EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
        QByteArray plain(ct.size() + 16, '\0');
        int len = 0, total = 0;
        // The order matters: choose the cipher, set the nonce length, and only then give key and
        // nonce.
        QCOMPARE(EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr), 1);
        QCOMPARE(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr), 1);
        QCOMPARE(EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, u(nonce)), 1);
        // A null output buffer marks the input as associated data, which must go in before the
        // cipher text. The len it sets is overwritten by the next call.
        QCOMPARE(EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(aad.data()), int(aad.size())), 1);
        QCOMPARE(EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len, u(ct), int(ct.size())), 1);
        total = len;
        QByteArray tagBytes = tag;
        QCOMPARE(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(tagBytes.size()), tagBytes.data()), 1);
        // The tag has to be set before this call, which returns 1 only if it matches. The result
        // is kept so that the context is freed before a failing compare leaves the function.
        const int finalOk = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + total, &len);
        EVP_CIPHER_CTX_free(ctx);
        QCOMPARE(finalOk, 1);
        total += len;
        plain.truncate(total);
        QCOMPARE(QString::fromUtf8(plain), m_text);
    }

    // "enc" may be read back as 1, 1.0 or "1"; the envelope still opens.
    void encSpellingsStillOpen()
    {
        // The tag was made over "enc":1, so decrypt has to use that form whichever spelling the
        // file holds.
        for (const Json &enc : {Json(1), Json(1.0), Json("1")}) {
            const BackupEnvelope::Outcome o = BackupEnvelope::decrypt(withMember(m_envelope, "enc", enc), m_password);
            QVERIFY2(o.ok, qPrintable(o.error));
            QCOMPARE(o.text, m_text);
        }
    }

    // The answers arrive through the event loop, which the waiting macros run; an optional still
    // empty means no answer yet.
    void awayFromTheInterfaceThread()
    {
        std::optional<BackupEnvelope::Outcome> sealed;
        QObject context;
        windowsEncryptJsonEnvelopeFromPlaintext(m_text, m_password, &context, [&](BackupEnvelope::Outcome o) { sealed = o; });
        QVERIFY(!sealed); // never answered in the call itself
        QTRY_VERIFY_WITH_TIMEOUT(sealed.has_value(), folvarin::test::kWorkWaitMs);
        QVERIFY(sealed->ok);
        std::optional<BackupEnvelope::Outcome> opened;
        windowsDecryptJsonEnvelopeToPlaintext(sealed->text, m_password, &context, [&](BackupEnvelope::Outcome o) { opened = o; });
        QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), folvarin::test::kWorkWaitMs);
        QCOMPARE(opened->text, m_text);

        // A context that is gone gets no answer.
        bool called = false;
        {
            // Destroyed at the end of this block, before the event loop runs again, so the answer
            // finds its context gone. The flag lives outside the block because the callback refers
            // to it.
            QObject shortLived;
            windowsDecryptJsonEnvelopeToPlaintext(sealed->text, m_password, &shortLived, [&](BackupEnvelope::Outcome) { called = true; });
        }
        // Leaves the background work time to end, so that a stray answer would show.
        QTest::qWait(1500);
        QVERIFY(!called);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_backup_envelope, TestBackupEnvelope)

} // namespace tst_backup_envelope
#include "tst_backup_envelope.moc"
