#include "PictureLoader.h"

#include "MetafileCheck.h"
#include "MetafileModule.h"

#include "base/AppError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString shownPath(const QString &fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

[[noreturn]] void notRegularFile(const QString &fileName)
{
    throw AppError(QStringLiteral("Файл «%1» не является обычным файлом: рисунок читается "
                                  "только из обычного файла.")
                       .arg(shownPath(fileName)));
}

[[noreturn]] void fileTooLarge(const QString &fileName, qint64 size)
{
    constexpr qint64 kMiB = 1024 * 1024;
    throw AppError(QStringLiteral("Файл «%1» слишком велик для рисунка: %2 МБ, допускается "
                                  "не более %3 МБ.")
                       .arg(shownPath(fileName))
                       .arg((size + kMiB - 1) / kMiB)
                       .arg(kMaxPictureFileBytes / kMiB));
}

[[noreturn]] void cannotOpen(const QString &fileName, int error)
{
    throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                       .arg(shownPath(fileName), qt_error_string(error)));
}

#ifdef Q_OS_WIN
// Reads a whole picture file: only a regular file (no device, pipe or folder), at most
// kMaxPictureFileBytes.
QByteArray readPictureFile(const QString &fileName)
{
    if (QFileInfo(fileName).exists() && !QFileInfo(fileName).isFile())
        notRegularFile(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(shownPath(fileName), file.errorString()));
    if (file.isSequential())
        notRegularFile(fileName);
    if (file.size() > kMaxPictureFileBytes)
        fileTooLarge(fileName, file.size());
    // One byte more than the cap tells a file that grew while read.
    const QByteArray bytes = file.read(kMaxPictureFileBytes + 1);
    if (bytes.size() > kMaxPictureFileBytes)
        fileTooLarge(fileName, bytes.size());
    return bytes;
}
#else
// Reads a whole picture file: only a regular file (links followed), opened without blocking
// (a FIFO or a device never holds start-up), at most kMaxPictureFileBytes.
QByteArray readPictureFile(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st;
    // Looked at before opening, so that opening a device never has its side effects.
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        notRegularFile(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        cannotOpen(fileName, errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The name may have been replaced since: what counts is what was opened.
    if (::fstat(fd, &st) != 0)
        cannotOpen(fileName, errno);
    if (!S_ISREG(st.st_mode))
        notRegularFile(fileName);
    if (st.st_size > kMaxPictureFileBytes)
        fileTooLarge(fileName, st.st_size);

    // One byte more than the cap tells a file that grew while read.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > kMaxPictureFileBytes)
                fileTooLarge(fileName, bytes.size());
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaxPictureFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            cannotOpen(fileName, errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}
#endif

// JPEG, bitmap and icon through Qt's image readers. The content is read by the reader that
// the content calls for ("Unsupported image format" when none); a picture of another type
// than its extension says is read as that type, which fails with that reader's message.
QImage loadRaster(const QByteArray &bytes, const QByteArray &format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray found = reader.format();
    const bool sameType = found == format || (format == "jpeg" && found == "jpg");
    if (!found.isEmpty() && !sameType) {
        buffer.seek(0);
        QImageReader typed(&buffer, format);
        const QImage image = typed.read();
        if (image.isNull())
            throw AppError(typed.errorString());
        return image;
    }
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError(reader.errorString());
    return image;
}

QString checkedExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    if (!pictureExtensions().contains(ext))
        throw AppError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));
    return ext;
}

} // namespace

QStringList pictureExtensions()
{
    return {QStringLiteral("jpg"),
            QStringLiteral("jpeg"),
            QStringLiteral("bmp"),
            QStringLiteral("ico"),
            QStringLiteral("emf"),
            QStringLiteral("wmf")};
}

QImage decodePicture(const QByteArray &bytes, const QString &extension, const QString &fileName)
{
    const QString ext = checkedExtension(extension);
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return loadRaster(bytes, "jpeg");
    if (ext == QLatin1String("bmp"))
        return loadRaster(bytes, "bmp");
    if (ext == QLatin1String("ico"))
        return loadRaster(bytes, "ico");
    // Metafiles: only bytes whose header and records passed the checks reach the libraries.
    if (ext == QLatin1String("emf"))
        return convertMetafile(MetafileKind::Emf, checkedEmf(bytes, fileName), fileName);
    return convertMetafile(MetafileKind::Wmf, checkedWmf(bytes, fileName), fileName);
}

QPixmap loadPicture(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    checkedExtension(extension);
    return QPixmap::fromImage(decodePicture(readPictureFile(fileName), extension, fileName));
}
