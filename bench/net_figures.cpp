// The outside calls over loopback, against the tests' HTTP peer (folvarin_bench_peer, built beside
// this program) in processes of their own:
//
//   folvarin_net_bench [rows]
//
// prints the time of a hosted sign-in (the first, then the median of 20 more), of a select whose
// answer holds `rows` client rows (default 100 000, about 8 MB; the median of 5), and of 100 quote
// calls asked at once (the service sends them one after the other), with the peak resident memory
// of each step (and how far it rose in it) and the processor time of all of them; then how soon a
// sign-in is refused whose answer's head never ends, as one endless line and as endless short
// lines (the median of 5 each).
#include "await_answer.h"
#include "memory_probe.h"

#include "platform/backend/rest_backend.h"
#include "platform/quotes/http_quote_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace folvarin;

namespace {

// One peer answering `answer` to every request, on a port of its own.
class Peer
{
public:
    // `kind` and `floods` as the peer takes them: its first `floods` requests get that flood.
    bool start(const QByteArray &answer, const QString &kind = QStringLiteral("chunked"), int floods = 0)
    {
        QFile file(m_dir.filePath(QStringLiteral("answer.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size() || !file.flush())
            return false;
        file.close();
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("folvarin_bench_peer"));
        m_process.start(program, {file.fileName(), kind, QString::number(floods)});
        if (!m_process.waitForStarted(30000))
            return false;
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(30000))
            out += m_process.readAllStandardOutput();
        if (!out.startsWith("port "))
            return false;
        m_port = out.mid(5, out.indexOf('\n') - 5).toUShort();
        // What it says of each request is read and dropped, so its pipe never fills.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_process.readAllStandardOutput(); });
        return m_port != 0;
    }
    ~Peer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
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

    std::printf("%-26s %9.2f ms (first %.2f ms), peak %lld KiB (+%lld)\n", "sign-in, median of 20", median(signIns),
                firstSignIn, signInKb.kb, signInKb.grownKb);
    std::printf("%-26s %9.2f ms (%.1f MB answer), peak %lld KiB (+%lld)\n", "select, median of 5", median(selects),
                double(select.size()) / 1e6, selectKb.kb, selectKb.grownKb);
    std::printf("%-26s %9.2f ms, peak %lld KiB (+%lld)\n", "100 quote calls", quotesMs, quotesKb.kb, quotesKb.grownKb);
    std::printf("%-26s %9lld ms\n", "processor time, all steps", test::processorMs() - cpuStart);
    std::printf("%-26s %9.2f ms (median of 5)\n", "refused: endless header", *longLine);
    std::printf("%-26s %9.2f ms (median of 5)\n", "refused: endless lines", *shortLines);
    return 0;
}
