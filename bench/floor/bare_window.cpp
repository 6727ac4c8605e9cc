// The floor of start-up: a bare Qt Widgets main window that ends once it has been shown.
// The calculator's start-up figures are paired against this program's.

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(645, 494);
    window.show();
    QTimer::singleShot(0, &app, [&app] { app.exit(0); });
    return app.exec();
}
