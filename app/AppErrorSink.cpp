#include "AppErrorSink.h"

#include "data/ErrorGuard.h"

#include <QApplication>
#include <QFont>
#include <QMessageBox>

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
