#include "AppErrorSink.h"
#include "ProgramIcon.h"
#include "ProgramStyle.h"
#include "QtTextsRu.h"

#include "base/ErrorGuard.h"
#include "fonts/DesignFonts.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <clocale>

void showErrorBox(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(),
                          QGuiApplication::applicationDisplayName(),
                          text);
}

void installAppErrorSink()
{
    setErrorSink(&showErrorBox);
}

void setUpApplication()
{
    // QApplication takes the C library's locale from the environment; the picture libraries
    // write and read numbers through it (a Russian locale turns "1.5" into "1,5" in the SVG
    // they produce). Numbers the program shows go through QLocale, never through this.
    std::setlocale(LC_NUMERIC, "C");

    // Qt's own texts (standard buttons, the file, print and page set-up dialogs) in Russian,
    // the language of the whole interface, whatever the system locale says (a new machine often
    // has none, or C). Only the texts: numbers and dates keep following the locale.
    auto *qtTranslator = new QTranslator(qApp);
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qtTranslator->load(QStringLiteral("qtbase_ru"), translations)) {
        QCoreApplication::installTranslator(qtTranslator);
    } else {
        delete qtTranslator;
        qWarning(
            "Qt's Russian texts (qtbase_ru.qm) were not found in %s; Qt's dialogs stay in English",
            qPrintable(translations));
    }
    QCoreApplication::installTranslator(new QtTextsRu(qApp));

    // The title of message boxes. Set as the application name, not the display name, so that
    // window captions stay exactly as designed (a display name is appended to every caption).
    QCoreApplication::setApplicationName(QStringLiteral("Защитные Тамбены"));
    // Docks and Wayland compositors match the window to its launcher by the desktop entry's id.
    QGuiApplication::setDesktopFileName(QStringLiteral("ru.davirid.shuttercalc"));
    // The platform's style, with the menu bar's pictures read when first drawn.
    QApplication::setStyle(new ProgramStyle);
    // The program's icon on every window: the main window, the About box, each dialog and
    // message box.
    QApplication::setWindowIcon(programIcon());
    // The window fonts, metric-compatible on every platform, with Cyrillic.
    QApplication::setFont(dialogFont());
}
