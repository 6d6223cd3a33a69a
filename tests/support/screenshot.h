#pragma once

#include <QString>

class QWidget;

namespace folvarin::test {

// Grabs the widget to a PNG under $FOLVARIN_SHOTS (or the temp folder) and returns the path.
QString grabToPng(QWidget *widget, const QString &name);

} // namespace folvarin::test
