/*
 * Turns a client-year's staff list into a stored row and back, and sends the requests that move
 * it. Reading starts from a select's answer, a parsed value or raw JSON text; the employees are
 * collected in StaffElements, which stops at the first one that cannot be read. Writing tries an
 * upsert and, when the error points to a missing unique key, removes the row and inserts it anew.
 * Results of requests come back through callbacks, and no state is kept between calls.
 */
#include "planning/pessoal_document.h"

#include "model/funcionario_members.h"
#include "model/json_text.h"
#include "planning/cliente_ano_row.h"
#include "platform/backend/backend_error_text.h"

#include <QObject>
#include <QRegularExpression>

namespace folvarin {

namespace {

QString tr2(AppLang lang, const QString &pt, const QString &en)
{
    return lang == AppLang::pt ? pt : en;
}

BackendError plainError(const QString &message)
{
    BackendError e;
    e.message = message;
    return e;
}

} // namespace

// Null pointers are left out. An empty list gives an empty array, not null: readData takes the
// first as a list to put in place and the second as nothing stored.
Json PessoalDocument::buildData(const std::vector<FuncionarioPtr> &lista)
{
    Json data = Json::array();
    for (const FuncionarioPtr &f : lista) {
        if (f)
            data.push_back(f->toJson());
    }
    return data;
}

Json PessoalDocument::buildRow(const QString &ownerId, const QString &clienteId, int ano, const Json &data,
                               const Timestamp &updatedAt)
{
    return ClienteAnoRow::build(ownerId, clienteId, ano, data, updatedAt);
}

namespace {

// The employees of a stored list, element by element: non-objects are skipped, and the first element
// the employee reader rejects fails the whole list.
class StaffElements
{
public:
    void add(const Json &element)
    {
        if (m_error || !element.is_object())
            return;
        QString why;
        std::optional<Funcionario> f = Funcionario::fromJson(element, &why);
        add(std::move(f), why);
    }
    // Does not check for an earlier failure: both callers do so first, as a later bad employee
    // would otherwise replace the first error.
    void add(std::optional<Funcionario> f, const QString &why)
    {
        if (!f) {
            m_error = plainError(why.isEmpty() ? QStringLiteral("invalid employee in pessoal_por_ano") : why);
            return;
        }
        m_lista.push_back(std::make_shared<Funcionario>(std::move(*f)));
    }
    bool failed() const { return bool(m_error); }
    // Moves the error or the list out, so call it once, after the last element. After a failure
    // the employees already read are not handed out.
    PessoalDocument::LoadResult result()
    {
        PessoalDocument::LoadResult out;
        if (m_error) {
            out.error = std::move(m_error);
            return out;
        }
        out.hasList = true;
        out.lista = std::move(m_lista);
        return out;
    }

private:
    std::optional<BackendError> m_error;
    std::vector<FuncionarioPtr> m_lista;
};

// The employees of a stored list as its text is read: each one's members kept as they come and
// read when its object ends, without the object built.
class StoredStaff final : public JsonListObjectReader
{
public:
    // The index returned here is the slot that scalar and container fill. After a failed employee
    // the answer is -1 for every key.
    int member(std::string_view key) override { return m_staff.failed() ? -1 : FuncionarioMembers::indexOf(key); }
    // One store serves all employees, so it is emptied first; a key missing from this object would
    // otherwise keep the previous employee's value.
    void beginObject() override { m_members.clear(); }
    void scalar(int member, const JsonScalar &value) override { m_members.set(member) = value.toJson(); }
    void container(int member, Json &&value) override { m_members.set(member) = std::move(value); }
    void endObject() override
    {
        if (m_staff.failed())
            return;
        QString why;
        std::optional<Funcionario> f = Funcionario::fromMembers(m_members, &why);
        m_staff.add(std::move(f), why);
    }
    PessoalDocument::LoadResult result() { return m_staff.result(); }

private:
    FuncionarioMembers m_members;
    StaffElements m_staff;
};

} // namespace

// A row without stored data is a success with hasList false, not an error.
PessoalDocument::LoadResult PessoalDocument::readAnswer(const Json &answer)
{
    const ClienteAnoRow::Stored stored = ClienteAnoRow::readOne(answer, table());
    if (!stored.ok()) {
        LoadResult result;
        result.error = stored.error;
        return result;
    }
    return stored.data ? readData(*stored.data) : LoadResult();
}

PessoalDocument::LoadResult PessoalDocument::readData(const Json &data)
{
    // Must come before checkData, which is asked for an array. Null leaves hasList false, while []
    // passes the check and gives hasList true with an empty list.
    if (data.is_null())
        return {};
    if (auto wrong = ClienteAnoRow::checkData(data, table(), Json::value_t::array)) {
        LoadResult result;
        result.error = wrong;
        return result;
    }
    StaffElements staff;
    for (const Json &element : data)
        staff.add(element);
    return staff.result();
}

// Nullopt means the text could not be read as a list, and drops what was collected. A rejected
// employee gives a LoadResult with an error instead, so test the optional before ok().
std::optional<PessoalDocument::LoadResult> PessoalDocument::readDataText(std::string_view text)
{
    StoredStaff staff;
    if (!readJsonListObjects(text, staff))
        return std::nullopt;
    return staff.result();
}

// Goes by the wording, in any letter case; one phrase is enough. PostgreSQL's "there is no unique
// or exclusion constraint matching the ON CONFLICT specification" matches the first two.
bool PessoalDocument::needsDeleteInsertFallback(const QString &errorText)
{
    const QString low = errorText.toLower();
    return low.contains(QLatin1String("on conflict")) || low.contains(QLatin1String("no unique"))
        || low.contains(QLatin1String("unique constraint"));
}

// The first matching case wins: session, then table, then unique key. Those sentences quote
// nothing from errorText, so only the fall-through text needs masking.
QString PessoalDocument::_humanizePessoalSyncError(const QString &errorText, AppLang lang)
{
    const QString low = errorText.toLower();
    const QString quoted = QLatin1Char('"') + table() + QLatin1Char('"');
    if (low.contains(QLatin1String("jwt")) || low.contains(QLatin1String("unauthorized"))) {
        return tr2(lang, QStringLiteral("Sessão expirada/ inválida. Faz logout e login e tenta novamente."),
                   QStringLiteral("Session expired/invalid. Sign out and sign in again, then try again."));
    }
    if (low.contains(QLatin1String("relation")) && low.contains(table())) {
        return tr2(lang,
                   QStringLiteral("A tabela ") + quoted + QStringLiteral(" não existe no Supabase (ou não tens permissões)."),
                   QStringLiteral("The table ") + quoted + QStringLiteral(" does not exist in Supabase (or you lack permissions)."));
    }
    if (needsDeleteInsertFallback(errorText)) {
        return tr2(lang,
                   QStringLiteral("A tabela ") + quoted
                       + QStringLiteral(" precisa de uma UNIQUE em (owner_id, cliente_id, ano) para o upsert funcionar."),
                   QStringLiteral("Table ") + quoted
                       + QStringLiteral(" needs a UNIQUE constraint on (owner_id, cliente_id, ano) for upsert to work."));
    }
    return redactSecrets(errorText);
}

QString PessoalDocument::redactSecrets(const QString &text, const QStringList &secrets)
{
    return maskSecrets(text, secrets);
}

QString PessoalDocument::errorText(const BackendError &error, const Backend *backend)
{
    return backendErrorText(error, backend);
}

// The same three columns as onConflict(), so a delete hits the row an upsert would replace.
// Dropping one would widen the delete to other owners, clients or years.
std::vector<Filter> PessoalDocument::rowFilters(const QString &ownerId, const QString &clienteId, int ano)
{
    return {
        Filter{Filter::Op::Eq, QStringLiteral("owner_id"), Json(toStd(ownerId))},
        Filter{Filter::Op::Eq, QStringLiteral("cliente_id"), Json(toStd(clienteId))},
        Filter{Filter::Op::Eq, QStringLiteral("ano"), Json(ano)},
    };
}

bool PessoalDocument::load(Backend &backend, const QString &clienteId, int ano, QObject *context, LoadCallback done)
{
    const std::optional<Session> session = backend.currentSession();
    if (!session || session->userId.isEmpty())
        return false;
    TableQuery q(table());
    q.select(QStringLiteral("data"))
        .eq(QStringLiteral("owner_id"), Json(toStd(session->userId)))
        .eq(QStringLiteral("cliente_id"), Json(toStd(clienteId)))
        .eq(QStringLiteral("ano"), Json(ano))
        .atMostOne();
    backend.select(q, context, [done = std::move(done)](Result<Json> r) {
        if (!r.ok()) {
            LoadResult failed;
            failed.error = r.error;
            done(std::move(failed));
            return;
        }
        done(readAnswer(r.value));
    });
    return true;
}

// `done` must hold a callable, as it is invoked untested. Without a user it runs before write
// returns.
void PessoalDocument::write(Backend &backend, const QString &clienteId, int ano, const Json &data,
                            EmptyYear emptyYear, QObject *context, WriteCallback done)
{
    const std::optional<Session> session = backend.currentSession();
    if (!session || session->userId.isEmpty()) {
        WriteOutcome o;
        o.status = WriteOutcome::Status::NoUser;
        done(o);
        return;
    }
    // Fixed here and carried through the callbacks, so a later fallback still writes for the user
    // who started the write.
    const QString ownerId = session->userId;
    // Serves both the delete and the upsert. The status starts as Written, so a removed row also
    // counts as written.
    auto finish = [done](const Result<Json> &r) {
        WriteOutcome o;
        if (!r.ok()) {
            o.status = WriteOutcome::Status::Failed;
            o.error = *r.error;
        }
        done(o);
    };

    // With WriteEmptyArray the same [] goes on to the upsert and the row stays; a list with
    // employees is upserted in both modes.
    if (emptyYear == EmptyYear::DeleteRow && data.is_array() && data.empty()) {
        backend.remove(table(), rowFilters(ownerId, clienteId, ano), context, finish);
        return;
    }

    Backend *b = &backend;
    const Json row = buildRow(ownerId, clienteId, ano, data, Timestamp::now());
    // The context may be destroyed before the answer comes; the fallback then gets null and not a
    // dangling pointer.
    QPointer<QObject> ctx(context);
    backend.upsert(table(), row, onConflict(), context,
                   [b, ctx, ownerId, clienteId, ano, data, done, finish](Result<Json> r) {
                       // The fallback answers `done` itself, so finish must not run as well.
                       if (!r.ok() && needsDeleteInsertFallback(r.error->message)) {
                           doDeleteInsertFallback(*b, ownerId, clienteId, ano, data, ctx, done);
                           return;
                       }
                       finish(r);
                   });
}

// The insert waits for the delete's answer: without a unique key, inserting beside the old row
// would leave two rows for one year. A failed delete reports Failed and sends no insert.
void PessoalDocument::doDeleteInsertFallback(Backend &backend, const QString &ownerId, const QString &clienteId,
                                             int ano, const Json &data, QObject *context, WriteCallback done)
{
    Backend *b = &backend;
    QPointer<QObject> ctx(context);
    backend.remove(table(), rowFilters(ownerId, clienteId, ano), context,
                   [b, ctx, ownerId, clienteId, ano, data, done](Result<Json> removed) {
                       if (!removed.ok()) {
                           WriteOutcome o;
                           o.status = WriteOutcome::Status::Failed;
                           o.error = *removed.error;
                           done(o);
                           return;
                       }
                       // A fresh time: the insert is a write of its own.
                       const Json row = buildRow(ownerId, clienteId, ano, data, Timestamp::now());
                       b->insert(table(), row, ctx, [done](Result<Json> inserted) {
                           WriteOutcome o;
                           if (!inserted.ok()) {
                               o.status = WriteOutcome::Status::Failed;
                               o.error = *inserted.error;
                           }
                           done(o);
                       });
                   });
}

} // namespace folvarin
