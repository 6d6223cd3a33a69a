#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Folvarin"));
    w.setCentralWidget(new QLabel(QStringLiteral("Folvarin")));
    w.resize(1200, 800);
    w.show();
    return app.exec();
}
