#include "PictureLoader.h"

#include "data/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace {

const QString kBadMetafile = QStringLiteral("Metafile is not valid");

quint32 le32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uchar *>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// Draws an SVG document at its own size onto a transparent picture.
QPixmap renderSvg(const QByteArray &svg)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        throw AppError(kBadMetafile);
    QSize size = renderer.defaultSize();
    if (size.isEmpty())
        throw AppError(kBadMetafile);
    // A metafile can claim any frame; keep the picture to a sane size.
    size = size.boundedTo(QSize(8192, 8192));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return QPixmap::fromImage(image);
}

// Enhanced metafile: libemf2svg converts it to SVG. The header is checked first, so that
// only a file that is an EMF reaches the converter.
QPixmap loadEmf(QByteArray bytes)
{
    constexpr quint32 kHeaderType = 1;
    constexpr quint32 kSignature = 0x464D4520; // " EMF"
    if (bytes.size() < 88 || le32(bytes, 0) != kHeaderType || le32(bytes, 40) != kSignature
        || le32(bytes, 4) < 88 || le32(bytes, 4) > quint32(bytes.size()))
        throw AppError(kBadMetafile);

    generatorOptions options{};
    options.nameSpace = const_cast<char *>("");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(bytes.data(), size_t(bytes.size()), &out, &outLength, &options);
    const QByteArray svg = out ? QByteArray(out, qsizetype(outLength)) : QByteArray();
    std::free(out);
    if (!ok || svg.isEmpty())
        throw AppError(kBadMetafile);
    return renderSvg(svg);
}

// Windows metafile (with or without the placeable header): libwmf plays it into its SVG
// device in memory.
QPixmap loadWmf(QByteArray bytes)
{
    constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
    const int standardAt = bytes.size() >= 4 && le32(bytes, 0) == kPlaceableKey ? 22 : 0;
    if (bytes.size() < standardAt + 18)
        throw AppError(kBadMetafile);
    const quint16 type = le16(bytes, standardAt);
    const quint16 headerWords = le16(bytes, standardAt + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        throw AppError(kBadMetafile);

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
    wmf_error_t err = wmf_mem_open(api, reinterpret_cast<unsigned char *>(bytes.data()),
                                   long(bytes.size()));
    wmfD_Rect bbox{};
    if (err == wmf_E_None)
        err = wmf_scan(api, 0, &bbox);
    if (err == wmf_E_None) {
        wmf_svg_t *device = WMF_SVG_GetData(api);
        unsigned int width = 0;
        unsigned int height = 0;
        err = wmf_display_size(api, &width, &height, 96, 96);
        if (err == wmf_E_None && (width == 0 || height == 0))
            err = wmf_E_BadFormat;
        if (err == wmf_E_None) {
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
    if (err != wmf_E_None || svg.isEmpty())
        throw AppError(kBadMetafile);
    return renderSvg(svg);
}

// JPEG, bitmap and icon through Qt's image readers. The content is read by the reader that
// the content calls for ("Unsupported image format" when none); a picture of another type
// than its extension says is read as that type, which fails with that reader's message.
QPixmap loadRaster(QFile &file, const QByteArray &format)
{
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray found = reader.format();
    const bool sameType = found == format || (format == "jpeg" && found == "jpg");
    if (!found.isEmpty() && !sameType) {
        file.seek(0);
        QImageReader typed(&file, format);
        const QImage image = typed.read();
        if (image.isNull())
            throw AppError(typed.errorString());
        return QPixmap::fromImage(image);
    }
    const QImage image = reader.read();
    if (image.isNull())
        throw AppError(reader.errorString());
    return QPixmap::fromImage(image);
}

} // namespace

QStringList pictureExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
            QStringLiteral("ico"), QStringLiteral("emf"), QStringLiteral("wmf")};
}

QPixmap loadPicture(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString extension = info.suffix();
    const QString ext = extension.toLower();
    if (!pictureExtensions().contains(ext))
        throw AppError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension));

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(QDir::toNativeSeparators(info.absoluteFilePath()),
                                file.errorString()));
    }

    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return loadRaster(file, "jpeg");
    if (ext == QLatin1String("bmp"))
        return loadRaster(file, "bmp");
    if (ext == QLatin1String("ico"))
        return loadRaster(file, "ico");
    const QByteArray bytes = file.readAll();
    if (ext == QLatin1String("emf"))
        return loadEmf(bytes);
    return loadWmf(bytes);
}
