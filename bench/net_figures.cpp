// The outside calls over loopback, against the tests' HTTP peer (folvarin_bench_peer, built beside
// this program) and their https peer (folvarin_tls_peer, copied beside it) in processes of their
// own:
//
//   folvarin_net_bench [rows]
//
// prints the time of a hosted sign-in (the first, then the median of 20 more), of a select whose
// answer holds `rows` client rows (default 100 000, about 8 MB; the median of 5), and of 100 quote
// calls asked at once (the service sends them one after the other), with the peak resident memory
// of each step (and how far it rose in it) and the processor time of all of them. Then the TLS
// road: the processor time a new TLS connection costs this thread (the window's), 10 https calls
// to a server that closes each connection (time, processor time, TLS sessions resumed), and 200
// calls at once over plain http, https and HTTP/2 (the thread's longest stall, peak memory); then
// how soon a sign-in is refused whose answer's head never ends, as one endless line and as endless
// short lines (the median of 5 each).
#include "await_answer.h"
#include "memory_probe.h"
#include "test_certificate.h"

#include "platform/backend/rest_backend.h"
#include "platform/net/bounded_reply.h"
#include "platform/quotes/http_quote_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

using namespace folvarin;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// One peer program beside this one, on a port of its own; it says "port <n>" first, then a line
// for each thing it does, which are counted by their start.
class Peer
{
public:
    // folvarin_bench_peer answering `answer` to every request.
    // `kind` and `floods` as the peer takes them: its first `floods` requests get that flood.
    bool start(const QByteArray &answer, const QString &kind = QStringLiteral("chunked"), int floods = 0)
    {
        const QString file = m_dir.filePath(QStringLiteral("answer.json"));
        return writeFile(file, answer)
            && run(QStringLiteral("folvarin_bench_peer"), {file, kind, QString::number(floods)});
    }
    // folvarin_tls_peer with the tests' certificate, over "h2" or "http/1.1", answering "ok".
    bool startTls(const QString &protocol)
    {
        const QString certificate = m_dir.filePath(QStringLiteral("certificate.pem"));
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        m_scheme = QStringLiteral("https");
        return writeFile(certificate, test::testCertificatePem()) && writeFile(key, test::testPrivateKeyPem())
            && run(QStringLiteral("folvarin_tls_peer"), {certificate, key, protocol, QStringLiteral("ok")});
    }
    ~Peer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    QString baseUrl() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(m_port); }
    // How many lines it said that start with `what`.
    int count(const QByteArray &what)
    {
        m_process.waitForReadyRead(0);
        read();
        return int(std::count_if(m_lines.begin(), m_lines.end(), [&](const QByteArray &l) { return l.startsWith(what); }));
    }

private:
    bool run(const QString &name, const QStringList &arguments)
    {
        m_process.start(QDir(QCoreApplication::applicationDirPath()).filePath(name), arguments);
        if (!m_process.waitForStarted(30000))
            return false;
        while (m_lines.isEmpty() && m_process.waitForReadyRead(30000))
            read();
        if (m_lines.isEmpty() || !m_lines[0].startsWith("port "))
            return false;
        m_port = m_lines[0].mid(5).toUShort();
        // Read as it comes, so its pipe never fills.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { read(); });
        return m_port != 0;
    }
    void read()
    {
        m_partial += m_process.readAllStandardOutput();
        for (qsizetype nl; (nl = m_partial.indexOf('\n')) >= 0; m_partial.remove(0, nl + 1))
            m_lines << m_partial.left(nl);
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_scheme = QStringLiteral("http");
    QByteArray m_partial;
    QList<QByteArray> m_lines;
    quint16 m_port = 0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QByteArray rowsAnswer(int n)
{
    QByteArray text = "[";
    for (int i = 0; i < n; ++i) {
        if (i)
            text += ',';
        text += R"({"id":"c)" + QByteArray::number(i) + R"(","owner_id":"user-1","nome":"Cliente )" + QByteArray::number(i)
            + R"( Lda","nif":"50000000)" + QByteArray::number(i % 10) + R"("})";
    }
    return text + ']';
}

// The peak resident memory while `step` runs and how far it rose above the size before, in KiB.
struct Peak {
    qint64 kb = 0;
    qint64 grownKb = 0;
};
template<typename Step>
Peak peakOf(Step step)
{
    const qint64 before = test::resetPeakResident() ? test::residentKb() : test::peakResidentKb();
    step();
    const qint64 peak = test::peakResidentKb();
    return {peak, peak - before};
}


// This thread's processor time so far, in milliseconds.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// `n` calls of `url` at once, trusting the tests' certificate (or, with `system`, the system's
// authorities alone, so that the peer is refused): how many were answered, how long they took,
// and with `watch`, this thread's longest stall meanwhile (a 1 ms timer's longest gap).
struct Burst {
    int answered = 0;
    double ms = 0;
    double stallMs = 0;
};
Burst callAtOnce(const QString &url, int n, bool watch, bool system = false)
{
    QNetworkRequest request{QUrl(url)};
    if (!system) {
        QSslConfiguration config = request.sslConfiguration();
        config.setCaCertificates({test::testCertificate()});
        request.setSslConfiguration(config);
    }
    Burst b;
    QObject owner;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceBeat;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, &owner, [&] {
        b.stallMs = std::max(b.stallMs, double(sinceBeat.nsecsElapsed()) / 1e6);
        sinceBeat.restart();
    });
    clock.start();
    sinceBeat.start();
    if (watch)
        beat.start(1);
    int ended = 0;
    for (int i = 0; i < n; ++i) {
        BoundedReply *r = BoundedReply::get(request, {1 << 20, 120000}, &owner);
        QObject::connect(r, &BoundedReply::finished, &owner, [&, r] {
            b.answered += !r->failed() && r->takeBody() == R"({"ok":true})";
            if (++ended == n)
                loop.quit();
        });
    }
    loop.exec();
    b.ms = double(clock.nsecsElapsed()) / 1e6;
    if (watch)
        b.stallMs = std::max(b.stallMs, double(sinceBeat.nsecsElapsed()) / 1e6);
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const QByteArray session = R"({"access_token":"access-1","token_type":"bearer","expires_in":3600,)"
                               R"("refresh_token":"refresh-1","user":{"id":"user-1","email":"ana@example.pt"}})";
    const QByteArray select = rowsAnswer(rows);
    Peer auth, data, quotes;
    if (!auth.start(session) || !data.start(select) || !quotes.start(R"({"symbol":"BTCUSDT","price":"64000.5"})")) {
        std::fprintf(stderr, "the peers did not start (is folvarin_bench_peer built beside this program?)\n");
        return 1;
    }
    const qint64 cpuStart = test::processorMs();

    RestBackend::Options ao;
    ao.baseUrl = auth.baseUrl();
    ao.anonKey = QStringLiteral("anon-key");
    RestBackend signIn(ao, nullptr);
    std::vector<double> signIns;
    double firstSignIn = 0;
    const Peak signInKb = peakOf([&] {
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer t;
            t.start();
            const auto r = bench::await<Result<Session>>([&](QObject *c, SessionCallback done) {
                signIn.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, std::move(done));
            });
            if (!r || !r->ok()) {
                std::fprintf(stderr, "sign-in failed: %s\n", r ? qPrintable(r->error->message) : "no answer");
                std::exit(1);
            }
            (i == 0 ? firstSignIn : signIns.emplace_back()) = double(t.nsecsElapsed()) / 1e6;
        }
    });

    RestBackend::Options dopt;
    dopt.baseUrl = data.baseUrl();
    dopt.anonKey = QStringLiteral("anon-key");
    RestBackend reader(dopt, nullptr);
    std::vector<double> selects;
    const Peak selectKb = peakOf([&] {
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            const auto r = bench::await<Result<Json>>([&](QObject *c, JsonCallback done) {
                reader.select(TableQuery(QStringLiteral("clientes")), c, std::move(done));
            });
            if (!r || !r->ok() || int(r->value.size()) != rows) {
                std::fprintf(stderr, "select failed: %s\n", r && !r->ok() ? qPrintable(r->error->message) : "no rows");
                std::exit(1);
            }
            selects.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    });

    HttpQuoteService::Options qo;
    qo.binanceBaseUrl = quotes.baseUrl();
    HttpQuoteService service(qo);
    int priced = 0;
    double quotesMs = 0;
    const Peak quotesKb = peakOf([&] {
        QElapsedTimer t;
        t.start();
        QObject ctx;
        QEventLoop loop;
        int answered = 0;
        for (int i = 0; i < 100; ++i) {
            service.fetchTickerPrice(QStringLiteral("BTCUSDT"), &ctx, [&](std::optional<double> price) {
                priced += price == 64000.5;
                if (++answered == 100)
                    loop.quit();
            });
        }
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        quotesMs = double(t.nsecsElapsed()) / 1e6;
    });
    if (priced != 100) {
        std::fprintf(stderr, "%d of 100 quotes priced\n", priced);
        return 1;
    }

    const qint64 cpuHttp = test::processorMs() - cpuStart;

    // The head's ceiling reached by one endless line and by endless short lines.
    const auto refusal = [&](const QString &kind) -> std::optional<double> {
        Peer flood;
        if (!flood.start(session, kind, 1000))
            return std::nullopt;
        RestBackend::Options fo;
        fo.baseUrl = flood.baseUrl();
        fo.anonKey = QStringLiteral("anon-key");
        RestBackend flooded(fo, nullptr);
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            const auto r = bench::await<Result<Session>>([&](QObject *c, SessionCallback done) {
                flooded.signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("x"), c, std::move(done));
            });
            if (!r || r->ok() || !r->error->message.startsWith(QLatin1String("The answer's headers are larger than"))) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(kind), r && !r->ok() ? qPrintable(r->error->message) : "not refused");
                return std::nullopt;
            }
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        return median(times);
    };
    const std::optional<double> longLine = refusal(QStringLiteral("header"));
    const std::optional<double> shortLines = refusal(QStringLiteral("headers"));
    if (!longLine || !shortLines)
        return 1;

    // TLS: each call on a new connection (the server closes each one), one after the other.
    Peer closing;
    if (!closing.startTls(QStringLiteral("http/1.1"))) {
        std::fprintf(stderr, "the https peer did not start (is folvarin_tls_peer beside this program?)\n");
        return 1;
    }
    std::vector<double> connectionCpu;
    double firstConnectionCpu = 0;
    for (int i = 0; i < 21; ++i) {
        const double before = threadCpuMs();
        if (callAtOnce(closing.baseUrl(), 1, false).answered != 1) {
            std::fprintf(stderr, "an https call failed\n");
            return 1;
        }
        (i == 0 ? firstConnectionCpu : connectionCpu.emplace_back()) = threadCpuMs() - before;
    }
    // The same against the system's authorities, the peer refused at the end of its handshake.
    std::vector<double> systemCpu;
    double firstSystemCpu = 0;
    for (int i = 0; i < 21; ++i) {
        const double before = threadCpuMs();
        callAtOnce(closing.baseUrl(), 1, false, true);
        (i == 0 ? firstSystemCpu : systemCpu.emplace_back()) = threadCpuMs() - before;
    }
    Peer resuming;
    if (!resuming.startTls(QStringLiteral("http/1.1")))
        return 1;
    const qint64 cpuTen = test::processorMs();
    std::vector<double> tenMs;
    for (int i = 0; i < 10; ++i)
        tenMs.push_back(callAtOnce(resuming.baseUrl(), 1, false).ms);
    const qint64 tenCpuMs = test::processorMs() - cpuTen;
    double tenTotal = 0;
    for (const double ms : tenMs)
        tenTotal += ms;

    // 200 calls at once: plain http, https on a connection each, and HTTP/2.
    Peer plain, h1, h2;
    if (!plain.start(R"({"ok":true})") || !h1.startTls(QStringLiteral("http/1.1")) || !h2.startTls(QStringLiteral("h2")))
        return 1;
    struct Row {
        const char *name;
        Peer *peer;
        Burst burst;
        Peak peak;
        int connections = -1;
    };
    Row rows200[] = {{"200 calls at once, http", &plain, {}, {}},
                     {"200 calls at once, https", &h1, {}, {}},
                     {"200 calls at once, HTTP/2", &h2, {}, {}},
                     {"200 refused, system's CAs", &h1, {}, {}}};
    for (Row &row : rows200) {
        const bool system = &row == &rows200[3];
        const int before = row.peer->count("connection");
        row.peak = peakOf([&] { row.burst = callAtOnce(row.peer->baseUrl(), 200, true, system); });
        if (row.peer != &plain)
            row.connections = row.peer->count("connection") - before;
    }

    std::printf("%-26s %9.2f ms (first %.2f ms), peak %lld KiB (+%lld)\n", "sign-in, median of 20", median(signIns),
                firstSignIn, signInKb.kb, signInKb.grownKb);
    std::printf("%-26s %9.2f ms (%.1f MB answer), peak %lld KiB (+%lld)\n", "select, median of 5", median(selects),
                double(select.size()) / 1e6, selectKb.kb, selectKb.grownKb);
    std::printf("%-26s %9.2f ms, peak %lld KiB (+%lld)\n", "100 quote calls", quotesMs, quotesKb.kb, quotesKb.grownKb);
    std::printf("%-26s %9lld ms\n", "processor time, all steps", cpuHttp);
    std::printf("%-26s %9.2f ms (median of 5)\n", "refused: endless header", *longLine);
    std::printf("%-26s %9.2f ms (median of 5)\n", "refused: endless lines", *shortLines);
    std::printf("%-26s %9.2f ms (first %.2f ms), processor time of this thread, median of 20\n",
                "a new TLS connection", median(connectionCpu), firstConnectionCpu);
    std::printf("%-26s %9.2f ms (first %.2f ms), the same with the system's authorities (the peer refused)\n",
                "a new TLS connection", median(systemCpu), firstSystemCpu);
    std::printf("%-26s %9.2f ms a call, processor time %lld ms, %d of 10 TLS sessions resumed\n",
                "10 https calls, closing", tenTotal / 10, tenCpuMs, resuming.count("connection resumed"));
    for (Row &row : rows200) {
        std::printf("%-26s %9.2f ms, longest stall %.1f ms, %d answered, %d connections, peak %lld KiB (+%lld)\n",
                    row.name, row.burst.ms, row.burst.stallMs, row.burst.answered,
                    row.connections, row.peak.kb, row.peak.grownKb);
    }
    return 0;
}
