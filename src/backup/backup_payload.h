#pragma once

#include "model/json.h"
#include "model/timestamp.h"
#include "platform/backend/backend.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace folvarin {

// The backup object: the signed-in user's `clientes` rows with their years and a copy of the
// backup settings, schema 1. Members in this order: schema, app, exported_at, mode, since,
// years, owner_email, settings, clientes.
class BackupPayload
{
public:
    BackupPayload() = delete;

    static constexpr int kSchema = 1;
    using YearSet = std::set<int>;

    // Local time without a zone, milliseconds always, microseconds only when not zero.
    static QString timeText(const Timestamp &at);
    // An incremental backup's lower bound as the select compares it: the instant in UTC with its
    // zone, to the millisecond (2026-07-14T09:25:39.120Z). Local time without a zone would be read
    // as UTC (hosted) or compared as text with UTC times (embedded), and miss the changes of the
    // hours the clock is ahead of UTC.
    static QString boundText(const Timestamp &since);

    // The elements of a list, each read as text and kept when it is a whole decimal number, in
    // order and with duplicates; anything but a list gives no years.
    static std::vector<int> parseAnos(const Json &anos);

    // The row with `anos` rebuilt as integers (only the set's years when there is a set); none
    // when a non-empty set leaves the row without years.
    static std::optional<Json> shapeRow(const Json &row, const std::optional<YearSet> &years);

    // The set's years, or without a set every year of the rows kept; ascending, each once.
    static std::vector<int> yearsMember(const std::vector<Json> &rows, const std::optional<YearSet> &years);

    static Json assemble(const Timestamp &exportedAt, bool incremental, const std::optional<Timestamp> &since,
                         const std::vector<int> &years, const QString &ownerEmail, const Json &settings,
                         const std::vector<Json> &clientes);

    // Two spaces per level, every member and element on its own line, characters outside ASCII
    // as they are, no line break at the end.
    static QString toJsonText(const Json &payload);
};

// Selects the user's rows (all of them, or those changed since `since`: `updated_at`, else
// `created_at` where the table has no such column), shapes them and assembles the backup
// object, `exported_at` read from `clock` when they have arrived; the object's `since` keeps its
// local form. A failing select reaches `done`.
void buildClientesBackupPayload(Backend &backend, const Json &settings, const Session &user,
                                const std::optional<BackupPayload::YearSet> &years, bool incremental,
                                const std::optional<Timestamp> &since, QObject *context,
                                std::function<void(Result<Json>)> done, Timestamp::Clock clock = {});

} // namespace folvarin
