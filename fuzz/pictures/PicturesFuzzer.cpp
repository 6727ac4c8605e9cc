// The picture loader over any bytes: JPEG, bitmap, icon, enhanced metafile and metafile.
// Every input either gives a picture of a sane size or is refused with a message; nothing
// reads past a buffer, asks for gigabytes or hangs.
//
// Input: the first byte picks the file-name extension (its value modulo 5: jpg, bmp, ico,
// emf, wmf), the rest are the file's bytes.

#include "base/AppError.h"
#include "dialogs/MetafileModule.h"
#include "dialogs/PictureLoader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The metafiles are drawn with QPainter, which needs a GUI application (no display).
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    // The metafile libraries are reached through their module: without it every metafile
    // would be refused with the same message and the libraries never fed.
    try {
        loadMetafileModule();
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString extensions[] = {QStringLiteral("jpg"),
                                         QStringLiteral("bmp"),
                                         QStringLiteral("ico"),
                                         QStringLiteral("emf"),
                                         QStringLiteral("wmf")};
    const QString &extension = extensions[data[0] % 5];
    // The input itself, not a copy: its end is where the driver put it (a guard page in the
    // plain driver), so that the checks reading past it fault as well.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1),
                                                     qsizetype(size - 1));
    try {
        const QImage image = decodePicture(bytes, extension, QStringLiteral("logo.") + extension);
        if ((extension == QLatin1String("emf") || extension == QLatin1String("wmf"))
            && (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)) {
            std::fprintf(stderr, "metafile picture of %d x %d\n", image.width(), image.height());
            std::abort();
        }
    } catch (const AppError &) {
        // refused with a message: what a damaged file is to get
    }
    return 0;
}
