#include "app/app_start_up.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folvarin"));
    QApplication::setApplicationVersion(QStringLiteral(FOLVARIN_VERSION));

    folvarin::AppStartUp startUp;
    return startUp.run(QApplication::arguments());
}
