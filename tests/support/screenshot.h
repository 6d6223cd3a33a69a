#pragma once

#include <QString>

class QImage;
class QWidget;

namespace folvarin::test {

// Grabs the widget to a PNG under $FOLVARIN_SHOTS (or the temp folder) and returns the path.
QString grabToPng(QWidget *widget, const QString &name);
// The same for a screen taken otherwise (another program's).
QString grabToPng(const QImage &image, const QString &name);

} // namespace folvarin::test
