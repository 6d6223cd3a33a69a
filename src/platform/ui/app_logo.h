#pragma once

#include <QImage>
#include <QString>

namespace folvarin {

// The application's logo: one resource, read by every page that shows it (the sign-in screen, the
// printed digital report, the manual's chapters).
inline const QString kAppLogoResource = QStringLiteral(":/assets/logo.png");

// The logo decoded, read once. The sign-in window shows it in its first frame: read as the PNG it
// is, without asking each image plugin whether it can (that loads every plugin and its libraries).
QImage appLogo();

// The logo as the screen draws it (alpha premultiplied, as a pixmap of it holds it), made once; it
// may first be asked for on any thread, so that a start makes it while the window's thread waits.
QImage appLogoForScreen();

// The logo for the screen scaled smoothly to fit `box` (device pixels), kept for the last box asked:
// a start scales it on a pool thread for the sign-in window's box while the window's thread waits.
QImage appLogoScaled(const QSize &box);

} // namespace folvarin
