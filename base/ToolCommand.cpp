/*
 * Chooses the command named in messages by comparing the running program's folder with the build
 * folder fixed at compile time.
 */
#include "ToolCommand.h"

#include "BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString dbtoolCommand()
{
    const QString build = QDir::cleanPath(QStringLiteral(SHUTTER_BUILD_DIR));
    const QString here = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const QFileInfo tool(QStringLiteral(SHUTTER_BUILD_DBTOOL));
    // The added slash keeps a sibling such as "build2" from passing as a folder inside "build".
    if ((here == build || here.startsWith(build + QLatin1Char('/'))) && tool.isExecutable())
        return tool.absoluteFilePath();
    return QStringLiteral("shutter-dbtool");
}
