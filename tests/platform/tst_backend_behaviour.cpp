// One behaviour suite for both backends: the embedded store, and the REST client talking to the
// hosted protocol (emulated over a local HTTP server).
#include "backend_rest_emulator.h"
#include "fake_secret_store.h"

#include "platform/backend/embedded_backend.h"
#include "platform/backend/rest_backend.h"
#include "test_main.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace tst_backend_behaviour {

using namespace folvarin;
using folvarin::test::BackendRestEmulator;
using folvarin::test::FakeSecretStore;

namespace {

// Password rounds given to both kinds of backend. Sign-up and sign-in pay this cost in nearly
// every test, so a higher number slows the whole suite.
constexpr int kIterations = 1000;

// Runs one asynchronous call and waits for its callback.
template<typename R, typename F>
std::optional<R> await(F start, int timeoutMs = folvarin::test::kWorkWaitMs)
{
    // Declared before the context, so the context is destroyed first. The callback writes to this
    // variable by reference; once the function has given up waiting, the backend must drop the
    // reply because its context is gone, which replyDroppedWhenContextGone checks.
    std::optional<R> out;
    QObject context;
    start(&context, [&out](R r) { out = std::move(r); });
    // The wait is bounded, so a backend that does not answer gives an empty optional instead of
    // hanging the run.
    QDeadlineTimer deadline(timeoutMs);
    // qWait runs the event loop between looks at the result. A plain sleep would stop the replies
    // from being delivered on this thread.
    while (!out && !deadline.hasExpired())
        QTest::qWait(2);
    return out;
}

// Holds the storage that outlives single backend objects: a temporary folder, a secret store and,
// for rest, the emulated server. Tests make one or more backends on it, and a second one stands
// for a restarted program or another computer. The backends receive a plain pointer to the secret
// store, so the fixture must be declared before them.
class Fixture
{
public:
    // The word rest starts the emulator, and any other kind means the embedded store. A failure is
    // kept for ok() because a constructor cannot end the test.
    explicit Fixture(const QString &kind) : m_kind(kind)
    {
        if (m_kind == QLatin1String("rest")) {
            m_emulator = std::make_unique<BackendRestEmulator>(m_dir.filePath(QStringLiteral("server")), kIterations);
            m_ok = m_emulator->start();
        } else {
            m_ok = m_dir.isValid();
        }
    }

    // Tested first in each test, since make() relies on a running server or a usable folder.
    bool ok() const { return m_ok; }
    // Lets tests look at the stored refresh token, or damage it, without going through the
    // backend.
    FakeSecretStore &secrets() { return m_secrets; }

    // A new backend object on the same store (or server) and the same secret store.
    std::unique_ptr<Backend> make() { return make(&m_secrets); }
    // The same with a secret store of its own: another computer of the same user.
    std::unique_ptr<Backend> make(FakeSecretStore *secrets)
    {
        // The presence of the emulator decides, so every backend from one fixture is of the same
        // kind. REST clients share the server's store, and embedded ones share the folder named
        // local.
        if (m_emulator) {
            RestBackend::Options o = m_emulator->clientOptions();
            return std::make_unique<RestBackend>(o, secrets);
        }
        EmbeddedBackend::Options o;
        o.dataDir = m_dir.filePath(QStringLiteral("local"));
        o.passwordIterations = kIterations;
        // The embedded backend has no server to configure, so the recipient of contact mail is set
        // here.
        o.contactRecipient = QStringLiteral("support@example.test");
        auto backend = std::make_unique<EmbeddedBackend>(o, secrets);
        // Its store open (the first one making the database) before the next backend opens the same
        // folder: two connections making one fresh database at once can refuse each other's first
        // call with "database is locked", more often the busier the machine.
        (void)backend->openError();
        // Ownership goes to the test. Destroying the backend ends that object but leaves the
        // stored data for the next make().
        return backend;
    }

    // Outgoing mail is written as files by both kinds. Only the folder differs, the server's own
    // or one below the embedded store.
    QString outbox() const
    {
        return m_emulator ? m_emulator->store().outboxPath() : QDir(m_dir.filePath(QStringLiteral("local"))).filePath(QStringLiteral("outbox"));
    }

    QStringList mails(const QString &kind) const
    {
        // Kind signup matches names of the form *-signup-*.eml, so the count covers one sort of
        // mail even when others lie in the same folder. Sorting by name keeps the list stable.
        return QDir(outbox()).entryList({QStringLiteral("*-") + kind + QStringLiteral("-*.eml")}, QDir::Files, QDir::Name);
    }

    QString readMail(const QString &name) const
    {
        // Opened without text translation, so line ends arrive as written. The contact test
        // compares exact \r\n sequences. A file that cannot be opened gives an empty string, on
        // which the later content checks fail.
        QFile f(QDir(outbox()).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll());
    }

private:
    QString m_kind;
    // Declared before the emulator and so destroyed after it: the server is gone before its folder
    // is deleted.
    QTemporaryDir m_dir;
    FakeSecretStore m_secrets;
    std::unique_ptr<BackendRestEmulator> m_emulator;
    bool m_ok = false;
};

// The helpers from here to signOut turn asynchronous calls into plain ones. Each starts the call
// through await and returns its result.
Result<Session> signUp(Backend &b, const QString &email, const QString &password)
{
    auto r = await<Result<Session>>([&](QObject *c, auto cb) {
        // full_name is read back from the session's metadata by the sign-up test. The address is
        // the target for the confirmation link.
        b.signUp(email, password, Json{{"full_name", "Ana"}, {"app", "folvarin"}}, QStringLiteral("https://confirm.example/ok"), c, cb);
    });
    // A time-out becomes a failed result with status 0, so tests can ask ok() without first
    // testing for an empty optional, and the message tells silence from a refusal.
    return r ? *r : Result<Session>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

// Sends the address and password as given, because the tests check how the backend itself treats
// capitals and spaces.
Result<Session> signIn(Backend &b, const QString &email, const QString &password)
{
    auto r = await<Result<Session>>([&](QObject *c, auto cb) { b.signInWithPassword(email, password, c, cb); });
    return r ? *r : Result<Session>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

Result<Json> select(Backend &b, const TableQuery &q)
{
    auto r = await<Result<Json>>([&](QObject *c, auto cb) { b.select(q, c, cb); });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

// The suite reads what the writes stored: they ask for the rows back.
Result<Json> insert(Backend &b, const QString &t, const Json &rows)
{
    auto r = await<Result<Json>>([&](QObject *c, auto cb) { b.insertReturning(t, rows, c, cb); });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

// onConflict lists the columns that decide whether a row already exists; an empty string leaves
// that to the primary key.
Result<Json> upsert(Backend &b, const QString &t, const Json &rows, const QString &onConflict)
{
    auto r = await<Result<Json>>([&](QObject *c, auto cb) { b.upsertReturning(t, rows, onConflict, c, cb); });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

Result<Json> update(Backend &b, const QString &t, const Json &values, const std::vector<Filter> &f)
{
    auto r = await<Result<Json>>([&](QObject *c, auto cb) { b.updateReturning(t, values, f, c, cb); });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

// The filters go through as they are, also when the list is empty, so that tests can see such a
// call refused.
Result<Json> remove(Backend &b, const QString &t, const std::vector<Filter> &f)
{
    auto r = await<Result<Json>>([&](QObject *c, auto cb) { b.removeReturning(t, f, c, cb); });
    return r ? *r : Result<Json>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

Result<Unit> signOut(Backend &b)
{
    auto r = await<Result<Unit>>([&](QObject *c, auto cb) { b.signOut(c, cb); });
    return r ? *r : Result<Unit>::failure(BackendError{QStringLiteral("no answer"), 0, {}});
}

// Takes the value as JSON, so its type travels with it: eq("ano", 2024) compares a number and
// eq("id", "k1") a text.
Filter eq(const char *col, Json v) { return Filter{Filter::Op::Eq, QString::fromLatin1(col), std::move(v)}; }

// A complete client row apart from lang, created_at and updated_at, which are left to the store.
// It has a JSON array and several nulls, so both survive a round trip in the tests that read them
// back.
Json clienteRow(const QString &id, const QString &owner, const QString &nome)
{
    return {{"id", toStd(id)}, {"owner_id", toStd(owner)}, {"nome", toStd(nome)}, {"nif", nullptr},
            {"responsavel", "Rui"}, {"email", nullptr}, {"telemovel", nullptr}, {"tipo_cliente", "consultoria"},
            {"idioma_preferido", "pt"}, {"anos", Json::array({2025, 2026})}};
}

// Gives an empty text for a result without an error, so it can stand in a check's message whatever
// the outcome.
QString errorText(const std::optional<BackendError> &e) { return e ? e->message : QString(); }

} // namespace

// Every test has a twin ending in _data that calls impls(), so Qt Test runs it once for each
// backend kind. Expectations are written once, and a difference between the embedded store and the
// REST client shows up as one failing row.
class TestBackendBehaviour : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The signal spies keep the event as a QVariant, and registering the type lets it be
        // stored and read back with value().
        qRegisterMetaType<folvarin::AuthEvent>();
    }

    void signUpOpensNoSessionAndWritesMail_data() { impls(); }
    void signUpOpensNoSessionAndWritesMail()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        QSignalSpy events(b.get(), &Backend::authStateChanged);

        auto r = signUp(*b, QStringLiteral("  Ana@Example.PT "), QStringLiteral("segredo1"));
        QVERIFY2(r.ok(), qPrintable(errorText(r.error)));
        QVERIFY(!r.value.userId.isEmpty());
        QCOMPARE(r.value.email, QStringLiteral("ana@example.pt"));
        // A successful sign-up names the user but carries no token. The user still has to sign in.
        QVERIFY(r.value.accessToken.isEmpty());
        QCOMPARE(r.value.userMetadata.value("full_name", ""), std::string("Ana"));
        QVERIFY(!b->currentSession());
        QCOMPARE(fx.mails(QStringLiteral("signup")).size(), 1);
        QVERIFY(fx.readMail(fx.mails(QStringLiteral("signup")).first()).contains(QStringLiteral("To: ana@example.pt")));

        auto resent = await<Result<Unit>>([&](QObject *c, auto cb) {
            b->resendSignUpConfirmation(QStringLiteral("ana@example.pt"), QStringLiteral("https://confirm.example/ok"), c, cb);
        });
        QVERIFY(resent && resent->ok());
        // The account was confirmed as it was made: one sign-up, one mail.
        QCOMPARE(fx.mails(QStringLiteral("signup")).size(), 1);

        // Comes after the first sign-up used another spelling of the address, so the duplicate is
        // found on the cleaned form. The new password makes no difference.
        auto again = signUp(*b, QStringLiteral("ana@example.pt"), QStringLiteral("outro123"));
        QVERIFY(!again.ok());
        QCOMPARE(again.error->message, QStringLiteral("User already registered"));
        // Three characters are below the minimum of six. The address is a new one, so the password
        // alone is the cause.
        auto weak = signUp(*b, QStringLiteral("rui@example.pt"), QStringLiteral("123"));
        QVERIFY(!weak.ok());
        QCOMPARE(weak.error->message, QStringLiteral("Password should be at least 6 characters."));
        auto bad = signUp(*b, QStringLiteral("sem-arroba"), QStringLiteral("segredo1"));
        QVERIFY(!bad.ok());
        QVERIFY(bad.error->message.contains(QStringLiteral("invalid format")));

        // Leaves time for late signals. The backend may report its own start, but no sign-in; an
        // empty list passes too.
        QTest::qWait(20);
        for (const auto &e : events)
            QVERIFY(e.at(0).value<AuthEvent>() == AuthEvent::InitialSession);
    }

    void signInWrongThenRight_data() { impls(); }
    void signInWrongThenRight()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        QVERIFY(signUp(*b, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        QSignalSpy events(b.get(), &Backend::authStateChanged);

        // The spy was attached after the sign-up, so it records only what the sign-ins below
        // cause, and possibly the backend's own start.
        auto wrong = signIn(*b, QStringLiteral("ana@example.pt"), QStringLiteral("errado99"));
        QVERIFY(!wrong.ok());
        QCOMPARE(wrong.error->message, QStringLiteral("Invalid login credentials"));
        QCOMPARE(wrong.error->status, 400);
        QVERIFY(!b->currentSession());
        // An unknown address gives the same text as a wrong password, so the answer does not tell
        // whether an account exists.
        auto unknown = signIn(*b, QStringLiteral("ninguem@example.pt"), QStringLiteral("segredo1"));
        QVERIFY(!unknown.ok());
        QCOMPARE(unknown.error->message, QStringLiteral("Invalid login credentials"));
        // Spaces belong to the password.
        QVERIFY(!signIn(*b, QStringLiteral("ana@example.pt"), QStringLiteral(" segredo1")).ok());

        // Capitals in the address are ignored, whereas the password above was refused for a single
        // leading space.
        auto right = signIn(*b, QStringLiteral("Ana@example.pt"), QStringLiteral("segredo1"));
        QVERIFY2(right.ok(), qPrintable(errorText(right.error)));
        QVERIFY(b->currentSession());
        QCOMPARE(b->currentSession()->userId, right.value.userId);
        QCOMPARE(b->currentSession()->email, QStringLiteral("ana@example.pt"));
        QVERIFY(!b->currentSession()->accessToken.isEmpty());
        // Expiry is an absolute time in seconds since the epoch, not a duration.
        QVERIFY(b->currentSession()->expiresAt > QDateTime::currentSecsSinceEpoch());
        QTRY_VERIFY(!events.isEmpty());
        bool signedIn = false;
        // Other events, such as the one for the start, may lie in the list as well, so every entry
        // is looked at and the position is left open.
        for (const auto &e : events)
            signedIn = signedIn || e.at(0).value<AuthEvent>() == AuthEvent::SignedIn;
        QVERIFY(signedIn);
        QCOMPARE(fx.secrets().values.size(), 1);
        // The secret store holds the refresh token, the part a later start needs, and nothing
        // beside it. The access token stays in the session object.
        QCOMPARE(fx.secrets().values.begin().value(), b->currentSession()->refreshToken);
    }

    void sessionRestoredByNewObject_data() { impls(); }
    void sessionRestoredByNewObject()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        QString userId;
        {
            // Lives in its own block so that it is destroyed before the next one is made, as if
            // the program had been closed. Only the folder or server and the secret store carry
            // over.
            auto b = fx.make();
            QVERIFY(signUp(*b, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
            auto s = signIn(*b, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"));
            QVERIFY(s.ok());
            userId = s.value.userId;
            QVERIFY(insert(*b, QStringLiteral("clientes"), clienteRow(QStringLiteral("c1"), userId, QStringLiteral("Alfa"))).ok());
        }
        auto b2 = fx.make();
        QSignalSpy events(b2.get(), &Backend::authStateChanged);
        // The restore finishes through the event loop after construction, so the spy attached on
        // the line before still catches its first event.
        QTRY_VERIFY(!events.isEmpty());
        // A restored session is announced as the initial state and not as a new sign-in, and by
        // then the restore is over.
        QVERIFY(events.first().at(0).value<AuthEvent>() == AuthEvent::InitialSession);
        QVERIFY(!b2->isRestoringSession());
        QVERIFY(b2->currentSession());
        QCOMPARE(b2->currentSession()->userId, userId);
        // Reading rows shows that the restored session is accepted by the store, not just present
        // in memory.
        auto rows = select(*b2, TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("owner_id"), toStd(userId)));
        QVERIFY2(rows.ok(), qPrintable(errorText(rows.error)));
        QCOMPARE(rows.value.size(), size_t(1));

        // A refused stored token starts signed out and is forgotten.
        fx.secrets().values.begin().value() = QStringLiteral("not-a-token");
        // Made after the stored token was overwritten, so its start has to try a value the store
        // does not know.
        auto b3 = fx.make();
        QSignalSpy events3(b3.get(), &Backend::authStateChanged);
        QTRY_VERIFY(!events3.isEmpty());
        QVERIFY(!b3->currentSession());
        // Awaited, because the removal may follow the event instead of preceding it.
        QTRY_VERIFY(fx.secrets().values.isEmpty());
    }

    void tableOperations_data() { impls(); }
    // Walks one user through insert, select, upsert, update and delete. Later steps rely on rows
    // made earlier, above all client 1700000000001 and the final count of three clients, so steps
    // cannot be moved or dropped freely.
    void tableOperations()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        const QString uid = signedInUser(*b, QStringLiteral("ana@example.pt"));
        QVERIFY(!uid.isEmpty());

        // Insert returns the stored rows, all columns in table order, JSON as JSON.
        auto ins = insert(*b, QStringLiteral("clientes"), clienteRow(QStringLiteral("1700000000001"), uid, QStringLiteral("Alfa")));
        QVERIFY2(ins.ok(), qPrintable(errorText(ins.error)));
        QCOMPARE(ins.value.size(), size_t(1));
        const Json &row = ins.value.front();
        // Collects the keys in the order the row yields them. The expected order is not
        // alphabetical, so the comparison also shows that rows keep their column order.
        std::vector<std::string> keys;
        for (auto it = row.begin(); it != row.end(); ++it)
            keys.push_back(it.key());
        // The last three columns were not sent by clienteRow. They must come back all the same,
        // because an insert answers with the whole stored row.
        const std::vector<std::string> expectedKeys = {"id", "owner_id", "nome", "nif", "responsavel", "email",
                                                       "telemovel", "tipo_cliente", "idioma_preferido", "anos",
                                                       "lang", "created_at", "updated_at"};
        QCOMPARE(keys, expectedKeys);
        QVERIFY(row["anos"].is_array());
        // An array stored in a column returns as an array of integers, not as a text holding JSON.
        QVERIFY(row["anos"][0].is_number_integer());
        QCOMPARE(row["anos"][0].get<int>(), 2025);
        QVERIFY(row["nif"].is_null());
        QVERIFY(row["created_at"].is_string());
        // Puts a few milliseconds between the rows, so Alfa has the earliest created_at and comes
        // first in the ordered select below.
        QTest::qWait(3);
        QVERIFY(insert(*b, QStringLiteral("clientes"),
                       Json::array({clienteRow(QStringLiteral("1700000000002"), uid, QStringLiteral("Beta")),
                                    clienteRow(QStringLiteral("1700000000003"), uid, QStringLiteral("Gama"))})).ok());

        // Select: filters, order, limit, named columns.
        auto all = select(*b, TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("owner_id"), toStd(uid))
                                  .order(QStringLiteral("created_at"), true));
        QVERIFY(all.ok());
        QCOMPARE(all.value.size(), size_t(3));
        QCOMPARE(all.value[0]["nome"].get<std::string>(), std::string("Alfa"));
        auto desc = select(*b, TableQuery(QStringLiteral("clientes")).order(QStringLiteral("nome"), false).limitTo(2));
        QVERIFY(desc.ok());
        // Three rows exist; descending by name they are Gama, Beta, Alfa, and the limit keeps the
        // first two. Sorting therefore has to come before cutting.
        QCOMPARE(desc.value.size(), size_t(2));
        QCOMPARE(desc.value[0]["nome"].get<std::string>(), std::string("Gama"));
        auto named = select(*b, TableQuery(QStringLiteral("clientes")).select(QStringLiteral("id, nome"))
                                    .eq(QStringLiteral("id"), "1700000000002"));
        QVERIFY(named.ok());
        QCOMPARE(named.value.size(), size_t(1));
        // The column list has a space after its comma, yet exactly the two named columns come
        // back.
        QCOMPARE(named.value[0].size(), size_t(2));
        QCOMPARE(named.value[0]["nome"].get<std::string>(), std::string("Beta"));

        // Per-year rows: integers stay integers, reals stay reals, gte filters.
        for (int ano : {2024, 2025, 2026}) {
            // The key includes the year, so the loop makes three rows and not one row replaced
            // twice.
            auto up = upsert(*b, QStringLiteral("pessoal_por_ano"),
                             Json{{"owner_id", toStd(uid)}, {"cliente_id", "1700000000001"}, {"ano", ano},
                                  {"data", Json::array({Json{{"nome", "Rui"}, {"salarioBase", 1000}, {"taxa", 23.75},
                                                             {"whole", 400000.0}}})},
                                  {"updated_at", "2026-01-02T10:00:00.000"}},
                             QStringLiteral("owner_id,cliente_id,ano"));
            QVERIFY2(up.ok(), qPrintable(errorText(up.error)));
        }
        auto recent = select(*b, TableQuery(QStringLiteral("pessoal_por_ano")).eq(QStringLiteral("cliente_id"), "1700000000001")
                                     .gte(QStringLiteral("ano"), 2025).order(QStringLiteral("ano")));
        QVERIFY(recent.ok());
        // Of 2024, 2025 and 2026 the lower bound keeps two, including 2025 itself, and the order
        // puts it first.
        QCOMPARE(recent.value.size(), size_t(2));
        QVERIFY(recent.value[0]["ano"].is_number_integer());
        QCOMPARE(recent.value[0]["ano"].get<int>(), 2025);
        const Json &emp = recent.value[0]["data"][0];
        // Number kinds must survive storage: 1000 was written as an integer, 23.75 as a real.
        // 400000.0 is the delicate case, since a store that drops the empty fraction would hand it
        // back as an integer.
        QVERIFY(emp["salarioBase"].is_number_integer());
        QVERIFY(emp["taxa"].is_number_float());
        QVERIFY(emp["whole"].is_number_float());
        QCOMPARE(emp["taxa"].get<double>(), 23.75);

        // Update and delete answer with the rows they touched.
        auto upd = update(*b, QStringLiteral("clientes"), Json{{"nome", "Alfa Lda"}},
                          {eq("id", "1700000000001"), eq("owner_id", toStd(uid))});
        QVERIFY(upd.ok());
        QCOMPARE(upd.value.size(), size_t(1));
        QCOMPARE(upd.value[0]["nome"].get<std::string>(), std::string("Alfa Lda"));
        // An update changes the named column only, but answers with the full row.
        QCOMPARE(upd.value[0]["responsavel"].get<std::string>(), std::string("Rui"));
        auto del = remove(*b, QStringLiteral("pessoal_por_ano"),
                          {eq("owner_id", toStd(uid)), eq("cliente_id", "1700000000001"), eq("ano", 2024)});
        QVERIFY(del.ok());
        // The filters name owner, client and year, so exactly the 2024 row goes and two remain.
        QCOMPARE(del.value.size(), size_t(1));
        auto left = select(*b, TableQuery(QStringLiteral("pessoal_por_ano")));
        QCOMPARE(left.value.size(), size_t(2));

        // Profiles exist per user and are addressed by id.
        auto prof = update(*b, QStringLiteral("profiles"), Json{{"last_login_at", "2026-12-15T10:00:00.000Z"}},
                           {eq("id", toStd(uid))});
        // No profile was inserted here, so the row touched must have come with the account.
        QVERIFY(prof.ok());
        QCOMPARE(prof.value.size(), size_t(1));
        QCOMPARE(prof.value[0]["last_login_at"].get<std::string>(), std::string("2026-12-15T10:00:00.000Z"));

        // A deletion request and an attachment row.
        auto req = insert(*b, QStringLiteral("folvarin_requests"),
                          Json{{"email", "ana@example.pt"}, {"user_id", toStd(uid)}, {"type", "account_delete"}, {"reason", nullptr}});
        QVERIFY2(req.ok(), qPrintable(errorText(req.error)));
        // The request was sent without an id, so the store assigns it, and as a number, unlike the
        // text ids of clients.
        QVERIFY(req.value[0]["id"].is_number_integer());
        auto anexo = insert(*b, QStringLiteral("cliente_anexos"),
                            Json{{"owner_id", toStd(uid)}, {"cliente_id", "1700000000001"}, {"ano", 2026}, {"title", "R"},
                                 {"mime", "application/pdf"}, {"bytes_base64", "JVBERg=="}, {"size", 5}, {"source", "eni_lda"},
                                 {"created_at", "2026-12-15T10:00:00"}});
        QVERIFY2(anexo.ok(), qPrintable(errorText(anexo.error)));
        // The time given by the caller is kept letter for letter, with no zone added.
        QCOMPARE(anexo.value[0]["created_at"].get<std::string>(), std::string("2026-12-15T10:00:00"));

        // Unknown tables and columns give the hosted service's texts.
        auto missing = select(*b, TableQuery(QStringLiteral("nao_existe")));
        QVERIFY(!missing.ok());
        QCOMPARE(missing.error->message, QStringLiteral("relation \"public.nao_existe\" does not exist"));
        // Both kinds answer with the same text and status, so code above the backend can treat an
        // unknown table alike whichever is in use.
        QCOMPARE(missing.error->status, 404);
        auto badCol = select(*b, TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("nope"), 1));
        QVERIFY(!badCol.ok());
        QVERIFY(badCol.error->message.contains(QStringLiteral("does not exist")));
        // Writes without filters are refused rather than touching every row.
        QVERIFY(!remove(*b, QStringLiteral("clientes"), {}).ok());
        // Counts again after the refused delete, so a delete that reported failure but still took
        // rows would be noticed.
        QCOMPARE(select(*b, TableQuery(QStringLiteral("clientes"))).value.size(), size_t(3));
    }

    void upsertConflictTarget_data() { impls(); }
    void upsertConflictTarget()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        const QString uid = signedInUser(*b, QStringLiteral("ana@example.pt"));
        // Same key every time with n as the only difference, so the stored number tells which
        // write won.
        auto rowFor = [&uid](int n) {
            return Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", 2026}, {"data", Json::array({n})},
                        {"updated_at", "2026-01-01T00:00:00"}};
        };
        QVERIFY(upsert(*b, QStringLiteral("pressupostos_por_ano"), rowFor(1), QStringLiteral("owner_id,cliente_id,ano")).ok());
        // The second list has spaces after the commas and must still name the same columns.
        auto second = upsert(*b, QStringLiteral("pressupostos_por_ano"), rowFor(2), QStringLiteral("owner_id, cliente_id, ano"));
        QVERIFY2(second.ok(), qPrintable(errorText(second.error)));
        auto rows = select(*b, TableQuery(QStringLiteral("pressupostos_por_ano")).eq(QStringLiteral("owner_id"), toStd(uid)));
        // One row holding 2 means the second upsert replaced the first instead of adding to it.
        QCOMPARE(rows.value.size(), size_t(1));
        QCOMPARE(rows.value[0]["data"][0].get<int>(), 2);

        // Without owner_id the columns match no unique key, so the call fails instead of falling
        // back to another key.
        auto wrong = upsert(*b, QStringLiteral("pressupostos_por_ano"), rowFor(3), QStringLiteral("cliente_id,ano"));
        QVERIFY(!wrong.ok());
        QVERIFY(wrong.error->message.contains(
            QStringLiteral("no unique or exclusion constraint matching the ON CONFLICT specification")));

        // No conflict columns: the primary key decides.
        auto eni = [&uid](double v) {
            return Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", 2026}, {"data", Json{{"faturacao", v}}},
                        {"updated_at", "2026-01-01T00:00:00"}};
        };
        QVERIFY(upsert(*b, QStringLiteral("eni_lda_por_ano"), eni(1.0), QString()).ok());
        // Both writes leave the conflict columns empty. The second succeeds only if the key of
        // owner, client and year is used by itself; the 2.5 read below confirms the replacement.
        QVERIFY(upsert(*b, QStringLiteral("eni_lda_por_ano"), eni(2.5), QString()).ok());
        auto eniRows = select(*b, TableQuery(QStringLiteral("eni_lda_por_ano")).select(QStringLiteral("data, updated_at"))
                                      .eq(QStringLiteral("cliente_id"), "c1").eq(QStringLiteral("ano"), 2026).atMostOne());
        QVERIFY(eniRows.ok());
        // With atMostOne the value is the row itself and not an array of one, hence the direct
        // access by column name.
        QVERIFY(eniRows.value.is_object());
        QCOMPARE(eniRows.value["data"]["faturacao"].get<double>(), 2.5);

        // clientes merges on id and keeps what the upsert does not name.
        QVERIFY(upsert(*b, QStringLiteral("clientes"), clienteRow(QStringLiteral("k1"), uid, QStringLiteral("Um")), QStringLiteral("id")).ok());
        // Sends only three columns. On a merge the others keep their stored values, so responsavel
        // is still Rui from the first write.
        auto merged = upsert(*b, QStringLiteral("clientes"), Json{{"id", "k1"}, {"owner_id", toStd(uid)}, {"nome", "Dois"}},
                             QStringLiteral("id"));
        QVERIFY(merged.ok());
        QCOMPARE(merged.value[0]["nome"].get<std::string>(), std::string("Dois"));
        QCOMPARE(merged.value[0]["responsavel"].get<std::string>(), std::string("Rui"));
    }

    void atMostOneRow_data() { impls(); }
    // Covers the three outcomes of atMostOne in turn: no row, one row and two. Each insert in
    // between moves the table to the next case.
    void atMostOneRow()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        const QString uid = signedInUser(*b, QStringLiteral("ana@example.pt"));
        auto none = select(*b, TableQuery(QStringLiteral("carteira_digital_por_ano")).select(QStringLiteral("data"))
                                   .eq(QStringLiteral("owner_id"), toStd(uid)).atMostOne());
        QVERIFY2(none.ok(), qPrintable(errorText(none.error)));
        // No row counts as success with a null value, so callers must test for null and not rely
        // on ok() alone.
        QVERIFY(none.value.is_null());

        QVERIFY(insert(*b, QStringLiteral("carteira_digital_por_ano"),
                       Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", 2026}, {"data", Json{{"cripto", Json::array()}}}}).ok());
        auto one = select(*b, TableQuery(QStringLiteral("carteira_digital_por_ano")).select(QStringLiteral("data")).atMostOne());
        QVERIFY(one.ok());
        QVERIFY(one.value.is_object());
        QVERIFY(one.value["data"]["cripto"].is_array());

        // A second year for the same client makes a second row, and the unfiltered query below now
        // matches both.
        QVERIFY(insert(*b, QStringLiteral("carteira_digital_por_ano"),
                       Json{{"owner_id", toStd(uid)}, {"cliente_id", "c1"}, {"ano", 2027}, {"data", Json::object()}}).ok());
        auto many = select(*b, TableQuery(QStringLiteral("carteira_digital_por_ano")).atMostOne());
        QVERIFY(!many.ok());
        QCOMPARE(many.error->message, QStringLiteral("JSON object requested, multiple (or no) rows returned"));
        // Several rows are an error and not a silent choice of the first. The code lets callers
        // recognise it without comparing the text.
        QCOMPARE(many.error->code, QStringLiteral("PGRST116"));
    }

    void ownershipRefusals_data() { impls(); }
    // Two users, a and b, share one store and one client id. A writes first, B then tries to read
    // and change those rows, and at the end A signs in again to see that every value is as it was
    // left. One backend object serves both, so each change of user goes through signOut.
    void ownershipRefusals()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        // Only creates B's account. No session opens, so the next line can sign A in on the same
        // object.
        QVERIFY(signUp(*b, QStringLiteral("b@example.pt"), QStringLiteral("segredoB")).ok());
        const QString a = signedInUser(*b, QStringLiteral("a@example.pt"));
        const QString sharedId = QStringLiteral("1734567890123"); // millisecond ids of two users can meet
        QVERIFY(insert(*b, QStringLiteral("clientes"), clienteRow(sharedId, a, QStringLiteral("Da Ana"))).ok());
        QVERIFY(upsert(*b, QStringLiteral("pessoal_por_ano"),
                       Json{{"owner_id", toStd(a)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026}, {"data", Json::array({1})}},
                       QStringLiteral("owner_id,cliente_id,ano")).ok());
        const QString wallet = QStringLiteral("carteira_digital_por_ano");
        QVERIFY(upsert(*b, wallet,
                       Json{{"owner_id", toStd(a)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026},
                            {"data", Json{{"cripto", Json::array()}, {"acoes", Json::array()}, {"valorAtualEur", 10.5}}}},
                       QStringLiteral("owner_id,cliente_id,ano")).ok());
        auto eniRow = [&sharedId](const QString &owner, double v) {
            return Json{{"owner_id", toStd(owner)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026},
                        {"data", Json{{"faturacao_anual", v}}}, {"updated_at", "2026-01-01T00:00:00"}};
        };
        auto anexoRow = [&sharedId](const QString &owner) {
            return Json{{"owner_id", toStd(owner)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026}, {"title", "R"},
                        {"mime", "application/pdf"}, {"bytes_base64", "JVBERg=="}, {"size", 5}, {"source", "eni_lda"},
                        {"created_at", "2026-01-01T00:00:00"}};
        };
        QVERIFY(upsert(*b, QStringLiteral("eni_lda_por_ano"), eniRow(a, 1.0), QStringLiteral("owner_id,cliente_id,ano")).ok());
        auto anexoA = insert(*b, QStringLiteral("cliente_anexos"), anexoRow(a));
        QVERIFY(anexoA.ok());
        // Kept so that B can later name A's attachment by its real id, which B could not learn by
        // reading.
        const Json anexoAId = anexoA.value[0]["id"];
        // From here on A is out, and the store judges each call by B's session.
        QVERIFY(signOut(*b).ok());

        auto sb = signIn(*b, QStringLiteral("b@example.pt"), QStringLiteral("segredoB"));
        QVERIFY(sb.ok());
        const QString bId = sb.value.userId;
        // Guards the rest of the test: with equal ids, every ownership check below would pass or
        // fail for the wrong reason.
        QVERIFY(bId != a);

        // Reads: nothing of A's, even when asked by A's id.
        QCOMPARE(select(*b, TableQuery(QStringLiteral("clientes"))).value.size(), size_t(0));
        QCOMPARE(select(*b, TableQuery(QStringLiteral("clientes")).eq(QStringLiteral("owner_id"), toStd(a))).value.size(), size_t(0));
        QCOMPARE(select(*b, TableQuery(QStringLiteral("pessoal_por_ano")).eq(QStringLiteral("cliente_id"), toStd(sharedId))).value.size(),
                 size_t(0));
        QCOMPARE(select(*b, TableQuery(QStringLiteral("profiles")).eq(QStringLiteral("id"), toStd(a))).value.size(), size_t(0));

        // Writes over A's rows change nothing or are refused.
        auto upd = update(*b, QStringLiteral("clientes"), Json{{"nome", "Roubado"}}, {eq("id", toStd(sharedId))});
        QVERIFY(upd.ok());
        // A's row is invisible to B, so the filter matches nothing and the update succeeds with no
        // rows. Callers have to look at the returned rows to learn that nothing changed.
        QCOMPARE(upd.value.size(), size_t(0));
        auto del = remove(*b, QStringLiteral("clientes"), {eq("id", toStd(sharedId))});
        QVERIFY(del.ok());
        QCOMPARE(del.value.size(), size_t(0));
        auto prof = update(*b, QStringLiteral("profiles"), Json{{"last_login_at", "x"}}, {eq("id", toStd(a))});
        QVERIFY(prof.ok());
        QCOMPARE(prof.value.size(), size_t(0));
        // The row names B as owner, but its id belongs to A's row. Merging on id would take that
        // row over, so the whole call is refused.
        auto steal = upsert(*b, QStringLiteral("clientes"), clienteRow(sharedId, bId, QStringLiteral("Do Bruno")), QStringLiteral("id"));
        QVERIFY(!steal.ok());
        QVERIFY(steal.error->message.contains(QStringLiteral("row-level security")));
        // The same clash without a merge. The id alone is the key of clientes, so the two users
        // cannot both have it there, unlike in the per-year tables.
        auto stealPlain = insert(*b, QStringLiteral("clientes"), clienteRow(sharedId, bId, QStringLiteral("Do Bruno")));
        QVERIFY(!stealPlain.ok());
        // Here the id is new and only the owner is wrong, which shows the check is on the written
        // owner and not just on existing rows.
        auto asOther = insert(*b, QStringLiteral("clientes"), clienteRow(QStringLiteral("novo"), a, QStringLiteral("Falso")));
        QVERIFY(!asOther.ok());
        QVERIFY(asOther.error->message.contains(QStringLiteral("row-level security")));
        auto upsertAsOther = upsert(*b, QStringLiteral("pessoal_por_ano"),
                                    Json{{"owner_id", toStd(a)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026}, {"data", Json::array()}},
                                    QStringLiteral("owner_id,cliente_id,ano"));
        QVERIFY(!upsertAsOther.ok());
        // The filter matches B's own profile, so this tests the new value: a row may not be moved
        // to another user's id.
        auto giveAway = update(*b, QStringLiteral("profiles"), Json{{"id", toStd(a)}}, {eq("id", toStd(bId))});
        QVERIFY(!giveAway.ok());
        // The wallet rows: A's is out of sight and out of reach, B's own lives beside it.
        QCOMPARE(select(*b, TableQuery(wallet).eq(QStringLiteral("cliente_id"), toStd(sharedId))).value.size(), size_t(0));
        // Hidden rows look just like absent ones: null, with no hint that A has a wallet.
        QVERIFY(select(*b, TableQuery(wallet).eq(QStringLiteral("owner_id"), toStd(a)).atMostOne()).value.is_null());
        QVERIFY(!upsert(*b, wallet,
                        Json{{"owner_id", toStd(a)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026}, {"data", Json::object()}},
                        QStringLiteral("owner_id,cliente_id,ano")).ok());
        auto walletUpd = update(*b, wallet, Json{{"data", Json::object()}}, {eq("cliente_id", toStd(sharedId))});
        QVERIFY(walletUpd.ok());
        QCOMPARE(walletUpd.value.size(), size_t(0));
        auto walletDel = remove(*b, wallet, {eq("owner_id", toStd(a))});
        QVERIFY(walletDel.ok());
        QCOMPARE(walletDel.value.size(), size_t(0));
        // Differs from A's wallet in owner_id only. Since the owner is part of the key, this adds
        // a row and leaves A's alone.
        QVERIFY(upsert(*b, wallet,
                       Json{{"owner_id", toStd(bId)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026},
                            {"data", Json{{"valorAtualEur", 99}}}},
                       QStringLiteral("owner_id,cliente_id,ano")).ok());
        // The comparison's row and the attachment register: nothing of A's is seen or taken.
        QCOMPARE(select(*b, TableQuery(QStringLiteral("eni_lda_por_ano")).eq(QStringLiteral("cliente_id"), toStd(sharedId))).value.size(),
                 size_t(0));
        QCOMPARE(select(*b, TableQuery(QStringLiteral("cliente_anexos"))).value.size(), size_t(0));
        QVERIFY(!upsert(*b, QStringLiteral("eni_lda_por_ano"), eniRow(a, 9.0), QStringLiteral("owner_id,cliente_id,ano")).ok());
        // An insert naming A as owner fails, while the delete by A's attachment id just below
        // succeeds with zero rows. Refusal applies to what is written, invisibility to what is
        // looked up.
        QVERIFY(!insert(*b, QStringLiteral("cliente_anexos"), anexoRow(a)).ok());
        auto anexoDel = remove(*b, QStringLiteral("cliente_anexos"), {eq("id", anexoAId)});
        QVERIFY(anexoDel.ok());
        QCOMPARE(anexoDel.value.size(), size_t(0));
        auto eniDel = remove(*b, QStringLiteral("eni_lda_por_ano"),
                             {eq("owner_id", toStd(a)), eq("cliente_id", toStd(sharedId)), eq("ano", 2026)});
        QVERIFY(eniDel.ok());
        QCOMPARE(eniDel.value.size(), size_t(0));
        // B's own row with 2.0 under the shared client id, so the final check can tell it from A's
        // 1.0.
        QVERIFY(upsert(*b, QStringLiteral("eni_lda_por_ano"), eniRow(bId, 2.0), QStringLiteral("owner_id,cliente_id,ano")).ok());
        // B's own rows under the same client id live beside A's.
        QVERIFY(upsert(*b, QStringLiteral("pessoal_por_ano"),
                       Json{{"owner_id", toStd(bId)}, {"cliente_id", toStd(sharedId)}, {"ano", 2026}, {"data", Json::array({2})}},
                       QStringLiteral("owner_id,cliente_id,ano")).ok());
        QVERIFY(signOut(*b).ok());

        // signedInUser created A with this password.
        QVERIFY(signIn(*b, QStringLiteral("a@example.pt"), QStringLiteral("segredo1")).ok());
        auto mine = select(*b, TableQuery(QStringLiteral("clientes")));
        QCOMPARE(mine.value.size(), size_t(1));
        // The values tell the writers apart: A left Da Ana, 1, 10.5 and 1.0, while B wrote or
        // tried Roubado, 2, 99, 2.0 and 9.0. Each table shows one row, so A does not see B's rows
        // either.
        QCOMPARE(mine.value[0]["nome"].get<std::string>(), std::string("Da Ana"));
        QCOMPARE(mine.value[0]["owner_id"].get<std::string>(), toStd(a));
        auto staff = select(*b, TableQuery(QStringLiteral("pessoal_por_ano")));
        QCOMPARE(staff.value.size(), size_t(1));
        QCOMPARE(staff.value[0]["data"][0].get<int>(), 1);
        auto wallets = select(*b, TableQuery(wallet));
        QCOMPARE(wallets.value.size(), size_t(1));
        QCOMPARE(wallets.value[0]["data"]["valorAtualEur"].get<double>(), 10.5);
        auto eniMine = select(*b, TableQuery(QStringLiteral("eni_lda_por_ano")));
        QCOMPARE(eniMine.value.size(), size_t(1));
        QCOMPARE(eniMine.value[0]["data"]["faturacao_anual"].get<double>(), 1.0);
        QCOMPARE(select(*b, TableQuery(QStringLiteral("cliente_anexos"))).value.size(), size_t(1));
    }

    void noSessionRefusesTables_data() { impls(); }
    // Without a sign-in, reading and writing must fail outright. An empty but successful result
    // would look like a user with no data.
    void noSessionRefusesTables()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        auto r = select(*b, TableQuery(QStringLiteral("clientes")));
        QVERIFY(!r.ok());
        QVERIFY(r.error->message.contains(QStringLiteral("JWT")));
        QVERIFY(!insert(*b, QStringLiteral("clientes"), clienteRow(QStringLiteral("x"), QStringLiteral("u"), QStringLiteral("n"))).ok());
        QVERIFY(!remove(*b, QStringLiteral("clientes"), {eq("id", "x")}).ok());
    }

    void contactFunction_data() { impls(); }
    // Calls the mail function with and without a session and inspects the file it writes.
    void contactFunction()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        // The address holds a line break followed by a header name, and the subject a letter
        // outside ASCII. These are the two parts that need treatment before they go into a mail
        // header.
        const Json body = {{"category", "Ajuda"}, {"company", "Alfa"}, {"nif", "123 456 789"}, {"name", "Ana"},
                           {"phone", ""}, {"locality", ""}, {"email", "contacto@alfa.pt\r\nBcc: x@y.z"},
                           {"subject", "Dúvida"}, {"message", "Olá,\najuda por favor."}, {"website", ""}};
        // Used twice with the same body, so the session is the only difference between the two
        // calls. 20000 is the time limit passed to the backend; await has its own.
        auto call = [&] {
            return await<Result<Json>>([&](QObject *c, auto cb) {
                b->invokeFunction(QStringLiteral("contact-email"), body,
                                  {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}, 20000, c, cb);
            });
        };
        auto refused = call();
        QVERIFY(refused);
        QVERIFY(!refused->ok());
        // A refused call must not leave a mail behind.
        QVERIFY(fx.mails(QStringLiteral("contact")).isEmpty());

        signedInUser(*b, QStringLiteral("ana@example.pt"));
        auto sent = call();
        QVERIFY(sent);
        QVERIFY2(sent->ok(), qPrintable(errorText(sent->error)));
        QVERIFY(sent->value.is_object());
        QCOMPARE(sent->value.value("ok", false), true);
        const QStringList mails = fx.mails(QStringLiteral("contact"));
        QCOMPARE(mails.size(), 1);
        const QString mail = fx.readMail(mails.first());
        // The sender is the signed-in account, whatever address the form gives. The form's address
        // goes into Reply-To.
        QVERIFY(mail.contains(QStringLiteral("From: ana@example.pt\r\n")));
        // The carriage return and the line feed each become a space, which accounts for the two
        // spaces before Bcc. The text stays on the Reply-To line and starts no header of its own.
        QVERIFY(mail.contains(QStringLiteral("Reply-To: contacto@alfa.pt  Bcc: x@y.z\r\n")));
        // Headers end at the first empty line, so the message body is left out of this check.
        const QString headers = mail.left(mail.indexOf(QStringLiteral("\r\n\r\n")));
        QVERIFY(!headers.contains(QStringLiteral("\r\nBcc:")));
        QVERIFY(!mail.contains(QStringLiteral("\nBcc:")));
        // A header may hold only ASCII, so the subject with its accented letter is sent as an
        // encoded word in UTF-8 and base64.
        QVERIFY(mail.contains(QStringLiteral("Subject: =?UTF-8?B?")));
        QVERIFY(mail.contains(QStringLiteral("ajuda por favor.")));

        auto unknown = await<Result<Json>>([&](QObject *c, auto cb) {
            b->invokeFunction(QStringLiteral("nao-existe"), Json::object(), {}, 2000, c, cb);
        });
        QVERIFY(unknown && !unknown->ok());
        // An unknown function is reported with its own status, asked here while signed in so that
        // a missing session cannot be the cause.
        QCOMPARE(unknown->error->status, 404);
    }

    void recoveryAndPasswordUpdate_data() { impls(); }
    // Follows a forgotten password from the mailed code to a sign-in with the new one, then moves
    // the session to another backend.
    void recoveryAndPasswordUpdate()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        QVERIFY(signUp(*b, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        auto sent = await<Result<Unit>>([&](QObject *c, auto cb) { b->resetPasswordForEmail(QStringLiteral("ana@example.pt"), c, cb); });
        QVERIFY(sent && sent->ok());
        const QStringList mails = fx.mails(QStringLiteral("recovery"));
        QCOMPARE(mails.size(), 1);
        // The code is known only from the mail, so it is read from there: six digits after the
        // word code.
        const auto m = QRegularExpression(QStringLiteral("code: (\\d{6})")).match(fx.readMail(mails.first()));
        QVERIFY(m.hasMatch());
        const QString code = m.captured(1);

        // Picks a code sure to differ from the real one: 000000, or 111111 in the rare case that
        // the real one is 000000.
        const QString wrongCode = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        auto wrong = await<Result<Session>>([&](QObject *c, auto cb) { b->verifyRecoveryCode(QStringLiteral("ana@example.pt"), wrongCode, c, cb); });
        QVERIFY(wrong && !wrong->ok());
        QCOMPARE(wrong->error->message, QStringLiteral("Token has expired or is invalid"));
        QVERIFY(!b->currentSession());

        // Attached after the failed attempt, so the first event recorded belongs to the right
        // code.
        QSignalSpy events(b.get(), &Backend::authStateChanged);
        auto ok = await<Result<Session>>([&](QObject *c, auto cb) { b->verifyRecoveryCode(QStringLiteral("ana@example.pt"), code, c, cb); });
        QVERIFY(ok && ok->ok());
        QVERIFY(b->currentSession());
        QTRY_VERIFY(!events.isEmpty());
        // Verifying a code opens a session, but with its own event, so a listener can ask for a
        // new password instead of treating it as an ordinary sign-in.
        QVERIFY(events.first().at(0).value<AuthEvent>() == AuthEvent::PasswordRecovery);
        // A code works once.
        auto reused = await<Result<Session>>([&](QObject *c, auto cb) { b->verifyRecoveryCode(QStringLiteral("ana@example.pt"), code, c, cb); });
        QVERIFY(reused && !reused->ok());

        // Needs no old password; the session opened by the code is what permits the change.
        auto upd = await<Result<Unit>>([&](QObject *c, auto cb) { b->updatePassword(QStringLiteral("novaSenha9"), c, cb); });
        QVERIFY2(upd && upd->ok(), upd ? qPrintable(errorText(upd->error)) : "no answer");
        QVERIFY(signOut(*b).ok());
        // Both passwords are tried after signing out, so the change is seen in the store and not
        // just in the running session. The second sign-in also provides the session used below.
        QVERIFY(!signIn(*b, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        QVERIFY(signIn(*b, QStringLiteral("ana@example.pt"), QStringLiteral("novaSenha9")).ok());

        // Adopting a session from a refresh token, on another computer: with the same secret store the
        // new backend's own start would refresh the same stored token at the same time, and one of
        // the two would find it already rotated.
        const QString refresh = b->currentSession()->refreshToken;
        // Declared before the backend that keeps a pointer to it, so it is destroyed later.
        FakeSecretStore otherSecrets;
        auto other = fx.make(&otherSecrets);
        // The refresh token alone is enough: no address or password is given, yet the new object
        // knows whose session it is.
        auto adopted = await<Result<Session>>([&](QObject *c, auto cb) { other->setSessionFromRefreshToken(refresh, c, cb); });
        QVERIFY(adopted && adopted->ok());
        QCOMPARE(other->currentSession()->email, QStringLiteral("ana@example.pt"));
    }

    void plainWritesAnswerWithoutRows_data() { impls(); }
    // The plain writes must store exactly like the returning ones but answer with an empty array,
    // so callers cannot read the new row from them.
    void plainWritesAnswerWithoutRows()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        const QString uid = signedInUser(*b, QStringLiteral("ana@example.pt"));
        // Wraps any call that takes a context and a callback. The suite's own helpers use the
        // returning forms, so these calls need a separate path.
        auto plain = [&](auto call) {
            return await<Result<Json>>([&](QObject *c, auto cb) { call(c, cb); });
        };
        const QString t = QStringLiteral("clientes");
        auto ins = plain([&](QObject *c, auto cb) { b->insert(t, clienteRow(QStringLiteral("p1"), uid, QStringLiteral("Um")), c, cb); });
        QVERIFY(ins && ins->ok());
        QVERIFY(ins->value == Json::array());
        auto up = plain([&](QObject *c, auto cb) { b->upsert(t, clienteRow(QStringLiteral("p1"), uid, QStringLiteral("Dois")), QStringLiteral("id"), c, cb); });
        QVERIFY(up && up->ok());
        QVERIFY(up->value == Json::array());
        auto upd = plain([&](QObject *c, auto cb) { b->update(t, Json{{"nome", "Tres"}}, {eq("id", "p1")}, c, cb); });
        QVERIFY(upd && upd->ok());
        QVERIFY(upd->value == Json::array());
        // Reads the row once after three writes: Tres shows that insert, upsert and update each
        // reached the store, since each built on the one before.
        auto stored = select(*b, TableQuery(t).eq(QStringLiteral("id"), "p1"));
        QVERIFY(stored.ok());
        QCOMPARE(stored.value.size(), size_t(1));
        QCOMPARE(stored.value[0]["nome"].get<std::string>(), std::string("Tres"));
        auto del = plain([&](QObject *c, auto cb) { b->remove(t, {eq("id", "p1")}, c, cb); });
        QVERIFY(del && del->ok());
        QVERIFY(del->value == Json::array());
        QVERIFY(select(*b, TableQuery(t)).value == Json::array());
        // A refused write still fails.
        auto refused = plain([&](QObject *c, auto cb) { b->insert(t, clienteRow(QStringLiteral("p2"), QStringLiteral("someone-else"), QStringLiteral("X")), c, cb); });
        QVERIFY(refused && !refused->ok());
        // The user is signed in but names another owner, which gives 403. A session that is no
        // longer valid gives 401, as in the password change test.
        QCOMPARE(refused->error->status, 403);
    }

    // After a password change the sessions opened with the old password end; the one that changed it stays.
    void passwordChangeEndsOtherSessions_data() { impls(); }
    // Two backends with separate secret stores stand for one user on two computers. The owner
    // changes the password, and the other must then lose access by both its access token and its
    // refresh token.
    void passwordChangeEndsOtherSessions()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        FakeSecretStore otherSecrets;
        auto owner = fx.make();
        auto other = fx.make(&otherSecrets);
        QVERIFY(signUp(*owner, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        QVERIFY(signIn(*owner, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        QVERIFY(signIn(*other, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        // Taken before the change, to try it later in a fresh backend.
        const QString otherRefresh = other->currentSession()->refreshToken;
        // Shows that the second session worked beforehand, so its failure below can only come from
        // the password change.
        QVERIFY(select(*other, TableQuery(QStringLiteral("clientes"))).ok());

        auto upd = await<Result<Unit>>([&](QObject *c, auto cb) { owner->updatePassword(QStringLiteral("novaSenha9"), c, cb); });
        QVERIFY2(upd && upd->ok(), upd ? qPrintable(errorText(upd->error)) : "no answer");

        QVERIFY(select(*owner, TableQuery(QStringLiteral("clientes"))).ok());
        const QString uid = owner->currentSession()->userId;
        // Writes one row after the change, which shows that the owner's session can still write
        // and gives the last line a known count.
        QVERIFY(insert(*owner, QStringLiteral("clientes"), clienteRow(QStringLiteral("k1"), uid, QStringLiteral("A"))).ok());
        auto read = select(*other, TableQuery(QStringLiteral("clientes")));
        QVERIFY(!read.ok());
        // The other object was told nothing and still sends its old token; it is the store that
        // refuses it.
        QCOMPARE(read.error->status, 401);
        QVERIFY(!insert(*other, QStringLiteral("clientes"), clienteRow(QStringLiteral("k2"), uid, QStringLiteral("B"))).ok());
        FakeSecretStore thirdSecrets;
        auto third = fx.make(&thirdSecrets);
        // A third backend with an empty secret store has only this token to go on, so it shows
        // that an ended session cannot be renewed either.
        auto adopted = await<Result<Session>>([&](QObject *c, auto cb) { third->setSessionFromRefreshToken(otherRefresh, c, cb); });
        QVERIFY(adopted && !adopted->ok());
        // Still only k1: the refused insert of k2 left nothing behind.
        QCOMPARE(select(*owner, TableQuery(QStringLiteral("clientes"))).value.size(), size_t(1));
    }

    // A recovery ends every session from before it; the recovery's own session can then set the password.
    void recoveryEndsEarlierSessions_data() { impls(); }
    // Like the password change test, but the change goes through a mailed code, and the backend
    // that asks for it has no session of its own beforehand.
    void recoveryEndsEarlierSessions()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        FakeSecretStore otherSecrets;
        auto b = fx.make();
        auto earlier = fx.make(&otherSecrets);
        QVERIFY(signUp(*b, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        // Only this backend signs in. The other has just created the account, so the earlier
        // session clearly belongs to a different object.
        QVERIFY(signIn(*earlier, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        const QString earlierRefresh = earlier->currentSession()->refreshToken;
        auto sent = await<Result<Unit>>([&](QObject *c, auto cb) { b->resetPasswordForEmail(QStringLiteral("ana@example.pt"), c, cb); });
        QVERIFY(sent && sent->ok());
        const auto m = QRegularExpression(QStringLiteral("code: (\\d{6})")).match(fx.readMail(fx.mails(QStringLiteral("recovery")).first()));
        QVERIFY(m.hasMatch());
        // Opens the recovery's own session, which the password update right after it depends on.
        auto ok = await<Result<Session>>([&](QObject *c, auto cb) { b->verifyRecoveryCode(QStringLiteral("ana@example.pt"), m.captured(1), c, cb); });
        QVERIFY(ok && ok->ok());
        auto upd = await<Result<Unit>>([&](QObject *c, auto cb) { b->updatePassword(QStringLiteral("novaSenha9"), c, cb); });
        QVERIFY(upd && upd->ok());
        // The session opened by the code outlives the password change it made, while the earlier
        // one fails on the next line.
        QVERIFY(select(*b, TableQuery(QStringLiteral("clientes"))).ok());
        QVERIFY(!select(*earlier, TableQuery(QStringLiteral("clientes"))).ok());
        FakeSecretStore thirdSecrets;
        auto third = fx.make(&thirdSecrets);
        auto adopted = await<Result<Session>>([&](QObject *c, auto cb) { third->setSessionFromRefreshToken(earlierRefresh, c, cb); });
        QVERIFY(adopted && !adopted->ok());
    }

    void signOutEndsSession_data() { impls(); }
    // Signing out has to clear three places: the session in memory, the stored refresh token and
    // what a later start finds.
    void signOutEndsSession()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        signedInUser(*b, QStringLiteral("ana@example.pt"));
        const QString oldAccess = b->currentSession()->accessToken;
        // Makes sure there is a stored token to remove, since otherwise the empty store checked
        // later would prove nothing.
        QCOMPARE(fx.secrets().values.size(), 1);
        QSignalSpy events(b.get(), &Backend::authStateChanged);
        QVERIFY(signOut(*b).ok());
        QVERIFY(!b->currentSession());
        QTRY_VERIFY(!events.isEmpty());
        // Looks at the last event because the report of the backend's start may have come in
        // before it.
        QVERIFY(events.last().at(0).value<AuthEvent>() == AuthEvent::SignedOut);
        QTRY_VERIFY(fx.secrets().values.isEmpty());
        auto r = select(*b, TableQuery(QStringLiteral("clientes")));
        QVERIFY(!r.ok());
        QVERIFY(r.error->message.contains(QStringLiteral("JWT")));
        // A new object does not come back signed in.
        auto b2 = fx.make();
        QSignalSpy events2(b2.get(), &Backend::authStateChanged);
        // Waits until the new object has finished its start. Asking for the session earlier would
        // find none even if a restore were still under way.
        QTRY_VERIFY(!events2.isEmpty());
        QVERIFY(!b2->currentSession());
        Q_UNUSED(oldAccess)
    }

    void replyDroppedWhenContextGone_data() { impls(); }
    // Fixes the promise that await and widgets depend on: once the context object is deleted, its
    // callback is not called, though the request itself runs to its end.
    void replyDroppedWhenContextGone()
    {
        QFETCH(QString, impl);
        Fixture fx(impl);
        QVERIFY(fx.ok());
        auto b = fx.make();
        QVERIFY(signUp(*b, QStringLiteral("ana@example.pt"), QStringLiteral("segredo1")).ok());
        bool called = false;
        // Made on the heap so that it can be deleted while the request is still open.
        auto *context = new QObject;
        b->signInWithPassword(QStringLiteral("ana@example.pt"), QStringLiteral("segredo1"), context,
                              [&called](Result<Session>) { called = true; });
        QVERIFY(!called); // never synchronous
        delete context;
        // The sign-in still takes effect in the backend. This also marks the moment from which a
        // late callback could come.
        QTRY_VERIFY(b->currentSession().has_value());
        // Allows for a callback queued just behind the session change before concluding that none
        // was made.
        QTest::qWait(50);
        QVERIFY(!called);
    }

private:
    // The rows become the two runs of each test, and the text is what Fixture receives as its
    // kind. Another backend would need a row here and a branch in Fixture.
    void impls()
    {
        QTest::addColumn<QString>("impl");
        QTest::newRow("embedded") << QStringLiteral("embedded");
        QTest::newRow("rest") << QStringLiteral("rest");
    }

    // Creates the account and signs in with the fixed password segredo1. The result of the sign-up
    // is ignored, because a failure there shows in the sign-in, and an empty id then tells the
    // caller. The session stays open on the backend passed in.
    QString signedInUser(Backend &b, const QString &email)
    {
        signUp(b, email, QStringLiteral("segredo1"));
        auto s = signIn(b, email, QStringLiteral("segredo1"));
        return s.ok() ? s.value.userId : QString();
    }
};

FOLVARIN_QTEST_GUILESS_MAIN(tst_backend_behaviour, TestBackendBehaviour)

} // namespace tst_backend_behaviour
#include "tst_backend_behaviour.moc"
