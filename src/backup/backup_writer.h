#pragma once

#include "model/export/file_result.h"
#include "model/json.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace folvarin {

// Writes a backup object to its file: the JSON text, enciphered when a password is given, as
// UTF-8, whole or not at all (a failure or a crash never leaves a partial file in the history).
class BackupWriter
{
public:
    BackupWriter() = delete;

    static void write(const Json &payload, const QString &path, const std::optional<QString> &password,
                      QObject *context, std::function<void(FileResult)> done);
};

} // namespace folvarin
