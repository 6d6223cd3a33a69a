#pragma once

#include <QString>

namespace folvarin {

// The application's logo: one resource, read by every page that shows it (the sign-in screen, the
// printed digital report, the manual's chapters).
inline const QString kAppLogoResource = QStringLiteral(":/assets/logo.png");

} // namespace folvarin
