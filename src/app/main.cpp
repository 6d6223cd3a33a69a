#include "app/app_start_up.h"
#include "platform/preferences.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    folvarin::Preferences::applyIdentity();
    QApplication::setApplicationVersion(QStringLiteral(FOLVARIN_VERSION));

    folvarin::AppStartUp startUp;
    return startUp.run(QApplication::arguments());
}
