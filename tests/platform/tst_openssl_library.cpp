// OpenSSL's libraries are not part of the program's start: the first use opens them, from
// whichever thread makes it.
#include "platform/backend/auth_crypto.h"
#include "platform/openssl_library.h"
#include "test_main.h"

#include <QtTest>

#include <dlfcn.h>
#include <thread>

namespace tst_openssl_library {

using namespace folvarin;

namespace {

bool mapped(const char *soname)
{
    void *handle = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

class TestOpenSslLibrary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openedByTheFirstUse()
    {
        QVERIFY(!mapped("libcrypto.so.3"));
        QVERIFY(!mapped("libssl.so.3"));

        // A password checked as the store checks it, on a thread of its own. The stored hash was
        // made elsewhere (Python's hashlib), so the functions found are OpenSSL's own.
        const QString stored = QStringLiteral("pbkdf2_sha256$1000$MDEyMzQ1Njc4OWFiY2RlZg==$"
                                              "iXhY8vuWYW91Gpeofcn6kcYw2wNN/qEemLNxgVbxZlk=");
        bool right = false;
        bool wrong = true;
        std::thread check([&] {
            right = AuthCrypto::verifyPassword(QStringLiteral("segredo"), stored);
            wrong = AuthCrypto::verifyPassword(QStringLiteral("segredos"), stored);
        });
        check.join();
        QVERIFY(right);
        QVERIFY(!wrong);

        QVERIFY(mapped("libcrypto.so.3"));
        QVERIFY(mapped("libssl.so.3"));
        QVERIFY(openSsl());
        QCOMPARE(AuthCrypto::randomBytes(16).size(), 16);
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_openssl_library, TestOpenSslLibrary)

} // namespace tst_openssl_library
#include "tst_openssl_library.moc"
