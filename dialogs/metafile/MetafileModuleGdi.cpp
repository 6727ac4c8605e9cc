// The metafile module on Windows: the system draws EMF and WMF pictures itself (GDI's
// PlayEnhMetaFile and PlayMetaFile into a bitmap), so no metafile library is needed there.
// Only bytes that passed the program's structural checks arrive here, as on Linux.

#include "MetafileModuleApi.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

#include <windows.h>

namespace {

// A picture drawn twice by `play`, on white and on black: where the two differ the picture
// left the background showing, which gives each pixel's coverage (transparent where nothing
// was drawn, as the pictures drawn on Linux are).
template<typename Play>
bool drawTransparent(QSize size, Play play, QImage *out)
{
    const int w = size.width(), h = size.height();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    QImage onColour[2];
    bool ok = true;
    for (int pass = 0; pass < 2 && ok; ++pass) {
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap || !bits) {
            ok = false;
            break;
        }
        HGDIOBJ old = SelectObject(dc, bitmap);
        std::memset(bits, pass == 0 ? 0xff : 0x00, size_t(w) * size_t(h) * 4);
        const int saved = SaveDC(dc);
        ok = play(dc);
        RestoreDC(dc, saved);
        GdiFlush();
        if (ok)
            onColour[pass]
                = QImage(static_cast<const uchar *>(bits), w, h, w * 4, QImage::Format_RGB32).copy();
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    if (!ok)
        return false;
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const QRgb *white = reinterpret_cast<const QRgb *>(onColour[0].constScanLine(y));
        const QRgb *black = reinterpret_cast<const QRgb *>(onColour[1].constScanLine(y));
        QRgb *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = 255 - std::clamp(qGreen(white[x]) - qGreen(black[x]), 0, 255);
            const auto channel = [alpha](int onBlack) {
                return alpha ? std::min(255, onBlack * 255 / alpha) : 0;
            };
            to[x] = qRgba(channel(qRed(black[x])),
                          channel(qGreen(black[x])),
                          channel(qBlue(black[x])),
                          alpha);
        }
    }
    *out = image;
    return true;
}

// The size in pixels at 96 dots per inch, refused beyond `maxSide`.
bool sizeFits(QSize size, int maxSide, MetafileConversion *result)
{
    if (size.width() > maxSide || size.height() > maxSide) {
        result->status = MetafileConversion::TooLarge;
        result->pictureSize = size;
        return false;
    }
    return !size.isEmpty();
}

void convertEmfHandle(HENHMETAFILE emf, int maxSide, MetafileConversion *result)
{
    ENHMETAHEADER header{};
    if (!GetEnhMetaFileHeader(emf, sizeof header, &header))
        return;
    // The picture frame, in hundredths of a millimetre.
    const RECTL &f = header.rclFrame;
    const qint64 w = (qint64(f.right) - f.left) * 96 / 2540,
                 h = (qint64(f.bottom) - f.top) * 96 / 2540;
    const QSize size(int(std::clamp<qint64>(w, 0, 1 << 30)), int(std::clamp<qint64>(h, 0, 1 << 30)));
    if (!sizeFits(size, maxSide, result))
        return;
    const RECT to{0, 0, size.width(), size.height()};
    if (drawTransparent(
            size, [&](HDC dc) { return PlayEnhMetaFile(dc, emf, &to) != 0; }, &result->image))
        result->status = MetafileConversion::Done;
}

void convertEmf(const QByteArray &bytes, int maxSide, MetafileConversion *result)
{
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()),
                                          reinterpret_cast<const BYTE *>(bytes.constData()));
    if (!emf)
        return;
    convertEmfHandle(emf, maxSide, result);
    DeleteEnhMetaFile(emf);
}

constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
constexpr int kPlaceableSize = 22;

qint16 s16(const QByteArray &b, int at)
{
    return qint16(quint16(uchar(b[at])) | quint16(uchar(b[at + 1])) << 8);
}

// A placeable metafile names its frame and its units per inch: GDI plays the records into
// that frame. Without the placeable header, GDI makes an enhanced metafile of it, which
// tells the extent the records draw.
void convertWmf(const QByteArray &bytes, int maxSide, MetafileConversion *result)
{
    const bool placeable = bytes.size() > kPlaceableSize
                           && quint32(uchar(bytes[0])) + (quint32(uchar(bytes[1])) << 8)
                                      + (quint32(uchar(bytes[2])) << 16)
                                      + (quint32(uchar(bytes[3])) << 24)
                                  == kPlaceableKey;
    if (!placeable) {
        HENHMETAFILE emf = SetWinMetaFileBits(UINT(bytes.size()),
                                              reinterpret_cast<const BYTE *>(bytes.constData()),
                                              nullptr,
                                              nullptr);
        if (!emf)
            return;
        convertEmfHandle(emf, maxSide, result);
        DeleteEnhMetaFile(emf);
        return;
    }
    const int left = s16(bytes, 6), top = s16(bytes, 8), right = s16(bytes, 10),
              bottom = s16(bytes, 12);
    const int inch = quint16(s16(bytes, 14));
    if (inch == 0 || right == left || bottom == top)
        return;
    const QSize size(int(qAbs(qint64(right) - left) * 96 / inch),
                     int(qAbs(qint64(bottom) - top) * 96 / inch));
    if (!sizeFits(size, maxSide, result))
        return;
    const QByteArray records = bytes.mid(kPlaceableSize);
    HMETAFILE wmf = SetMetaFileBitsEx(UINT(records.size()),
                                      reinterpret_cast<const BYTE *>(records.constData()));
    if (!wmf)
        return;
    const auto play = [&](HDC dc) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, left, top, nullptr);
        SetWindowExtEx(dc, right - left, bottom - top, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetViewportExtEx(dc, size.width(), size.height(), nullptr);
        return PlayMetaFile(dc, wmf) != 0;
    };
    if (drawTransparent(size, play, &result->image))
        result->status = MetafileConversion::Done;
    DeleteMetaFile(wmf);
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
