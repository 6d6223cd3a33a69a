#include "app/start_marks.h"

#include "app/app_shell.h"
#include "app/auth_screen.h"
#include "dashboard/dashboard_page.h"
#include "planning/cliente_ano_load_line.h"
#include "planning/cliente_ano_loader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace folvarin {

namespace {
constexpr int kTickMs = 5;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Posted by the probe with the time it left. The time is handed over by its own release and
// acquire, not only by the order of Qt's event queue, which ThreadSanitizer cannot see.
class ProbeEvent : public QEvent
{
public:
    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    explicit ProbeEvent(qint64 postedNs) : QEvent(kind()) { m_postedNs.store(postedNs, std::memory_order_release); }
    qint64 postedNs() const { return m_postedNs.load(std::memory_order_acquire); }

private:
    std::atomic<qint64> m_postedNs{0};
};
} // namespace

void StartMarks::installIfAsked(QWidget *window)
{
    const QString asked = qEnvironmentVariable("FOLVARIN_START_MARKS");
    if (asked.isEmpty() || !window)
        return;
    QCoreApplication::instance()->installEventFilter(new StartMarks(window, asked));
}

StartMarks::StartMarks(QWidget *window, QString endAfter)
    : QObject(window), m_window(window), m_endAfter(std::move(endAfter))
{
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &StartMarks::tick);
    m_ticker.start(kTickMs);
    m_sinceTick.start();
    // Posts from outside as the window system does with a click; never waits for an answer.
    m_probe = std::thread([this] {
        auto next = std::chrono::steady_clock::now();
        while (m_probing.load(std::memory_order_relaxed)) {
            next += std::chrono::milliseconds(kTickMs);
            std::this_thread::sleep_until(next);
            QCoreApplication::postEvent(this, new ProbeEvent(steadyNs()));
        }
    });
}

StartMarks::~StartMarks()
{
    stopProbe();
}

void StartMarks::stopProbe()
{
    m_probing = false;
    if (m_probe.joinable())
        m_probe.join();
}

bool StartMarks::event(QEvent *event)
{
    if (event->type() != ProbeEvent::kind())
        return QObject::event(event);
    if (m_shell && !m_done)
        m_answerLoadNs = std::max(m_answerLoadNs, steadyNs() - static_cast<ProbeEvent *>(event)->postedNs());
    return true;
}

void StartMarks::tick()
{
    qint64 &longest = m_shell ? m_gapLoadNs : m_gapStartNs;
    longest = std::max(longest, m_sinceTick.nsecsElapsed());
    m_sinceTick.restart();
}

bool StartMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (m_done || !m_window)
        return false;
    // A frame goes to the screen on the window's first exposure and on each of its update requests.
    const bool frame = (watched == m_window && event->type() == QEvent::UpdateRequest)
        || (watched == m_window->windowHandle() && event->type() == QEvent::Expose);
    if (!frame)
        return false;
    // Drawn and handed to the screen first: the mark is the frame's end.
    watched->event(event);
    // Until the window system has exposed the window an update request draws nothing: the first
    // frame on the screen is the one drawn on its exposure.
    if (const QWindow *handle = m_window->windowHandle(); handle && handle->isExposed())
        framed();
    return true;
}

void StartMarks::framed()
{
    if (!m_signin && !m_shell) {
        const auto *screen = m_window->findChild<AuthScreen *>();
        if (screen && screen->isVisible()) {
            m_signin = true;
            mark("signin");
            if (m_endAfter == QLatin1String("signin"))
                return;
        }
    }
    if (!m_shell) {
        auto *shell = m_window->findChild<AppShell *>();
        if (!shell || !shell->isVisible())
            return;
        // The time before the shell counts as the start's; the next gap as the load's.
        tick();
        m_shell = shell;
        mark("shell");
        if (m_endAfter != QLatin1String("figures"))
            return;
        // As a user who goes to the Dashboard as soon as the shell shows: the click is an event of its
        // own, after the frame's.
        QMetaObject::invokeMethod(this, &StartMarks::openDashboard, Qt::QueuedConnection);
        return;
    }
    // The page works its figures out on a turn of its own after the news: looked at again on each frame.
    if (!m_figuresReady)
        checkFigures();
    if (m_figuresReady) {
        tick();
        mark("figures", QStringLiteral(" gap-start-ms %1 gap-load-ms %2 answer-load-ms %3")
                            .arg(double(m_gapStartNs) / 1e6, 0, 'f', 1)
                            .arg(double(m_gapLoadNs) / 1e6, 0, 'f', 1)
                            .arg(double(m_answerLoadNs) / 1e6, 0, 'f', 1));
    }
}

void StartMarks::openDashboard()
{
    if (!m_shell)
        return;
    m_shell->selectSection(AppShell::Dashboard);
    if (auto *page = qobject_cast<DashboardPage *>(m_shell->sectionPage()))
        connect(page->loadLine(), &ClienteAnoLoadLine::finished, this, &StartMarks::checkFigures,
                Qt::QueuedConnection);
    // Queued behind the page's own redraw on the same news.
    connect(m_shell, &AppShell::clientesChanged, this, &StartMarks::checkFigures, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &StartMarks::checkFigures, Qt::QueuedConnection);
}

void StartMarks::checkFigures()
{
    if (!m_shell || m_figuresReady)
        return;
    const auto *page = qobject_cast<DashboardPage *>(m_shell->sectionPage());
    const auto *loader = m_shell->findChild<ClienteAnoLoader *>();
    if (!page || !loader || m_shell->clientes().empty() || !page->selectedYear())
        return;
    const ClienteAnoLoadLine::State state = page->loadLine()->state();
    if (state == ClienteAnoLoadLine::State::Failed) {
        mark("failed");
        return;
    }
    m_figuresReady = state != ClienteAnoLoadLine::State::Loading && !page->refreshPending()
        && loader->isYearLoaded(m_shell->clientes(), *page->selectedYear());
}

void StartMarks::mark(const char *name, const QString &extra)
{
    const qint64 ns = steadyNs();
    std::fprintf(stderr, "folvarin-mark %s %lld%s\n", name, static_cast<long long>(ns), qPrintable(extra));
    std::fflush(stderr);
    const bool last = m_endAfter == QLatin1String(name) || qstrcmp(name, "failed") == 0;
    if (!last)
        return;
    m_done = true;
    m_ticker.stop();
    stopProbe();
    QCoreApplication::instance()->removeEventFilter(this);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace folvarin
