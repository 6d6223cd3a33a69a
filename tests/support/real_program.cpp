/*
 * Runs the real program as a child process with a VNC server for its display and reads that
 * display back as an image. start() must succeed first, since it picks the port that screen()
 * later connects to. Each screen() call opens a fresh connection, goes through the whole handshake
 * and asks for one full frame, so no protocol state outlives the call. One deadline covers all its
 * steps, and any short read or unexpected answer ends in a null image.
 */
#include "real_program.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace folvarin::test {

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 840;

// A port nobody listens on now, for the program's screen.
quint16 freePort()
{
    // The probe closes when it goes out of scope, which leaves the port free for the program to
    // bind. 0 means that listening failed, and start() reports it.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Takes whatever has arrived and waits only when the buffer is empty, so bytes already received
// are still used after the deadline. The wait is at least 1 ms because a remaining time of 0 would
// not let the socket wait at all.
bool readExactly(QTcpSocket &socket, char *out, qint64 size, const QDeadlineTimer &deadline)
{
    qint64 got = 0;
    while (got < size) {
        if (socket.bytesAvailable() == 0
            && (deadline.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)))))
            return false;
        const qint64 n = socket.read(out + got, size - got);
        if (n < 0)
            return false;
        got += n;
    }
    return true;
}

// A failed read gives an empty array, never a partial one, so callers need only check the size.
QByteArray readExactly(QTcpSocket &socket, qint64 size, const QDeadlineTimer &deadline)
{
    QByteArray out(size, Qt::Uninitialized);
    return readExactly(socket, out.data(), size, deadline) ? out : QByteArray();
}

} // namespace

RealProgram::~RealProgram()
{
    kill();
}

QString RealProgram::path()
{
    const QString env = qEnvironmentVariable("FOLVARIN_EXE");
    if (!env.isEmpty())
        return env;
    const QDir here(QCoreApplication::applicationDirPath());
    // These are relative to the test binary's folder, not the working directory, and the first
    // executable file wins.
    for (const QString &rel : {QStringLiteral("../src/app/folvarin"), QStringLiteral("../../src/app/folvarin"),
                               QStringLiteral("folvarin")}) {
        const QFileInfo fi(here.filePath(rel));
        if (fi.isExecutable() && fi.isFile())
            return fi.canonicalFilePath();
    }
    return {};
}

bool RealProgram::start(const QString &sandbox, const QProcessEnvironment &environment)
{
    const QString exe = path();
    m_port = freePort();
    if (exe.isEmpty() || !m_port) {
        m_error = exe.isEmpty() ? QStringLiteral("the folvarin program is not built next to the tests")
                                : QStringLiteral("no free port for the screen");
        return false;
    }
    const QDir home(sandbox);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), sandbox);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("FOLVARIN_DATA_DIR"), home.filePath(QStringLiteral("store")));
    env.insert(QStringLiteral("FOLVARIN_CONFIG"), home.filePath(QStringLiteral("none.ini")));
    // A backend address set in the tester's own shell must not reach the program; only
    // `environment` can put one back.
    env.remove(QStringLiteral("FOLVARIN_BACKEND_URL"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=%1x%2:port=%3").arg(kWidth).arg(kHeight).arg(m_port));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    // Added last, so a test's value replaces the sandbox's for the same key.
    for (const QString &key : environment.keys())
        env.insert(key, environment.value(key));
    m_process.setProcessEnvironment(env);
    m_process.start(exe, {});
    if (!m_process.waitForStarted(kWorkWaitMs)) {
        m_error = QStringLiteral("the program did not start: ") + m_process.errorString();
        return false;
    }
    return true;
}

QString RealProgram::errors()
{
    // Reading drains the pipe, so the text is gathered in m_errors and each call returns all of
    // it.
    m_errors += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}

void RealProgram::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Waiting after the kill reaps the process before m_process is destroyed.
    m_process.kill();
    m_process.waitForFinished(kWorkWaitMs);
}

// One look through the VNC protocol (RFB 3.3, no security, raw pixels): the server's handshake,
// our pixel format (its own, 32 bits little-endian) and a request for the whole screen.
QImage RealProgram::screen(int timeoutMs)
{
    errors(); // keeps the pipe from filling up
    const QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_port);
    if (!socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1))))
        return {};
    if (readExactly(socket, 12, deadline).left(4) != "RFB ")
        return {};
    socket.write("RFB 003.003\n");
    socket.flush();
    // In RFB 3.3 the server alone picks the security type and sends it as a 32-bit number; 1 means
    // none, so no authentication follows.
    const QByteArray security = readExactly(socket, 4, deadline);
    if (security.size() != 4 || qFromBigEndian<quint32>(security.constData()) != 1)
        return {};
    socket.write(QByteArray(1, '\1')); // shared
    socket.flush();
    // Width and height take 2 bytes each, the pixel format 16 and the name's length 4, which makes
    // 24. The name itself must be read too, or its bytes would be taken for the next message.
    const QByteArray init = readExactly(socket, 24, deadline);
    if (init.size() != 24)
        return {};
    const int width = qFromBigEndian<quint16>(init.constData());
    const int height = qFromBigEndian<quint16>(init.constData() + 2);
    const quint32 nameLength = qFromBigEndian<quint32>(init.constData() + 20);
    if (nameLength > 4096 || readExactly(socket, nameLength, deadline).size() != qsizetype(nameLength))
        return {};
    // One type byte and three of padding, then the 16 format bytes that the server sent at offset
    // 4.
    QByteArray format(4, '\0'); // SetPixelFormat: the server's own
    format[0] = 0;
    socket.write(format + init.mid(4, 16));
    const char encodings[] = {2, 0, 0, 1, 0, 0, 0, 0}; // SetEncodings: raw only
    socket.write(encodings, sizeof encodings);
    // The second byte, 0, asks for a full update rather than only what changed.
    char update[10] = {3, 0};                           // FramebufferUpdateRequest, the whole screen
    qToBigEndian<quint16>(0, update + 2);
    qToBigEndian<quint16>(0, update + 4);
    qToBigEndian<quint16>(quint16(width), update + 6);
    qToBigEndian<quint16>(quint16(height), update + 8);
    socket.write(update, sizeof update);
    socket.flush();

    const QByteArray head = readExactly(socket, 4, deadline);
    if (head.size() != 4 || head.at(0) != 0)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int rects = qFromBigEndian<quint16>(head.constData() + 2); rects > 0; --rects) {
        const QByteArray r = readExactly(socket, 12, deadline);
        if (r.size() != 12 || qFromBigEndian<qint32>(r.constData() + 8) != 0)
            return {};
        const int x = qFromBigEndian<quint16>(r.constData());
        const int y = qFromBigEndian<quint16>(r.constData() + 2);
        const int w = qFromBigEndian<quint16>(r.constData() + 4);
        const int h = qFromBigEndian<quint16>(r.constData() + 6);
        // Checked before any pixel is written, as the rows go straight into the image's memory: at
        // width 1280, x 1000 with w 300 is rejected.
        if (x + w > width || y + h > height)
            return {};
        for (int row = 0; row < h; ++row) {
            // A pixel takes 4 bytes in Format_RGB32 as on the wire, so a rectangle at x 10 starts
            // 40 bytes into the row.
            if (!readExactly(socket, reinterpret_cast<char *>(image.scanLine(y + row)) + 4 * x, 4 * qint64(w), deadline))
                return {};
        }
    }
    return image;
}

} // namespace folvarin::test
