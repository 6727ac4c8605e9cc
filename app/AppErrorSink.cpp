#include "AppErrorSink.h"

#include "data/ErrorGuard.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <clocale>

void showErrorBox(const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(), text);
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

    // Qt's own texts (standard buttons, the file and print dialogs) in the user's language.
    auto *qtTranslator = new QTranslator(qApp);
    if (qtTranslator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;

    // The title of message boxes. Set as the application name, not the display name, so that
    // window captions stay exactly as designed (a display name is appended to every caption).
    QCoreApplication::setApplicationName(QStringLiteral("Защитные Тамбены"));
    // The window fonts, metric-compatible on every platform, with Cyrillic.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    QApplication::setFont(f);
}
