#include "app/app_shell.h"
#include "app/app_theme.h"
#include "app/auth_gate.h"
#include "app/auth_screen.h"
#include "app/folvarin_app.h"
#include "app/theme_cross_fade.h"
#include "platform/ui/ui_state.h"
#include "screenshot.h"
#include "startup_auth_fixture.h"
#include "startup_fake_backend.h"
#include "test_main.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

namespace tst_theme_cross_fade {

using namespace folvarin;
using folvarin::test::kWorkWaitMs;

namespace {

// A point of the sign-in screen's background, clear of its card.
const QPoint kBackground(8, 8);

QColor windowColour(bool dark)
{
    return AppTheme::palette(dark).color(QPalette::Window);
}

QColor colourAt(QWidget &w, const QPoint &at)
{
    const QImage image = w.grab().toImage();
    return image.pixelColor(at * image.devicePixelRatio());
}

// Every channel of `c` lies between those of `from` and `to`; strictly where they differ.
bool between(const QColor &c, const QColor &from, const QColor &to, bool strictly = true)
{
    auto inside = [strictly](int v, int a, int b) {
        if (a == b)
            return v == a;
        return strictly ? v > qMin(a, b) && v < qMax(a, b) : v >= qMin(a, b) && v <= qMax(a, b);
    };
    return from != to && inside(c.red(), from.red(), to.red()) && inside(c.green(), from.green(), to.green())
        && inside(c.blue(), from.blue(), to.blue());
}

// How far `c` is from `to`, summed over the channels.
int distance(const QColor &c, const QColor &to)
{
    return qAbs(c.red() - to.red()) + qAbs(c.green() - to.green()) + qAbs(c.blue() - to.blue());
}

QString describe(const QColor &c)
{
    return c.name();
}

struct SignInWindow {
    folvarin::test::StartupFakeBackend backend;
    Services services;
    std::unique_ptr<FolvarinApp> app;

    bool open()
    {
        services.backend = &backend;
        app = std::make_unique<FolvarinApp>(services);
        app->resize(1000, 760);
        app->show();
        return QTest::qWaitForWindowExposed(app.get(), kWorkWaitMs);
    }
    ThemeCrossFade *fade() const { return app->themeFade(); }
    QVariantAnimation *clock() const { return app->themeFade()->animation(); }
};

} // namespace

class TestThemeCrossFade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The palette changes at once and the window's picture moves from the old colours to the new
    // ones along the fade's own clock; a click meanwhile reaches the page below.
    void fadesFromTheOldColoursToTheNew()
    {
        SignInWindow w;
        QVERIFY(w.open());
        QCOMPARE(colourAt(*w.app, kBackground), windowColour(true));
        QVERIFY(!w.fade()->isFading());

        QSignalSpy finished(w.fade(), &ThemeCrossFade::finished);
        w.app->toggleTheme();
        QVERIFY(w.fade()->isFading());
        QCOMPARE(w.clock()->duration(), 200);
        QCOMPARE(w.clock()->state(), QAbstractAnimation::Running);
        // The fade is held at chosen moments of its clock to read the window there.
        w.clock()->pause();
        QCOMPARE(QApplication::palette().color(QPalette::Window), windowColour(false));
        QTRY_COMPARE(w.app->palette().color(QPalette::Window), windowColour(false));
        QCOMPARE(colourAt(*w.app, kBackground), windowColour(true));

        QColor previous = windowColour(true);
        for (int ms : {50, 100, 150, 190}) {
            w.clock()->setCurrentTime(ms);
            const QColor c = colourAt(*w.app, kBackground);
            QVERIFY2(between(c, windowColour(true), windowColour(false)),
                     qPrintable(QStringLiteral("%1 at %2 ms").arg(describe(c)).arg(ms)));
            QVERIFY2(distance(c, windowColour(false)) < distance(previous, windowColour(false)),
                     qPrintable(QStringLiteral("%1 at %2 ms, %3 before").arg(describe(c)).arg(ms).arg(describe(previous))));
            previous = c;
            if (ms == 100) {
                folvarin::test::grabToPng(w.app->grab().toImage(), QStringLiteral("theme_fade_mid"));
                // Nothing waits for the fade: a click goes through it to the sign-in screen.
                auto *toggle = w.app->findChild<QWidget *>(QStringLiteral("authModeToggle"));
                QVERIFY(toggle);
                const QPoint at = toggle->mapTo(w.app.get(), toggle->rect().center());
                QVERIFY(w.app->childAt(at) != w.fade());
                QVERIFY(w.app->authGate()->authScreen()->isLoginMode());
                QTest::mouseClick(w.app->windowHandle(), Qt::LeftButton, {}, at);
                QTRY_VERIFY(!w.app->authGate()->authScreen()->isLoginMode());
            }
        }
        QCOMPARE(finished.count(), 0);

        w.clock()->resume();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(w.clock()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(w.clock()->currentTime(), 200);
        QVERIFY(!w.fade()->isFading());
        QCOMPARE(colourAt(*w.app, kBackground), windowColour(false));
        folvarin::test::grabToPng(w.app->grab().toImage(), QStringLiteral("theme_fade_end"));
    }

    // Left to its own clock, the fade passes only through colours between the two themes' and ends
    // on the new theme's at its 200 ms.
    void endsOnTheNewColoursAtItsEnd()
    {
        SignInWindow w;
        QVERIFY(w.open());
        QList<std::pair<int, QColor>> frames;
        connect(w.clock(), &QVariantAnimation::valueChanged, w.app.get(),
                [&frames, clock = w.clock(), app = w.app.get()] {
                    if (clock->state() == QAbstractAnimation::Running)
                        frames.append({clock->currentTime(), colourAt(*app, kBackground)});
                });
        QSignalSpy finished(w.fade(), &ThemeCrossFade::finished);
        w.app->toggleTheme();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(w.clock()->currentTime(), 200);
        QCOMPARE(colourAt(*w.app, kBackground), windowColour(false));
        QColor previous = windowColour(true);
        QVERIFY(!frames.isEmpty());
        // The frame that reaches the fade's end shows the new colours alone.
        QCOMPARE(frames.last().first, 200);
        QCOMPARE(frames.last().second, windowColour(false));
        for (const auto &[ms, c] : std::as_const(frames)) {
            QVERIFY2(ms <= 200 && between(c, windowColour(true), windowColour(false), false),
                     qPrintable(QStringLiteral("%1 at %2 ms").arg(describe(c)).arg(ms)));
            QVERIFY(distance(c, windowColour(false)) <= distance(previous, windowColour(false)));
            previous = c;
        }
    }

    // A second change during the fade starts from the picture as it stands, not from either theme.
    void aSecondChangeStartsFromWhereTheFirstStands()
    {
        SignInWindow w;
        QVERIFY(w.open());
        QSignalSpy finished(w.fade(), &ThemeCrossFade::finished);
        w.app->toggleTheme();
        w.clock()->pause();
        QTRY_COMPARE(w.app->palette().color(QPalette::Window), windowColour(false));
        w.clock()->setCurrentTime(100);
        const QImage halfWay = w.app->grab().toImage();
        const QColor standing = colourAt(*w.app, kBackground);
        QVERIFY2(between(standing, windowColour(true), windowColour(false)), qPrintable(describe(standing)));

        w.app->toggleTheme();
        QVERIFY(w.app->uiState()->isDark());
        QCOMPARE(QApplication::palette().color(QPalette::Window), windowColour(true));
        QCOMPARE(w.clock()->state(), QAbstractAnimation::Running);
        QCOMPARE(w.clock()->currentTime(), 0);
        QCOMPARE(w.app->grab().toImage(), halfWay);
        QCOMPARE(finished.count(), 0);

        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(colourAt(*w.app, kBackground), windowColour(true));
    }

    // A field with a style sheet of its own (the password's bullets) takes the new colours too,
    // both ways.
    void fieldsWithAStyleSheetTakeTheNewColours()
    {
        SignInWindow w;
        QVERIFY(w.open());
        auto *password = w.app->findChild<QWidget *>(QStringLiteral("loginPassword"));
        QVERIFY(password && !password->styleSheet().isEmpty());
        const QPoint inside = password->mapTo(w.app.get(), password->rect().center());
        auto base = [](bool dark) { return AppTheme::palette(dark).color(QPalette::Base); };
        QCOMPARE(colourAt(*w.app, inside), base(true));
        QSignalSpy finished(w.fade(), &ThemeCrossFade::finished);
        for (bool dark : {false, true}) {
            w.app->toggleTheme();
            QTRY_COMPARE(finished.count(), dark ? 2 : 1);
            QCOMPARE(password->palette().color(QPalette::Base), base(dark));
            QCOMPARE(colourAt(*w.app, inside), base(dark));
        }
    }

    // A picture of another size would no longer lie over what it shows: a resize ends the fade.
    void aResizeEndsTheFade()
    {
        SignInWindow w;
        QVERIFY(w.open());
        QSignalSpy finished(w.fade(), &ThemeCrossFade::finished);
        w.app->toggleTheme();
        w.clock()->pause();
        w.clock()->setCurrentTime(50);
        w.app->resize(1200, 900);
        QTRY_COMPARE(w.app->size(), QSize(1200, 900));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!w.fade()->isFading());
        QTRY_COMPARE(w.app->palette().color(QPalette::Window), windowColour(false));
        QCOMPARE(colourAt(*w.app, kBackground), windowColour(false));
        QCOMPARE(colourAt(*w.app, QPoint(1190, 890)), windowColour(false));
    }

    // Nothing shown, nothing to fade: a change before the window opens applies at once.
    void aHiddenWindowChangesAtOnce()
    {
        folvarin::test::StartupFakeBackend backend;
        Services s;
        s.backend = &backend;
        FolvarinApp app(s);
        app.toggleTheme();
        QVERIFY(!app.themeFade()->isFading());
        app.resize(800, 600);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app, kWorkWaitMs));
        QVERIFY(!app.themeFade()->isFading());
        QCOMPARE(colourAt(app, kBackground), windowColour(false));
    }

    // A window already on screen when the app is put into it (the update check's) has the theme's
    // colours before the pages are built: the first frame drawn is in the theme, with no second
    // frame of every page in new colours once Qt's notice of the palette arrives.
    void aWindowOnScreenTakesTheThemeBeforeThePagesAreBuilt()
    {
        QApplication::setPalette(AppTheme::palette(false));
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kWorkWaitMs));
        QCoreApplication::processEvents();
        QCOMPARE(window.palette().color(QPalette::Window), windowColour(false));

        folvarin::test::StartupFakeBackend backend;
        Services s;
        s.backend = &backend;
        auto *app = new FolvarinApp(s, &window);
        QVERIFY(app->uiState()->isDark());
        QCOMPARE(window.palette().color(QPalette::Window), windowColour(true));
        QCOMPARE(app->authGate()->palette().color(QPalette::Window), windowColour(true));
        window.grab();
        QCOMPARE(colourAt(*app, kBackground), windowColour(true));
    }

    // The shell's own theme button fades too, from the shell exactly as it was shown.
    void theShellsThemeButtonFadesFromTheShellAsShown()
    {
        folvarin::test::StartupAuthFixture store;
        QVERIFY(store.ok());
        QVERIFY(store.createAccount(QStringLiteral("rita@exemplo.pt"), QStringLiteral("rita-segredo")));
        QVERIFY(store.signIn(QStringLiteral("rita@exemplo.pt"), QStringLiteral("rita-segredo")));
        FolvarinApp app(store.services(nullptr));
        app.resize(1200, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app, kWorkWaitMs));
        AppShell *shell = nullptr;
        QTRY_VERIFY((shell = qobject_cast<AppShell *>(app.authGate()->shell())) && shell->isVisible());
        auto *button = shell->findChild<QToolButton *>(QStringLiteral("themeButton"));
        QVERIFY(button);
        // The button itself looks pressed in the fade's picture.
        auto withoutButton = [&](QImage image) {
            QPainter(&image).fillRect(QRect(button->mapTo(&app, QPoint(0, 0)), button->size()), Qt::black);
            return image;
        };
        const QImage shown = withoutButton(app.grab().toImage());

        QSignalSpy finished(app.themeFade(), &ThemeCrossFade::finished);
        QTest::mouseClick(app.windowHandle(), Qt::LeftButton, {}, button->mapTo(&app, button->rect().center()));
        QVERIFY(!app.uiState()->isDark());
        QVERIFY(app.themeFade()->isFading());
        // At its start the fade shows the shell as it was, whatever its pages redrew since.
        app.themeFade()->animation()->pause();
        app.themeFade()->animation()->setCurrentTime(0);
        QTRY_COMPARE(app.palette().color(QPalette::Window), windowColour(false));
        QCOMPARE(withoutButton(app.grab().toImage()), shown);
        app.themeFade()->animation()->resume();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(withoutButton(app.grab().toImage()) != shown);
    }
};

FOLVARIN_QTEST_MAIN(tst_theme_cross_fade, TestThemeCrossFade)

} // namespace tst_theme_cross_fade
#include "tst_theme_cross_fade.moc"
