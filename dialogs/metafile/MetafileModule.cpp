// The metafile module: EMF through libemf2svg, WMF through libwmf, both drawn from the SVG
// they give by QtSvg. Only bytes that passed the program's structural checks arrive here, and
// each library reads them from a copy followed by a guard page, so that a read past their end
// that the checks missed faults instead of reading other memory unseen.

#include "GuardedBuffer.h"
#include "MetafileModuleApi.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace {

// Draws an SVG document at its own size onto a transparent picture.
void renderSvg(const QByteArray &svg, int maxSide, MetafileConversion *result)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    const QSize size = renderer.defaultSize();
    if (size.isEmpty())
        return;
    if (size.width() > maxSide || size.height() > maxSide) {
        result->status = MetafileConversion::TooLarge;
        result->pictureSize = size;
        return;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    result->image = image;
    result->status = MetafileConversion::Done;
}

// Enhanced metafile: libemf2svg converts it to SVG.
void convertEmf(const QByteArray &bytes, int maxSide, MetafileConversion *result)
{
    GuardedBuffer input(bytes.constData(), size_t(bytes.size()));
    if (!input.isValid()) {
        result->status = MetafileConversion::LibraryNotStarted;
        return;
    }
    generatorOptions options{};
    options.nameSpace = const_cast<char *>("");
    options.verbose = false;
    // The EMF+ records inside comments are not interpreted: the plain records that every
    // EMF+ file carries along are drawn instead.
    options.emfplus = false;
    options.svgDelimiter = true;
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(input.data(), input.size(), &out, &outLength, &options);
    const QByteArray svg = out ? QByteArray(out, qsizetype(outLength)) : QByteArray();
    std::free(out);
    if (!ok || svg.isEmpty())
        return;
    renderSvg(svg, maxSide, result);
}

// Windows metafile (with or without the placeable header): libwmf plays it into its SVG
// device in memory.
void convertWmf(const QByteArray &bytes, int maxSide, MetafileConversion *result)
{
    GuardedBuffer input(bytes.constData(), size_t(bytes.size()));
    if (!input.isValid()) {
        result->status = MetafileConversion::LibraryNotStarted;
        return;
    }
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR
                                | WMF_OPT_NO_DEBUG;
    wmfAPI *api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        result->status = MetafileConversion::LibraryNotStarted;
        return;
    }

    QByteArray svg;
    bool tooLarge = false;
    unsigned int width = 0;
    unsigned int height = 0;
    wmf_error_t err = wmf_mem_open(api,
                                   reinterpret_cast<unsigned char *>(input.data()),
                                   long(input.size()));
    wmfD_Rect bbox{};
    if (err == wmf_E_None)
        err = wmf_scan(api, 0, &bbox);
    if (err == wmf_E_None) {
        wmf_svg_t *device = WMF_SVG_GetData(api);
        err = wmf_display_size(api, &width, &height, 96, 96);
        if (err == wmf_E_None && (width == 0 || height == 0))
            err = wmf_E_BadFormat;
        tooLarge = width > unsigned(maxSide) || height > unsigned(maxSide);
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
    if (tooLarge) {
        result->status = MetafileConversion::TooLarge;
        result->pictureSize = QSize(int(std::min(width, 1u << 30)), int(std::min(height, 1u << 30)));
        return;
    }
    if (err != wmf_E_None || svg.isEmpty())
        return;
    renderSvg(svg, maxSide, result);
}

} // namespace

extern "C" Q_DECL_EXPORT int shutterMetafileModuleVersion()
{
    return kMetafileModuleVersion;
}

extern "C" Q_DECL_EXPORT void shutterConvertMetafile(int kind,
                                                     const QByteArray *bytes,
                                                     int maxSide,
                                                     MetafileConversion *result)
{
    *result = MetafileConversion();
    if (kind == int(MetafileKind::Emf))
        convertEmf(*bytes, maxSide, result);
    else if (kind == int(MetafileKind::Wmf))
        convertWmf(*bytes, maxSide, result);
}
