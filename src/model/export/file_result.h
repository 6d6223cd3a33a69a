#pragma once

#include <QString>

namespace folvarin {

// The outcome of a folder or file operation: the path on success, a readable reason otherwise.
struct FileResult {
    bool ok = false;
    QString path{};
    QString error{};

    static FileResult success(QString p) { return {true, std::move(p), QString()}; }
    static FileResult failure(QString why) { return {false, QString(), std::move(why)}; }
};

} // namespace folvarin
