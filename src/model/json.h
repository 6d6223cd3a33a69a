#pragma once

#include <nlohmann/json.hpp>

#include <QString>

namespace folvarin {

// Documents keep key order and tell 2 from 2.0, which QJsonObject does not.
using Json = nlohmann::ordered_json;

inline std::string toStd(const QString &s) { return s.toStdString(); }
inline QString fromStd(const std::string &s) { return QString::fromStdString(s); }

} // namespace folvarin
