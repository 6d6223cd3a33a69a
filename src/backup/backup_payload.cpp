/*
 * Reads a user's rows from `clientes` and turns them into the JSON document of a backup. The query
 * is ordered, and bounded when `since` is given; the answer is then sorted so rows without a date
 * come last, each row's years are filtered by shapeRow, and assemble puts the result under its
 * header. A bounded query that fails on `updated_at` is tried once more on `created_at`. Whatever
 * the path, the outcome reaches the caller through `done`, as a payload or an error.
 */
#include "backup/backup_payload.h"

#include "model/json_text.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace folvarin {

namespace {

const QString kTable = QStringLiteral("clientes");

bool hasValue(const Json &row, const QString &column)
{
    const Json *v = jsonMember(row, toStd(column).c_str());
    return !jsonAbsentOrNull(v);
}

TableQuery rowsQuery(const QString &userId, const std::optional<Timestamp> &since, const QString &column)
{
    TableQuery q(kTable);
    q.select(QStringLiteral("*")).eq(QStringLiteral("owner_id"), toStd(userId));
    // The bound is inclusive, so a row stamped exactly at the bound is fetched again rather than
    // missed.
    if (since)
        q.gte(column, toStd(BackupPayload::boundText(*since)));
    q.order(column, true);
    return q;
}

} // namespace

QString BackupPayload::timeText(const Timestamp &at)
{
    return at.toLocal().toIsoString();
}

QString BackupPayload::boundText(const Timestamp &since)
{
    // Cut down to the millisecond the stored times carry: a row of that very millisecond stays in.
    const qint64 micros = since.toMicrosSinceEpoch();
    // Integer division cuts towards zero, which for times before 1970 would move the bound later;
    // the second form rounds down there too. So 1234567 gives 1234, -1 gives -1 and -1500 gives
    // -2.
    const qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    return Timestamp::fromMicrosSinceEpoch(ms * 1000, true).toIsoString();
}

std::vector<int> BackupPayload::parseAnos(const Json &anos)
{
    std::vector<int> out;
    if (!anos.is_array())
        return out;
    // Elements that do not read as a whole number are passed over without failing the row; the
    // rest keep their order and any repeats.
    for (const Json &element : anos) {
        if (const std::optional<int> year = parseWholeNumber(jsonToText(element)))
            out.push_back(*year);
    }
    return out;
}

std::optional<Json> BackupPayload::shapeRow(const Json &row, const std::optional<YearSet> &years)
{
    Json copy = row;
    const Json *anos = jsonMember(row, "anos");
    std::vector<int> list = anos ? parseAnos(*anos) : std::vector<int>{};
    // With the years 2023 and 2024 chosen, a row with 2022 and 2024 keeps 2024, and a row with
    // only 2022 is left out. An empty choice is different from none: it keeps every row but
    // empties its list, while no choice leaves the years as they are.
    if (years) {
        list.erase(std::remove_if(list.begin(), list.end(), [&](int y) { return !years->count(y); }), list.end());
        if (!years->empty() && list.empty())
            return std::nullopt;
    }
    // Written even when the row had no such member, so in the backup it is a list of numbers in
    // every row.
    copy["anos"] = list;
    return copy;
}

std::vector<int> BackupPayload::yearsMember(const std::vector<Json> &rows, const std::optional<YearSet> &years)
{
    // Chosen years are listed as chosen, even those no row has. Without a choice the list is
    // gathered from the rows, each year once.
    if (years)
        return std::vector<int>(years->begin(), years->end());
    YearSet all;
    for (const Json &row : rows) {
        if (const Json *anos = jsonMember(row, "anos")) {
            for (int y : parseAnos(*anos))
                all.insert(y);
        }
    }
    return std::vector<int>(all.begin(), all.end());
}

Json BackupPayload::assemble(const Timestamp &exportedAt, bool incremental, const std::optional<Timestamp> &since,
                             const std::vector<int> &years, const QString &ownerEmail, const Json &settings,
                             const std::vector<Json> &clientes)
{
    Json out = Json::object();
    out["schema"] = kSchema;
    out["app"] = "Folvarin";
    out["exported_at"] = toStd(timeText(exportedAt));
    out["mode"] = incremental ? "incremental" : "full";
    out["since"] = since ? Json(toStd(timeText(*since))) : Json(nullptr);
    out["years"] = years;
    out["owner_email"] = toStd(ownerEmail);
    // Anything but an object becomes an empty one, so a reader finds the member with the same
    // shape each time.
    out["settings"] = settings.is_object() ? settings : Json::object();
    out["clientes"] = Json::array();
    for (const Json &row : clientes)
        out["clientes"].push_back(row);
    return out;
}

QString BackupPayload::toJsonText(const Json &payload)
{
    // Accented letters are written as they are, not as escapes. Bytes that are not valid UTF-8
    // become the replacement character; the library's default would throw and lose the whole
    // backup to one bad text.
    return fromStd(payload.dump(2, ' ', false, Json::error_handler_t::replace));
}

void buildClientesBackupPayload(Backend &backend, const Json &settings, const Session &user,
                                const std::optional<BackupPayload::YearSet> &years, bool incremental,
                                const std::optional<Timestamp> &since, QObject *context,
                                std::function<void(Result<Json>)> done, Timestamp::Clock clock)
{
    if (!clock)
        clock = [] { return Timestamp::now(); };
    QPointer<Backend> backendPtr(&backend);
    // The answers come after this function has returned, so the lambda copies the user, the
    // settings and the other arguments instead of referring to them.
    auto finish = [=](Result<Json> rowsResult, const QString &orderColumn) {
        if (!rowsResult.ok())
            return done(Result<Json>::failure(*rowsResult.error));
        if (!rowsResult.value.is_array())
            return done(Result<Json>::failure(BackendError{QStringLiteral("unexpected answer for clientes"), 0, {}}));
        std::vector<Json> received(rowsResult.value.begin(), rowsResult.value.end());
        // Rows without the order column go last, whatever the backend does with nulls.
        std::stable_partition(received.begin(), received.end(),
                              [&](const Json &r) { return hasValue(r, orderColumn); });
        std::vector<Json> kept;
        for (const Json &row : received) {
            // An element that is not an object has no members to shape and is skipped without
            // failing the export.
            if (!row.is_object())
                continue;
            if (std::optional<Json> shaped = BackupPayload::shapeRow(row, years))
                kept.push_back(std::move(*shaped));
        }
        const std::vector<int> yearList = BackupPayload::yearsMember(kept, years);
        done(Result<Json>::success(
            BackupPayload::assemble(clock(), incremental, since, yearList, user.email, settings, kept)));
    };

    // Only `since` decides what is fetched; `incremental` just sets the mode named in the payload,
    // so the caller has to keep the two in agreement.
    if (!since) {
        const QString column = QStringLiteral("created_at");
        backend.select(rowsQuery(user.userId, std::nullopt, column), context,
                       [finish, column](Result<Json> r) { finish(std::move(r), column); });
        return;
    }
    const QString updated = QStringLiteral("updated_at");
    backend.select(rowsQuery(user.userId, since, updated), context,
                   [=](Result<Json> r) {
                       // The column goes along with the rows, because finish needs the one the
                       // query was ordered by to find the rows without a date.
                       if (r.ok())
                           return finish(std::move(r), updated);
                       // A table without `updated_at` (or any other refusal): the same on `created_at`.
                       if (!backendPtr)
                           return done(Result<Json>::failure(*r.error));
                       // The backend was only borrowed and may be gone by now, hence the check
                       // above, which reports the first error. A failure of this second query also
                       // goes through finish, so there is no third try.
                       const QString created = QStringLiteral("created_at");
                       backendPtr->select(rowsQuery(user.userId, since, created), context,
                                          [finish, created](Result<Json> r2) { finish(std::move(r2), created); });
                   });
}

} // namespace folvarin
