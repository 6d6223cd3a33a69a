// A bare Qt window the size of Folvarin's, with one label, started as the program is: the yardstick
// of the start to a first frame. Writes "folvarin-mark window <ns>" (see src/app/start_marks.h) once
// its first frame went to the screen, then ends.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool frame = (watched == m_window && event->type() == QEvent::UpdateRequest)
            || (watched == m_window->windowHandle() && event->type() == QEvent::Expose);
        if (m_done || !frame)
            return false;
        watched->event(event);
        // As the program's own marks: until the window system has exposed the window an update
        // request draws nothing, so the first frame is the one drawn on its exposure.
        if (const QWindow *handle = m_window->windowHandle(); !handle || !handle->isExposed())
            return true;
        m_done = true;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        std::fprintf(stderr, "folvarin-mark window %lld\n", static_cast<long long>(ns));
        std::fflush(stderr);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        return true;
    }

private:
    QWidget *m_window;
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Folvarin"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Folvarin"), &window), 0, Qt::AlignCenter);
    window.resize(1280, 840);
    app.installEventFilter(new FirstFrame(&window));
    window.show();
    return QApplication::exec();
}
