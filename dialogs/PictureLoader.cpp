#include "PictureLoader.h"

#include "MetafileCheck.h"

#include "data/AppError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace {

const QString kBadMetafile = QStringLiteral("Metafile is not valid");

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
    struct Closer {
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

// Draws an SVG document at its own size onto a transparent picture.
QImage renderSvg(const QByteArray &svg, const QString &fileName)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        throw AppError(kBadMetafile);
    const QSize size = renderer.defaultSize();
    if (size.isEmpty())
        throw AppError(kBadMetafile);
    checkMetafilePictureSize(size, fileName);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw AppError(kBadMetafile);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

// Enhanced metafile: libemf2svg converts it to SVG. Only bytes whose header and records
// passed the checks reach the converter.
QImage loadEmf(const QByteArray &file, const QString &fileName)
{
    QByteArray bytes = checkedEmf(file, fileName);
    generatorOptions options{};
    options.nameSpace = const_cast<char *>("");
    options.verbose = false;
    // The EMF+ records inside comments are not interpreted: the plain records that every
    // EMF+ file carries along are drawn instead.
    options.emfplus = false;
    options.svgDelimiter = true;
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(bytes.data(), size_t(bytes.size()), &out, &outLength, &options);
    const QByteArray svg = out ? QByteArray(out, qsizetype(outLength)) : QByteArray();
    std::free(out);
    if (!ok || svg.isEmpty())
        throw AppError(kBadMetafile);
    return renderSvg(svg, fileName);
}

// Windows metafile (with or without the placeable header): libwmf plays it into its SVG
// device in memory.
QImage loadWmf(const QByteArray &file, const QString &fileName)
{
    QByteArray bytes = checkedWmf(file, fileName);

    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR
                                | WMF_OPT_NO_DEBUG;
    wmfAPI *api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        throw AppError(QStringLiteral("The metafile library could not be started"));
    }

    QByteArray svg;
    bool tooLarge = false;
    unsigned int width = 0;
    unsigned int height = 0;
    wmf_error_t err = wmf_mem_open(api, reinterpret_cast<unsigned char *>(bytes.data()),
                                   long(bytes.size()));
    wmfD_Rect bbox{};
    if (err == wmf_E_None)
        err = wmf_scan(api, 0, &bbox);
    if (err == wmf_E_None) {
        wmf_svg_t *device = WMF_SVG_GetData(api);
        err = wmf_display_size(api, &width, &height, 96, 96);
        if (err == wmf_E_None && (width == 0 || height == 0))
            err = wmf_E_BadFormat;
        tooLarge = width > unsigned(kMaxPictureSide) || height > unsigned(kMaxPictureSide);
        if (err == wmf_E_None && !tooLarge) {
            device->bbox = bbox;
            device->width = width;
            device->height = height;
            device->out = wmf_stream_create(api, nullptr);
            err = wmf_play(api, 0, &bbox);
            char *buffer = nullptr;
            unsigned long length = 0;
            wmf_stream_destroy(api, device->out, &buffer, &length);
            if (buffer) {
                svg = QByteArray(buffer, qsizetype(length));
                wmf_free(api, buffer);
            }
        }
    }
    wmf_mem_close(api);
    wmf_api_destroy(api);
    if (tooLarge)
        checkMetafilePictureSize(QSize(int(std::min(width, 1u << 30)), int(std::min(height, 1u << 30))),
                                 fileName);
    if (err != wmf_E_None || svg.isEmpty())
        throw AppError(kBadMetafile);
    return renderSvg(svg, fileName);
}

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
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
            QStringLiteral("ico"), QStringLiteral("emf"), QStringLiteral("wmf")};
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
    if (ext == QLatin1String("emf"))
        return loadEmf(bytes, fileName);
    return loadWmf(bytes, fileName);
}

QPixmap loadPicture(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    checkedExtension(extension);
    return QPixmap::fromImage(decodePicture(readPictureFile(fileName), extension, fileName));
}
