/*
 * Checks when the update gate lets the application be built and when it holds it back behind its
 * own screen. A test scripts a fake framework to hang, fail, answer late or offer an update, shows
 * a gate on it and waits for the state to settle. The outcome is read from the gate's state and
 * texts, the URLs the fake recorded, and a counter raised by the application builder. Fake and
 * counter are locals declared before the gate, so they outlive it.
 */
#include "app/update_gate.h"
#include "platform/updates/no_update_framework.h"
#include "platform/updates/update_framework.h"
#include "screenshot.h"
#include "startup_fake_update_framework.h"
#include "test_main.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace tst_update_gate {

using namespace folvarin;
using folvarin::test::FakeUpdateFramework;

namespace {

// Has no trailing slash, so comparing a recorded URL with this plus "/" also proves that the gate
// normalised its base.
const QString kBase = QStringLiteral("https://updates.example.test/folvarin/imac");

// A missing label gives an empty string, so the comparison with the expected text fails instead of
// the test crashing.
QString textOf(UpdateGate *g, const char *name)
{
    auto *l = g->findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

QPushButton *button(UpdateGate *g)
{
    return g->findChild<QPushButton *>(QStringLiteral("updateGateButton"));
}

} // namespace

class TestUpdateGate : public QObject
{
    Q_OBJECT

    std::unique_ptr<UpdateGate> make(UpdateFramework *fw, int *built, const QString &base = kBase,
                                     UpdateGate::Limits limits = {200, 300})
    {
        // The builder raises the caller's counter through a pointer, so the int must live as long
        // as the gate. The limits are the check timeout, then the apply timeout, in milliseconds.
        auto gate = std::make_unique<UpdateGate>(base, fw, [built](QWidget *parent) {
            ++*built;
            auto *l = new QLabel(QStringLiteral("application"), parent);
            l->setObjectName(QStringLiteral("rootApplication"));
            return l;
        }, limits);
        // The size is set before show() because a gate with nothing to check builds its
        // application during show(), at the size it has then.
        gate->resize(600, 500);
        gate->show();
        return gate;
    }

private Q_SLOTS:
    void normalizeBase_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Outer spaces are trimmed and one slash is added. Blank input must stay empty rather than
        // become "/", so that it can still be refused as a base.
        QTest::newRow("spaces, no slash") << "  https://x.test/folvarin/imac  " << "https://x.test/folvarin/imac/";
        QTest::newRow("slash kept") << "https://x.test/a/" << "https://x.test/a/";
        QTest::newRow("empty stays empty") << "   " << "";
    }
    void normalizeBase()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(UpdateGate::_normalizeBase(in), out);
    }

    void startsOnTheCheckingScreen()
    {
        FakeUpdateFramework fw;
        // An unanswered check keeps the gate on this screen. The assertions follow directly after
        // show(), ahead of the 200 ms limit.
        fw.check = FakeUpdateFramework::Check::Hang;
        int built = 0;
        auto gate = make(&fw, &built);
        QVERIFY(gate->isChecking());
        QCOMPARE(textOf(gate.get(), "updateGateTitle"), QStringLiteral("A verificar atualizações..."));
        QCOMPARE(textOf(gate.get(), "updateGateMessage"), QStringLiteral("Só um momento..."));
        // The button already exists while checking but is hidden, as there is nothing to retry
        // yet.
        QVERIFY(!button(gate.get())->isVisible());
        folvarin::test::grabToPng(gate.get(), QStringLiteral("update_gate_checking"));
        QCOMPARE(built, 0);
    }

    void notInstalledPassesWithoutAsking()
    {
        FakeUpdateFramework fw;
        fw.installed = false;
        int built = 0;
        auto gate = make(&fw, &built);
        QTRY_VERIFY(gate->hasPassed());
        QCOMPARE(built, 1);
        // No recorded URL means the gate passed on the installed flag alone, without a request.
        QVERIFY(fw.checkUrls.isEmpty());
        QVERIFY(gate->child()->isVisible());
    }

    // Nothing to check: the window's first frame is already the application's, no check screen
    // drawn before it.
    void notInstalledFirstFrameIsTheApplication()
    {
        FakeUpdateFramework fw;
        fw.installed = false;
        int built = 0;
        QSize builtAt;
        // Built directly instead of through make() because this builder has to record its parent's
        // size. The gate's default limits apply.
        UpdateGate gate(kBase, &fw, [&built, &builtAt](QWidget *parent) {
            ++built;
            builtAt = parent->size();
            return new QLabel(QStringLiteral("application"), parent);
        });
        gate.resize(600, 500);
        gate.show();
        // Before any event is handled: the gate has passed and its application shows.
        QVERIFY(gate.hasPassed());
        QCOMPARE(built, 1);
        QCOMPARE(builtAt, QSize(600, 500)); // built once, at the window's size
        QVERIFY(gate.child()->isVisible());
        QVERIFY(!gate.findChild<QWidget *>(QStringLiteral("updateGateScreen")));
        // Waiting for exposure runs the event loop, so the second count below catches an
        // application built again by a queued event.
        QVERIFY(QTest::qWaitForWindowExposed(&gate, folvarin::test::kWorkWaitMs));
        QCOMPARE(built, 1);
        QVERIFY(fw.checkUrls.isEmpty());
    }

    void defaultFrameworkIsNotAnInstalledBundle()
    {
        NoUpdateFramework fw;
        QVERIFY(fw.initialise());
        QVERIFY(!fw.isInstalledBundle());
        int built = 0;
        auto gate = make(&fw, &built);
        QTRY_VERIFY(gate->hasPassed());
        QCOMPARE(built, 1);
    }

    void noUpdateShowsTheApplication()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::NoUpdate;
        int built = 0;
        auto gate = make(&fw, &built, QStringLiteral("  https://updates.example.test/folvarin/imac  "));
        QTRY_VERIFY(gate->hasPassed());
        // The whole list is compared, which proves both the trimmed, slash-ended URL and that the
        // check was made exactly once.
        QCOMPARE(fw.checkUrls, QStringList{kBase + QLatin1Char('/')});
        QCOMPARE(built, 1);
        QVERIFY(fw.applyUrls.isEmpty());
    }

    void updateAvailableIsAppliedAtOnce()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::UpdateAvailable;
        fw.apply = FakeUpdateFramework::Apply::Hang;
        int built = 0;
        // The apply limit is raised to 5000 ms so that the hanging apply cannot time out while the
        // texts are compared and the picture is taken.
        auto gate = make(&fw, &built, kBase, {200, 5000});
        QTRY_VERIFY(gate->isUpdating());
        QVERIFY(gate->isMandatory());
        QCOMPARE(fw.applyUrls, QStringList{kBase + QLatin1Char('/')});
        QCOMPARE(textOf(gate.get(), "updateGateTitle"), QStringLiteral("Atualização obrigatória"));
        QCOMPARE(textOf(gate.get(), "updateGateMessage"),
                 QStringLiteral("A atualizar o Folvarin. A aplicação vai fechar para concluir a atualização..."));
        QCOMPARE(button(gate.get())->text(), QStringLiteral("A atualizar..."));
        // Disabled but visible: the button reports progress and cannot start a second apply.
        QVERIFY(!button(gate.get())->isEnabled());
        QVERIFY(button(gate.get())->isVisible());
        folvarin::test::grabToPng(gate.get(), QStringLiteral("update_gate_updating"));
        QCOMPARE(built, 0);
    }

    void applyReturningOffersToTryAgain()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::UpdateAvailable;
        fw.apply = FakeUpdateFramework::Apply::Return;
        int built = 0;
        auto gate = make(&fw, &built);
        // The gate is mandatory during the apply as well, so both conditions are needed to wait
        // for the moment after it returned.
        QTRY_VERIFY(gate->isMandatory() && !gate->isUpdating());
        // An apply that simply returns is not a failure: the gate stays mandatory with no error
        // set, and only the message and the button change.
        QVERIFY(!gate->error());
        QCOMPARE(textOf(gate.get(), "updateGateMessage"),
                 QStringLiteral("Não foi possível concluir a atualização automática. Tenta novamente."));
        QCOMPARE(button(gate.get())->text(), QStringLiteral("Tentar novamente"));
        QVERIFY(button(gate.get())->isEnabled());
        QCOMPARE(built, 0);
    }

    void checkTimeOutBlocksWithItsText()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::Hang;
        int built = 0;
        auto gate = make(&fw, &built, kBase, {100, 300});
        QTRY_VERIFY(gate->error().has_value());
        QVERIFY(!gate->isChecking());
        QVERIFY(gate->error()->contains(QStringLiteral("Tempo esgotado")));
        QCOMPARE(textOf(gate.get(), "updateGateTitle"), QStringLiteral("Atualizações indisponíveis"));
        QCOMPARE(textOf(gate.get(), "updateGateMessage"),
                 QStringLiteral("Não foi possível verificar atualizações agora. Verifica a ligação à internet."));
        // The specific reason has a label of its own, while the message above it stays general.
        QCOMPARE(textOf(gate.get(), "updateGateError"), *gate->error());
        QCOMPARE(button(gate.get())->text(), QStringLiteral("Tentar novamente"));
        folvarin::test::grabToPng(gate.get(), QStringLiteral("update_gate_error"));
        QCOMPARE(built, 0);
    }

    void applyTimeOutBlocks()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::UpdateAvailable;
        fw.apply = FakeUpdateFramework::Apply::Hang;
        int built = 0;
        // The check is answered, so only the 150 ms apply limit can produce this error.
        auto gate = make(&fw, &built, kBase, {200, 150});
        QTRY_VERIFY(gate->error().has_value());
        // A timed-out apply drops the mandatory state, unlike one that returns, which keeps it.
        QVERIFY(!gate->isMandatory() && !gate->isUpdating());
        QVERIFY(gate->error()->contains(QStringLiteral("Tempo esgotado")));
    }

    void failedUpdateShowsItsTextAndRetryStartsAFreshCheck()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::UpdateAvailable;
        fw.apply = FakeUpdateFramework::Apply::Fail;
        fw.failure = QStringLiteral("download interrompido");
        int built = 0;
        auto gate = make(&fw, &built);
        // value_or keeps the polling valid while no error is set yet.
        QTRY_COMPARE(gate->error().value_or(QString()), QStringLiteral("download interrompido"));
        QCOMPARE(textOf(gate.get(), "updateGateTitle"), QStringLiteral("Atualizações indisponíveis"));

        // The script is changed before the click, since the retry starts a new check that must
        // read the new answer.
        fw.check = FakeUpdateFramework::Check::NoUpdate;
        QTest::mouseClick(button(gate.get()), Qt::LeftButton);
        // The click may only have started the check or may already have completed it, so either
        // state is accepted here.
        QVERIFY(gate->isChecking() || gate->hasPassed());
        QTRY_VERIFY(gate->hasPassed());
        // One check from the start and one from the retry: the button repeats the check, not just
        // the failed apply.
        QCOMPARE(fw.checkUrls.size(), 2);
        QCOMPARE(built, 1);
    }

    void failedCheckShowsItsText()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::Fail;
        fw.failure = QStringLiteral("servidor indisponível (503)");
        int built = 0;
        auto gate = make(&fw, &built);
        QTRY_COMPARE(gate->error().value_or(QString()), QStringLiteral("servidor indisponível (503)"));
        // A failed check must not lead to an apply.
        QVERIFY(fw.applyUrls.isEmpty());
    }

    void lateAnswerAfterTimeOutIsIgnored()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::UpdateAvailable;
        fw.answerDelayMs = 250;
        int built = 0;
        // The check times out at 80 ms and the fake answers at 250 ms.
        auto gate = make(&fw, &built, kBase, {80, 300});
        QTRY_VERIFY(gate->error().has_value());
        // Waiting 350 ms more goes past the late answer. Had it been accepted, the offered update
        // would have left a URL in applyUrls and cleared the error.
        QTest::qWait(350);
        QVERIFY(fw.applyUrls.isEmpty());
        QVERIFY(gate->error().has_value());
    }

    void plainHttpBaseIsRefused_data()
    {
        QTest::addColumn<QString>("base");
        // Anything but https is refused, local files included. The empty row stays empty after
        // normalising and ends in the same error.
        QTest::newRow("http") << "http://updates.example.test/folvarin/imac/";
        QTest::newRow("file") << "file:///tmp/folvarin/imac/";
        QTest::newRow("empty") << "";
    }
    void plainHttpBaseIsRefused()
    {
        QFETCH(QString, base);
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::UpdateAvailable;
        int built = 0;
        auto gate = make(&fw, &built, base);
        QTRY_VERIFY(gate->error().has_value());
        QVERIFY(gate->error()->contains(QStringLiteral("https")));
        // The refusal comes before the framework is used, so even an available update is never
        // seen.
        QVERIFY(fw.checkUrls.isEmpty());
        QVERIFY(fw.applyUrls.isEmpty());
        QCOMPARE(built, 0);
    }

    void gateClosedWhileWaitingIsLeftAlone()
    {
        FakeUpdateFramework fw;
        fw.check = FakeUpdateFramework::Check::UpdateAvailable;
        fw.answerDelayMs = 50;
        int built = 0;
        auto gate = make(&fw, &built);
        // The gate must be destroyed with its check under way, so the test first waits until the
        // request is recorded.
        QTRY_COMPARE(fw.checkUrls.size(), 1);
        gate.reset();
        // The answer is due 50 ms after the request. Waiting 120 ms lets it arrive with the gate
        // gone, and it must neither touch the gate nor start an apply.
        QTest::qWait(120);
        QVERIFY(fw.applyUrls.isEmpty());
    }

    void bundlePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("bundle");
        QTest::newRow("mac bundle") << "/Applications/Folvarin.app/Contents/MacOS/Folvarin"
                                    << "/Applications/Folvarin.app";
        // Backslashes come back as forward slashes. A path with no .app folder gives an empty
        // string.
        QTest::newRow("backslashes") << "C:\\Apps\\Folvarin.app\\Contents\\MacOS\\Folvarin"
                                     << "C:/Apps/Folvarin.app";
        QTest::newRow("plain") << "/usr/bin/folvarin" << "";
    }
    void bundlePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, bundle);
        QCOMPARE(UpdateFramework::bundleFolderOf(path), bundle);
    }

    void bundleMustExist()
    {
        QTemporaryDir dir;
        // The same path is asked twice, and only the folders are created in between. The file X
        // never exists, so the answer depends on the folders on disk and not on the executable.
        QVERIFY(!UpdateFramework::isInsideExistingBundle(dir.path() + QStringLiteral("/X.app/Contents/MacOS/X")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("X.app/Contents/MacOS")));
        QVERIFY(UpdateFramework::isInsideExistingBundle(dir.path() + QStringLiteral("/X.app/Contents/MacOS/X")));
    }
};

FOLVARIN_QTEST_MAIN(tst_update_gate, TestUpdateGate)

} // namespace tst_update_gate
#include "tst_update_gate.moc"
