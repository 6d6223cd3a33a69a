// A library opened at its first use is whole or not used: a missing library or a missing function
// leaves its caller failing as on the library's own error.
#include "platform/dynamic_library.h"
#include "test_main.h"

#include <QtTest>

#include <zlib.h>

namespace tst_dynamic_library {

using namespace folvarin;

class TestDynamicLibrary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeOrNotUsed()
    {
        DynamicLibrary zlib("libz.so.1", "zlib");
        QVERIFY(zlib.isOpen());
        decltype(&::zlibVersion) version = nullptr;
        zlib.need("zlibVersion", version);
        QVERIFY(zlib.complete());
        QCOMPARE(QByteArray(version()), QByteArray(ZLIB_VERSION));

        // One missing function is enough, wherever it comes; the functions found stay found.
        decltype(&::zlibVersion) missing = version;
        zlib.need("folvarin_no_such_function", missing);
        decltype(&::crc32) crc = nullptr;
        zlib.need("crc32", crc);
        QVERIFY(!missing);
        QVERIFY(crc);
        QTest::ignoreMessage(QtWarningMsg, "zlib lacks a function the program calls: folvarin_no_such_function");
        QVERIFY(!zlib.complete());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^libfolvarin-absent could not be opened: "));
        DynamicLibrary absent("libfolvarin-absent.so.0", "libfolvarin-absent");
        QVERIFY(!absent.isOpen());
        decltype(&::zlibVersion) none = version;
        absent.need("zlibVersion", none);
        QVERIFY(!none);
        QVERIFY(!absent.complete());
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_dynamic_library, TestDynamicLibrary)

} // namespace tst_dynamic_library
#include "tst_dynamic_library.moc"
