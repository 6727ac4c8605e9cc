#include "AppErrorSink.h"
#include "CommandLine.h"
#include "StartUp.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    // `--help`, `--version` and a wrong option end the program before it needs a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const std::optional<int> rc = handleCommandLine(arguments))
        return *rc;

    // The application object.
    QApplication app(argc, argv);
    setUpApplication();
    installAppErrorSink();

    // The eleven objects, in their order, once for the whole run.
    CalculatorObjects objects = createCalculatorObjects();
    TfmMain *fmMain = objects.fmMain.get();

    // Showing the main window opens the data.
    fmMain->show();

    // Start-up timing: end right after the main window was shown with the data open.
    if (qEnvironmentVariableIntValue("SHUTTER_STARTUP_EXIT") == 1)
        QTimer::singleShot(0, &app, [&app] { app.exit(0); });

    // The message loop runs until the main window closes.
    const int rc = app.exec();
    objects.fmMain.reset();
    return rc;
}
