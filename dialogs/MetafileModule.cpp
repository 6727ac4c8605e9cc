/*
 * Finds, loads and calls the separate library that draws EMF and WMF pictures. Every conversion
 * goes through moduleOf(), which either returns the library's conversion function or throws an
 * AppError listing why each candidate failed. convertMetafile() then lets that function fill a
 * result and turns its status into an image or a message naming the picture file. A module found
 * through the program's own list is held in a static variable, so later calls with the same list
 * skip the search.
 */
#include "MetafileModule.h"

#include "MetafileCheck.h"
#include "PictureLoader.h"

#include "base/AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

using VersionFunction = int (*)();

// Outcome of a search: either convert is set, or it stays null and problem holds the reasons for
// all files tried.
struct Module
{
    MetafileConvertFunction convert = nullptr;
    QString problem; // why none was loaded
};

// Loads the first module of `files` that is one of this build; kept loaded for the run.
Module loadModule(const QStringList &files)
{
    Module module;
    QStringList problems;
    for (const QString &file : files) {
        // Only the file itself: QLibrary would go on to names it makes up from it.
        if (!QFileInfo(file).isFile()) {
            problems << QStringLiteral("нет файла «%1»").arg(QDir::toNativeSeparators(file));
            continue;
        }
        QLibrary library(file);
        if (!library.load()) {
            problems << library.errorString();
            continue;
        }
        const auto version = reinterpret_cast<VersionFunction>(
            library.resolve(SHUTTER_METAFILE_VERSION_ENTRY));
        const auto convert = reinterpret_cast<MetafileConvertFunction>(
            library.resolve(SHUTTER_METAFILE_ENTRY));
        // The version function is called only when both entries were found. It has to agree before
        // convert is ever called, because the casts above cannot check the signatures.
        if (!version || !convert || version() != kMetafileModuleVersion) {
            problems << QStringLiteral("«%1» — модуль другой версии программы")
                            .arg(QDir::toNativeSeparators(file));
            library.unload();
            continue;
        }
        // QLibrary does not unload in its destructor, so this pointer stays valid after the local
        // object is gone.
        module.convert = convert;
        return module;
    }
    module.problem = problems.join(QLatin1String("; "));
    return module;
}

MetafileConvertFunction moduleOf(const QStringList &files)
{
    // The module the program looks for is loaded once; another list (tests) each time.
    static const QStringList defaultFiles = metafileModuleFiles();
    static Module loaded;
    const bool isDefault = files == defaultFiles;
    if (isDefault && loaded.convert)
        return loaded.convert;
    const Module module = loadModule(files);
    if (!module.convert) {
        throw AppError(
            QStringLiteral("Рисунки EMF и WMF не читаются: не загружается модуль метафайлов "
                           "«%1» (%2). Переустановите программу.")
                .arg(QDir::toNativeSeparators(files.value(0)), module.problem));
    }
    // Reached only after a successful load. A failure throws above and is not remembered, so the
    // next call searches again.
    if (isDefault)
        loaded = module;
    return module.convert;
}

} // namespace

QStringList metafileModuleFiles()
{
    const QString name = QStringLiteral(SHUTTER_METAFILE_MODULE_NAME);
    QStringList files;
    if (QCoreApplication::instance()) {
        const QDir here(QCoreApplication::applicationDirPath());
        files << here.filePath(name)
              << QDir::cleanPath(here.filePath(QStringLiteral(SHUTTER_METAFILE_INSTALLED_DIR)
                                               + QLatin1Char('/') + name));
    }
    const QString built = QDir(QStringLiteral(SHUTTER_METAFILE_BUILD_DIR)).filePath(name);
    // The build directory may be the program's own; the check keeps one file from being tried and
    // reported twice.
    if (!files.contains(built))
        files << built;
    return files;
}

void loadMetafileModule()
{
    moduleOf(metafileModuleFiles());
}

QImage convertMetafile(MetafileKind kind,
                       const QByteArray &bytes,
                       const QString &fileName,
                       const QStringList &moduleFiles)
{
    const MetafileConvertFunction convert = moduleOf(moduleFiles);
    MetafileConversion result;
    convert(int(kind), &bytes, kMaxPictureSide, &result);
    switch (result.status) {
    case MetafileConversion::Done:
        return result.image;
    case MetafileConversion::TooLarge:
        // Throws its own message for a side over the limit. If it returns, the break leads to the
        // general error below, so no path gives back an empty result.
        checkMetafilePictureSize(result.pictureSize, fileName);
        break;
    case MetafileConversion::LibraryNotStarted:
        throw AppError(
            QStringLiteral("Метафайл «%1» не прочитан: библиотека метафайлов не запустилась "
                           "(не хватило памяти?).")
                .arg(QDir::toNativeSeparators(fileName)));
    case MetafileConversion::NotValid:
        break;
    }
    throw AppError(
        QStringLiteral("Метафайл «%1» не читается: библиотека метафайлов не нашла в нём рисунка.")
            .arg(QDir::toNativeSeparators(fileName)));
}

QImage convertMetafile(MetafileKind kind, const QByteArray &bytes, const QString &fileName)
{
    return convertMetafile(kind, bytes, fileName, metafileModuleFiles());
}
