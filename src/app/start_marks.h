#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <thread>

class QWidget;

namespace folvarin {

class AppShell;

// Marks of the start on standard error for the program's own benchmark (scripts/start_bench.sh),
// only when FOLVARIN_START_MARKS asks. Each is a line "folvarin-mark <name> <ns>", the time on the
// monotonic clock when the window's frame went to the screen:
//   signin   the first frame with the sign-in screen;
//   shell    the first frame with the shell (a stored session);
//   figures  the first frame of the Dashboard, chosen as soon as the shell shows, with its year read,
//            followed by the longest time the window's thread stayed away from its event loop
//            before the shell ("gap-start-ms") and from the shell to the figures ("gap-load-ms"),
//            and the longest an event posted to it every 5 ms by another thread waited to be
//            handled, as a click would, from the shell to the figures ("answer-load-ms").
// FOLVARIN_START_MARKS=signin or =figures also ends the program after that mark.
class StartMarks : public QObject
{
public:
    // Watches `window` when the variable is set; nothing otherwise.
    static void installIfAsked(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StartMarks(QWidget *window, QString endAfter);
    ~StartMarks() override;
    bool event(QEvent *event) override;
    void stopProbe();
    void framed();
    void mark(const char *name, const QString &extra = {});
    void openDashboard();
    void checkFigures();
    void tick();

    QPointer<QWidget> m_window;
    QString m_endAfter;
    QPointer<AppShell> m_shell;
    bool m_signin = false;
    bool m_figuresReady = false;
    bool m_done = false;
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_gapStartNs = 0;
    qint64 m_gapLoadNs = 0;
    qint64 m_answerLoadNs = 0;
    std::atomic<bool> m_probing{true};
    std::thread m_probe;
};

} // namespace folvarin
