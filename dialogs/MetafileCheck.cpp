/*
 * Checks the bytes of EMF and WMF metafiles and throws AppError when their structure does not hold
 * together. checkedEmf validates the header, then walks the records, wrapping each in an
 * EmfRecord. checkEmfRecord then tests the record's fixed length, its object numbers and the
 * arrays, texts, bitmaps and regions it points at. checkedWmf checks its headers and walks the
 * record lengths up to the end record. Each length is tested before the fields behind it are read,
 * so the order of the checks matters. Both return the bytes without what follows the metafile, and
 * pictures over kMaxPictureSide are refused.
 */
#include "MetafileCheck.h"

#include "PictureLoader.h"

#include "base/AppError.h"

#include <QDir>

#include <cstdlib>

namespace {

// Used when the leading bytes do not identify a metafile at all; once they do, the errors name the
// file and the reason.
const QString kBadMetafile = QStringLiteral("Metafile is not valid");

// Little-endian reads from a buffer whose length the caller has checked.
quint32 le32(const char *p)
{
    // Going through unsigned bytes avoids sign extension above 0x7F and works at any alignment and
    // host byte order. The bytes 20 45 4D 46 give 0x464D4520.
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}
qint32 les32(const char *p)
{
    return qint32(le32(p));
}
quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const uchar *>(p);
    return quint16(u[0] | u[1] << 8);
}
qint16 les16(const char *p)
{
    return qint16(le16(p));
}

[[noreturn]] void damaged(const QString &fileName, const QString &why)
{
    // Both values go in with one arg call, so a percent sign in the file name is not taken for a
    // placeholder.
    throw AppError(
        QStringLiteral("Метафайл «%1» повреждён: %2.").arg(QDir::toNativeSeparators(fileName), why));
}

[[noreturn]] void tooLarge(const QString &fileName, qint64 width, qint64 height)
{
    throw AppError(QStringLiteral("Метафайл «%1» задаёт рисунок %2 × %3 точек; "
                                  "допускается не более %4 × %4.")
                       .arg(QDir::toNativeSeparators(fileName))
                       .arg(width)
                       .arg(height)
                       .arg(kMaxPictureSide));
}

// One record of an enhanced metafile, its size already checked against the file.
class EmfRecord
{
public:
    EmfRecord(const char *data, quint32 size, quint32 at, const QString &fileName)
        : m_data(data)
        , m_size(size)
        , m_at(at)
        , m_fileName(fileName)
    {}

    // Needs no bounds test: the walk in checkedEmf builds a record only when at least eight bytes
    // of it are present.
    quint32 type() const { return le32(m_data); }
    // A field past the record's end reads as 0, not as an error, so needSize has to come first
    // where the field is required. The sum is 32-bit: pass fixed offsets or ones inside an array
    // already checked.
    quint32 u32(quint32 offset) const { return offset + 4 <= m_size ? le32(m_data + offset) : 0; }
    qint32 s32(quint32 offset) const { return qint32(u32(offset)); }

    // Adds the record type and its offset in the file to the reason, so callers give only what is
    // wrong.
    [[noreturn]] void fail(const QString &why) const
    {
        damaged(m_fileName,
                QStringLiteral("запись %1 по смещению %2: %3").arg(type()).arg(m_at).arg(why));
    }
    void needSize(quint64 bytes) const
    {
        if (bytes > m_size)
            fail(QStringLiteral("длина %1 байт, а нужно %2").arg(m_size).arg(bytes));
    }
    // A block of `length` bytes at `offset` from the record's start lies inside the record.
    void needBlock(quint64 offset, quint64 length, const char *what) const
    {
        // An empty block passes whatever its offset, since nothing is read from it. The sum is
        // 64-bit, so large 32-bit fields cannot wrap round to a small value.
        if (length != 0 && offset + length > m_size)
            fail(QStringLiteral("%1 выходит за конец записи").arg(QString::fromUtf8(what)));
    }
    // A counted array of `count` items of `itemBytes` starting at `offset`.
    void needArray(quint32 offset, quint64 count, quint64 itemBytes) const
    {
        // With no items the offset does not matter. Otherwise the end of the last item is compared
        // with the record: 3 points of 8 bytes at 28 need 52 bytes.
        if (count != 0)
            needSize(quint64(offset) + count * itemBytes);
    }
    // A device-independent bitmap named by an offset/size pair of the bitmap info and an
    // offset/size pair of its bits.
    void needBitmap(quint32 bmiField, quint32 bitsField) const;
    // A region: its RGNDATA header (32 bytes) and rectangles within cbRgnData bytes at `at`.
    void needRegion(quint32 at, quint32 cbRgnData) const;

    const char *m_data;
    quint32 m_size;
    // Offset from the start of the file, kept only for error messages; the checks work with
    // offsets from the record's start.
    quint32 m_at;
    // A reference, like the data pointer above: the file name and the buffer must outlive the
    // record. checkedEmf makes a new record on each turn of its loop, while both are alive.
    const QString &m_fileName;
};

// Both parameters are places in the record where an offset is stored, with the matching size four
// bytes later. The stored offsets count from the record's start.
void EmfRecord::needBitmap(quint32 bmiField, quint32 bitsField) const
{
    const quint32 offBmi = u32(bmiField);
    const quint32 cbBmi = u32(bmiField + 4);
    const quint32 offBits = u32(bitsField);
    const quint32 cbBits = u32(bitsField + 4);
    // Both sizes zero means that the record carries no bitmap, which is allowed; pixel data
    // without a description is not.
    if (cbBmi == 0) {
        if (cbBits != 0)
            fail(QStringLiteral("точки рисунка без его описания"));
        return;
    }
    needBlock(offBmi, cbBmi, "описание рисунка");
    needBlock(offBits, cbBits, "массив точек рисунка");
    // Has to precede the reads below, which reach up to byte 36 of the description.
    if (cbBmi < 40)
        fail(QStringLiteral("описание рисунка короче 40 байт"));
    const char *bmi = m_data + offBmi;
    const quint32 headerSize = le32(bmi);
    const qint32 width = les32(bmi + 4);
    const qint32 height = les32(bmi + 8);
    const quint16 bitCount = le16(bmi + 14);
    const quint32 compression = le32(bmi + 16);
    const quint32 colorsUsed = le32(bmi + 32);
    if (headerSize < 40 || headerSize > cbBmi)
        fail(QStringLiteral("длина описания рисунка %1 байт").arg(headerSize));
    // A negative height marks a bitmap stored top row first. Widening before taking the absolute
    // value keeps the smallest 32-bit number from overflowing.
    const qint64 rows = std::llabs(qint64(height));
    // Each side is limited to 65535 and the area to kMaxPictureSide squared, so a long narrow
    // bitmap may have a side above kMaxPictureSide.
    if (width <= 0 || rows == 0 || width > 65535 || rows > 65535
        || qint64(width) * rows > qint64(kMaxPictureSide) * kMaxPictureSide)
        fail(QStringLiteral("рисунок %1 × %2 точек").arg(width).arg(height));
    constexpr quint32 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5;
    const bool packed = compression == kJpeg || compression == kPng;
    // A depth of 0 is valid only for embedded JPEG or PNG data, which states its own depth.
    switch (bitCount) {
    case 0:
        if (!packed)
            fail(QStringLiteral("0 бит на точку"));
        break;
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        fail(QStringLiteral("%1 бит на точку").arg(bitCount));
    }
    quint64 tableBytes = 0;
    // Palette bitmaps have four bytes per colour after the header, and a count of 0 means the full
    // palette. At 8 bits that is 256 colours, or 1024 bytes.
    if (bitCount >= 1 && bitCount <= 8) {
        const quint64 maxColors = quint64(1) << bitCount;
        if (colorsUsed > maxColors)
            fail(QStringLiteral("палитра в %1 цветов").arg(colorsUsed));
        tableBytes = 4 * (colorsUsed ? colorsUsed : maxColors);
    } else if (compression == kBitFields) {
        // After a 40-byte header the three colour masks follow separately, 4 bytes each; longer
        // headers hold them inside.
        tableBytes = headerSize == 40 ? 12 : 0;
    }
    needBlock(offBmi, headerSize + tableBytes, "палитра рисунка");
    switch (compression) {
    case kRgb:
    case kBitFields: {
        if (compression == kBitFields && bitCount != 16 && bitCount != 32)
            fail(QStringLiteral("маски цветов при %1 битах на точку").arg(bitCount));
        // Rows are padded to whole 32-bit words. At 5 pixels of 24 bits, (120 + 31) / 32 * 4 gives
        // 16 bytes a row.
        const quint64 stride = (quint64(width) * bitCount + 31) / 32 * 4;
        if (stride * quint64(rows) > cbBits)
            fail(
                QStringLiteral("точек рисунка меньше, чем нужно для %1 × %2").arg(width).arg(height));
        break;
    }
    // The length of run-length data does not follow from the picture's sides, so only the depth is
    // matched here; needBlock has already placed the data inside the record.
    case kRle8:
    case kRle4:
        if (bitCount != (compression == kRle8 ? 8 : 4))
            fail(QStringLiteral("сжатие не подходит к %1 битам на точку").arg(bitCount));
        break;
    case kJpeg:
    case kPng:
        break;
    default:
        fail(QStringLiteral("неизвестное сжатие рисунка %1").arg(compression));
    }
}

void EmfRecord::needRegion(quint32 at, quint32 cbRgnData) const
{
    needBlock(at, cbRgnData, "область");
    // A length of 0 also fails here, although needBlock lets it through. A caller for which no
    // region is valid has to test for that first.
    if (cbRgnData < 32)
        fail(QStringLiteral("область короче 32 байт"));
    const quint32 count = u32(at + 8);
    // Subtracting is possible because the length is at least 32 by now. Two rectangles need 2 * 16
    // = 32 bytes after the header, so 64 in all.
    if (quint64(count) * 16 > cbRgnData - 32)
        fail(QStringLiteral("прямоугольники области выходят за её конец"));
}

// Record types whose drawing reads fields past the first eight bytes.
enum : quint32 {
    // These numbers are the record types as stored in the file, so they must not be renumbered.
    EmrHeader = 1,
    EmrPolyBezier = 2,
    EmrPolygon = 3,
    EmrPolyline = 4,
    EmrPolyBezierTo = 5,
    EmrPolylineTo = 6,
    EmrPolyPolyline = 7,
    EmrPolyPolygon = 8,
    EmrEof = 14,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39,
    EmrDeleteObject = 40,
    EmrSelectPalette = 48,
    EmrCreatePalette = 49,
    EmrSetPaletteEntries = 50,
    EmrResizePalette = 51,
    EmrPolyDraw = 56,
    EmrComment = 70,
    EmrFillRgn = 71,
    EmrFrameRgn = 72,
    EmrInvertRgn = 73,
    EmrPaintRgn = 74,
    EmrExtSelectClipRgn = 75,
    EmrBitBlt = 76,
    EmrStretchBlt = 77,
    EmrMaskBlt = 78,
    EmrPlgBlt = 79,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutA = 83,
    EmrExtTextOutW = 84,
    EmrPolyBezier16 = 85,
    EmrPolygon16 = 86,
    EmrPolyline16 = 87,
    EmrPolyBezierTo16 = 88,
    EmrPolylineTo16 = 89,
    EmrPolyPolyline16 = 90,
    EmrPolyPolygon16 = 91,
    EmrPolyDraw16 = 92,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
    EmrExtCreatePen = 95,
    EmrPolyTextOutA = 96,
    EmrPolyTextOutW = 97,
    EmrCreateColorSpace = 99,
    EmrSetColorSpace = 100,
    EmrDeleteColorSpace = 101,
    EmrSmallTextOut = 108,
    EmrAlphaBlend = 114,
    EmrTransparentBlt = 116,
    EmrGradientFill = 118,
    EmrCreateColorSpaceW = 122,
};

// The fixed part of each record type, in bytes (MS-EMF); types not listed need only the
// eight bytes of type and size.
quint32 fixedSize(quint32 type)
{
    // Types given as bare numbers get no check beyond this length; the named ones are handled
    // further in checkEmfRecord. A size returned here must cover each fixed field read there.
    switch (type) {
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 26:
    case 27:
    case 54:
        return 16;
    case EmrEof:
    case 15:
        return 20;
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
    case 34:
    case 57:
    case 58:
    case 67:
    case 98:
    case 115:
        return 12;
    case 23:
        return 32;
    case 29:
    case 30:
    case 31:
    case 32:
    case 42:
    case 43:
    case 53:
    case 62:
    case 63:
    case 64:
        return 24;
    case 35:
        return 32;
    case 36:
        return 36;
    case EmrSelectObject:
    case EmrDeleteObject:
    case EmrSelectPalette:
    case EmrSetColorSpace:
    case EmrDeleteColorSpace:
        return 12;
    case EmrCreatePen:
        return 28;
    case EmrCreateBrushIndirect:
        return 24;
    case 41:
        return 28;
    case 44:
        return 32;
    case 45:
    case 46:
    case 47:
    case 55:
        return 40;
    case EmrCreatePalette:
        return 16;
    case EmrSetPaletteEntries:
        return 20;
    case EmrResizePalette:
        return 16;
    case EmrPolyBezier:
    case EmrPolygon:
    case EmrPolyline:
    case EmrPolyBezierTo:
    case EmrPolylineTo:
    case EmrPolyDraw:
    case EmrPolyBezier16:
    case EmrPolygon16:
    case EmrPolyline16:
    case EmrPolyBezierTo16:
    case EmrPolylineTo16:
    case EmrPolyDraw16:
        return 28;
    case EmrPolyPolyline:
    case EmrPolyPolygon:
    case EmrPolyPolyline16:
    case EmrPolyPolygon16:
        return 32;
    case EmrComment:
        return 12;
    case EmrFillRgn:
        return 32;
    case EmrFrameRgn:
        return 40;
    case EmrInvertRgn:
    case EmrPaintRgn:
        return 28;
    case EmrExtSelectClipRgn:
        return 16;
    case EmrBitBlt:
        // Reaches exactly to the end of the bitmap fields, which needBitmap reads from 84 to 99.
        return 100;
    case EmrStretchBlt:
    case EmrAlphaBlend:
    case EmrTransparentBlt:
        return 108;
    case EmrMaskBlt:
        return 128;
    case EmrPlgBlt:
        return 140;
    case EmrSetDiBitsToDevice:
        return 76;
    case EmrStretchDiBits:
        return 80;
    case EmrExtCreateFontIndirectW:
        return 104;
    case EmrExtTextOutA:
    case EmrExtTextOutW:
        // The text description starts at 36 and takes 40 bytes, which makes 76.
        return 76;
    case EmrCreateMonoBrush:
    case EmrCreateDibPatternBrushPt:
        return 32;
    case EmrExtCreatePen:
        return 52;
    case EmrPolyTextOutA:
    case EmrPolyTextOutW:
        return 40;
    case EmrCreateColorSpace:
        // Type, size and object index take 12 bytes, and the ANSI colour space structure 328. The
        // wide version below has 588, followed by two more 32-bit fields.
        return 12 + 328;
    case EmrCreateColorSpaceW:
        return 12 + 588 + 8;
    case EmrSmallTextOut:
        return 36;
    case EmrGradientFill:
        return 36;
    case 102:
        return 48; // EMR_PIXELFORMAT
    default:
        return 8;
    }
}

// A text record's characters and spacing array (EMRTEXT at `at`).
void needText(const EmfRecord &r, quint32 at, quint64 charBytes)
{
    // Without a rectangle its 16 bytes are absent, so the spacing offset moves from 36 to 20. The
    // other flag gives each character two spacing values: 10 characters then need 80 bytes, not
    // 40.
    constexpr quint32 kNoRect = 0x100, kPdy = 0x2000;
    const quint32 chars = r.u32(at + 8);
    const quint32 offString = r.u32(at + 12);
    const quint32 options = r.u32(at + 16);
    if (chars == 0)
        return;
    r.needBlock(offString, chars * charBytes, "текст");
    const quint32 offDx = r.u32(options & kNoRect ? at + 20 : at + 36);
    if (offDx != 0)
        r.needBlock(offDx, quint64(chars) * (options & kPdy ? 8 : 4), "расстановка букв");
}

// Checks what drawing record `r` will follow beyond its fixed part; `handles` is the size of
// the object table the header declares.
void checkEmfRecord(const EmfRecord &r, quint32 handles)
{
    const quint32 type = r.type();
    // Must come first: after it, the fixed fields read below really lie in the record and are not
    // zeros supplied by u32.
    r.needSize(fixedSize(type));
    constexpr quint32 kStock = 0x80000000u;
    // The first switch checks object numbers, the second checks variable data. A type such as
    // EmrCreateMonoBrush appears in both.
    switch (type) {
    case EmrSelectObject:
    case EmrDeleteObject:
    case EmrSelectPalette:
    case EmrSetColorSpace:
    case EmrDeleteColorSpace: {
        // The high bit marks a stock object, which has no slot in the metafile's table. Any other
        // number must be below the declared table size.
        const quint32 index = r.u32(8);
        if (!(index & kStock) && index >= handles)
            r.fail(QStringLiteral("объект %1 при %2 объектах в заголовке").arg(index).arg(handles));
        break;
    }
    case EmrCreatePen:
    case EmrCreateBrushIndirect:
    case EmrCreatePalette:
    case EmrSetPaletteEntries:
    case EmrResizePalette:
    case EmrExtCreateFontIndirectW:
    case EmrCreateMonoBrush:
    case EmrCreateDibPatternBrushPt:
    case EmrExtCreatePen:
    case EmrCreateColorSpace:
    case EmrCreateColorSpaceW: {
        const quint32 index = r.u32(8);
        // Slot 0 is reserved for the metafile itself, so nothing may be created there. With 5
        // handles the valid slots are 1 to 4.
        if (index == 0 || index >= handles)
            r.fail(QStringLiteral("объект %1 при %2 объектах в заголовке").arg(index).arg(handles));
        break;
    }
    case EmrFillRgn:
    case EmrFrameRgn: {
        const quint32 brush = r.u32(28);
        if (!(brush & kStock) && brush >= handles)
            r.fail(QStringLiteral("объект %1 при %2 объектах в заголовке").arg(brush).arg(handles));
        break;
    }
    default:
        break;
    }
    switch (type) {
    case EmrEof:
        // The end record can carry a palette: the entry count is at 8 and the offset of the
        // entries at 12.
        r.needArray(r.u32(12), r.u32(8), 4);
        break;
    case EmrPolyBezier:
    case EmrPolygon:
    case EmrPolyline:
    case EmrPolyBezierTo:
    case EmrPolylineTo:
        // A point is two 32-bit coordinates, 8 bytes; the 16-bit record types below take 4.
        r.needArray(28, r.u32(24), 8);
        break;
    case EmrPolyBezier16:
    case EmrPolygon16:
    case EmrPolyline16:
    case EmrPolyBezierTo16:
    case EmrPolylineTo16:
        r.needArray(28, r.u32(24), 4);
        break;
    case EmrPolyDraw:
        // Each point brings one extra byte for its kind: 8 + 1 here, and 4 + 1 in the 16-bit form.
        r.needArray(28, r.u32(24), 9);
        break;
    case EmrPolyDraw16:
        r.needArray(28, r.u32(24), 5);
        break;
    case EmrPolyPolyline:
    case EmrPolyPolygon:
    case EmrPolyPolyline16:
    case EmrPolyPolygon16: {
        const quint32 polygons = r.u32(24);
        const quint32 points = r.u32(28);
        const quint64 pointBytes = type == EmrPolyPolyline || type == EmrPolyPolygon ? 8 : 4;
        // Done before the loop, so that the number of figures is bounded by the record and each
        // count read is real. Two figures with 7 points of 8 bytes need 32 + 8 + 56 = 96 bytes.
        r.needSize(32 + quint64(polygons) * 4 + quint64(points) * pointBytes);
        quint64 sum = 0;
        for (quint32 i = 0; i < polygons; ++i)
            sum += r.u32(32 + 4 * i);
        // The figures may use fewer points than are stored, but not more. The 64-bit sum cannot
        // wrap.
        if (sum > points)
            r.fail(QStringLiteral("в фигурах %1 точек, а записано %2").arg(sum).arg(points));
        break;
    }
    case EmrCreatePalette:
        // The entry count is a 16-bit field, so u32 does not fit; the fixed size of 16 covers
        // these two bytes.
        r.needArray(16, le16(r.m_data + 14), 4);
        break;
    case EmrSetPaletteEntries:
        r.needArray(20, r.u32(16), 4);
        break;
    case EmrComment:
        r.needBlock(12, r.u32(8), "комментарий");
        break;
    case EmrFillRgn:
        r.needRegion(32, r.u32(24));
        break;
    case EmrFrameRgn:
        r.needRegion(40, r.u32(24));
        break;
    case EmrInvertRgn:
    case EmrPaintRgn:
        r.needRegion(28, r.u32(24));
        break;
    case EmrExtSelectClipRgn:
        // A zero length means no region comes with the record, and needRegion would reject it.
        if (r.u32(8) != 0)
            r.needRegion(16, r.u32(8));
        break;
    case EmrBitBlt:
    case EmrStretchBlt:
    case EmrAlphaBlend:
    case EmrTransparentBlt:
        r.needBitmap(84, 92);
        break;
    case EmrMaskBlt:
        // The first pair of fields describes the source picture and the second the mask. Either
        // may be absent, which needBitmap accepts when both its sizes are zero.
        r.needBitmap(84, 92);
        r.needBitmap(112, 120);
        break;
    case EmrPlgBlt:
        r.needBitmap(96, 104);
        r.needBitmap(124, 132);
        break;
    case EmrSetDiBitsToDevice:
    case EmrStretchDiBits:
        r.needBitmap(48, 56);
        break;
    case EmrCreateMonoBrush:
    case EmrCreateDibPatternBrushPt:
        r.needBitmap(16, 24);
        break;
    case EmrExtCreatePen:
        r.needBitmap(12, 20);
        r.needArray(52, r.u32(48), 4);
        break;
    case EmrExtTextOutA:
        needText(r, 36, 1);
        break;
    case EmrExtTextOutW:
        needText(r, 36, 2);
        break;
    case EmrPolyTextOutA:
    case EmrPolyTextOutW: {
        const quint32 strings = r.u32(36);
        // Bounds the loop as well: once all descriptions fit in the record, the offsets computed
        // from i fit in 32 bits.
        r.needArray(40, strings, 40);
        for (quint32 i = 0; i < strings; ++i)
            needText(r, 40 + 40 * i, type == EmrPolyTextOutA ? 1 : 2);
        break;
    }
    case EmrSmallTextOut: {
        constexpr quint32 kNoRect = 0x100, kSmallChars = 0x200;
        const quint32 options = r.u32(20);
        // The 16-byte rectangle comes between the fixed part and the characters unless the flag
        // leaves it out, so the text starts at 52 or at 36.
        const quint32 textAt = options & kNoRect ? 36 : 52;
        r.needArray(textAt, r.u32(16), options & kSmallChars ? 1 : 2);
        break;
    }
    case EmrGradientFill: {
        const quint32 vertices = r.u32(24);
        const quint32 parts = r.u32(28);
        const quint32 mode = r.u32(32);
        // Mode 2 is triangles, with three vertex numbers of 4 bytes each; rectangles have two.
        // Four vertices and two triangles need 36 + 64 + 24 = 124 bytes.
        r.needSize(36 + quint64(vertices) * 16 + quint64(parts) * (mode == 2 ? 12 : 8));
        break;
    }
    default:
        break;
    }
}

// Where the first 16-bit zero at or after `from` lies inside the first `end` bytes, or -1.
qint64 zeroUnitAt(const char *d, quint64 from, quint64 end)
{
    for (quint64 at = from; at + 2 <= end; at += 2)
        if (le16(d + at) == 0)
            return qint64(at);
    return -1;
}

// The description of an enhanced metafile's header as the library reads it whenever its
// offset is not 0, whatever its count says: `chars` UTF-16 units at the offset (up to and
// with a zero unit when `chars` is 0), the string there up to its zero unit, and a second
// string just after that zero, read the same way. All of it within the first `end` bytes.
bool descriptionReadable(const char *d, quint64 end, quint64 at, quint64 chars)
{
    // With a count, both strings are taken at that full length; with none, each must have a zero
    // unit before the end.
    const auto stringFits = [&](quint64 from) {
        return chars != 0 ? from + 2 * chars <= end : zeroUnitAt(d, from, end) >= 0;
    };
    if (!stringFits(at))
        return false;
    // The zero is needed even when a count is given, because the second string is located by it.
    // With 5 units at 108 and a zero at 116, the second string starts at 118 and must end by 128.
    const qint64 firstZero = zeroUnitAt(d, at, end);
    return firstZero >= 0 && stringFits(quint64(firstZero) + 2);
}

} // namespace

QByteArray checkedEmf(const QByteArray &bytes, const QString &fileName)
{
    constexpr quint32 kSignature = 0x464D4520; // " EMF"
    const char *d = bytes.constData();
    const quint64 fileSize = quint64(bytes.size());
    // The length test stands first, so the reads after it, and all fixed header fields up to byte
    // 88, stay inside the buffer.
    if (fileSize < 88 || le32(d) != EmrHeader || le32(d + 40) != kSignature)
        throw AppError(kBadMetafile);

    const quint32 headerSize = le32(d + 4);
    if (headerSize < 88 || headerSize % 4 != 0 || headerSize > fileSize)
        damaged(fileName,
                QStringLiteral("длина заголовка %1 байт при длине файла %2 байт")
                    .arg(headerSize)
                    .arg(fileSize));
    const quint32 total = le32(d + 48);
    // The file may be longer than the header says; the surplus is ignored and cut off on return.
    // From here on, total and not the file size is the limit.
    if (total < headerSize || total % 4 != 0 || total > fileSize)
        damaged(fileName,
                QStringLiteral("заголовок называет длину %1 байт, а в файле %2 байт")
                    .arg(total)
                    .arg(fileSize));
    const quint32 handles = le16(d + 56);
    if (handles == 0)
        damaged(fileName, QStringLiteral("таблица объектов в заголовке пуста"));
    const quint32 descriptionChars = le32(d + 60);
    const quint32 descriptionAt = le32(d + 64);
    if (descriptionChars != 0
        && (descriptionAt < 88
            || quint64(descriptionAt) + 2 * quint64(descriptionChars) > headerSize))
        damaged(fileName, QStringLiteral("описание выходит за конец заголовка"));
    // A separate test from the one above: it covers a count of 0 with an offset set, and the
    // second string, and lets them reach to the end of the metafile.
    if (descriptionAt != 0 && !descriptionReadable(d, total, descriptionAt, descriptionChars))
        damaged(fileName, QStringLiteral("описание выходит за конец файла"));
    const quint32 paletteEntries = le32(d + 68);
    if (paletteEntries > 65536)
        damaged(fileName, QStringLiteral("палитра в %1 цветов").arg(paletteEntries));
    // The pixel format fields occupy bytes 88 to 99, so they exist only in a header of at least
    // 100 bytes.
    if (headerSize >= 100) {
        const quint32 pixelFormatBytes = le32(d + 88);
        const quint32 pixelFormatAt = le32(d + 92);
        if (pixelFormatBytes != 0
            && (pixelFormatAt < 88 || quint64(pixelFormatAt) + pixelFormatBytes > headerSize))
            damaged(fileName, QStringLiteral("формат точек выходит за конец заголовка"));
    }
    if (les32(d + 72) <= 0 || les32(d + 76) <= 0 || les32(d + 80) <= 0 || les32(d + 84) <= 0)
        damaged(fileName, QStringLiteral("размеры эталонного устройства не положительны"));

    // Bounds in device pixels, frame in hundredths of a millimetre (96 pixels to the inch).
    const qint64 boundsWidth = qint64(les32(d + 16)) - les32(d + 8);
    // Coordinates are widened before subtracting, so extreme 32-bit values cannot overflow.
    const qint64 boundsHeight = qint64(les32(d + 20)) - les32(d + 12);
    const qint64 frameWidth = qint64(les32(d + 32)) - les32(d + 24);
    const qint64 frameHeight = qint64(les32(d + 36)) - les32(d + 28);
    // Bounds include their last pixel, so an empty picture has its right edge one less than its
    // left, a difference of -1. The frame has no such case.
    if (boundsWidth < -1 || boundsHeight < -1 || frameWidth < 0 || frameHeight < 0)
        damaged(fileName, QStringLiteral("рамка рисунка вывернута"));
    // There are 2540 hundredths of a millimetre in an inch: a frame 21000 wide gives 21000 * 96 /
    // 2540 = 793 pixels.
    const qint64 framePxWidth = frameWidth * 96 / 2540;
    const qint64 framePxHeight = frameHeight * 96 / 2540;
    if (boundsWidth > kMaxPictureSide || boundsHeight > kMaxPictureSide)
        tooLarge(fileName, boundsWidth, boundsHeight);
    if (framePxWidth > kMaxPictureSide || framePxHeight > kMaxPictureSide)
        tooLarge(fileName, framePxWidth, framePxHeight);

    // Every record: at least its type and size, a whole number of 32-bit words, inside the
    // file, with what it points at inside itself; the last one is the end record.
    quint32 at = headerSize;
    for (;;) {
        if (quint64(at) + 8 > total)
            damaged(fileName, QStringLiteral("нет записи конца метафайла"));
        const quint32 size = le32(d + at + 4);
        // The subtraction cannot wrap, since the test above left at least 8 bytes. The minimum
        // size also makes each step move forward, so the loop ends.
        if (size < 8 || size % 4 != 0 || size > total - at)
            damaged(fileName,
                    QStringLiteral("запись %1 по смещению %2 длиной %3 байт выходит "
                                   "за конец файла или не кратна 4")
                        .arg(le32(d + at))
                        .arg(at)
                        .arg(size));
        const EmfRecord record(d + at, size, at, fileName);
        if (record.type() == EmrHeader)
            record.fail(QStringLiteral("второй заголовок"));
        // Runs before the test for the end record, so that record's own palette is checked too.
        checkEmfRecord(record, handles);
        if (record.type() == EmrEof)
            break;
        at += size;
    }
    // Keeps the length declared in the header, even if the end record comes earlier.
    return bytes.left(qsizetype(total));
}

QByteArray checkedWmf(const QByteArray &bytes, const QString &fileName)
{
    constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
    const char *d = bytes.constData();
    const quint64 fileSize = quint64(bytes.size());
    const bool placeable = fileSize >= 4 && le32(d) == kPlaceableKey;
    // A placeable file puts 22 bytes before the standard header. Offsets taken from h below do not
    // include them.
    const quint32 start = placeable ? 22 : 0;
    if (fileSize < start + 18)
        throw AppError(kBadMetafile);
    const char *h = d + start;
    const quint16 type = le16(h);
    const quint16 headerWords = le16(h + 2);
    const quint16 version = le16(h + 4);
    // The header size is in 16-bit words, so 9 stands for the 18 bytes required above.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        throw AppError(kBadMetafile);

    if (placeable) {
        // The corners may come in either order, so the absolute difference is used; only an empty
        // box is refused.
        const qint64 width = std::llabs(qint64(les16(d + 10)) - les16(d + 6));
        const qint64 height = std::llabs(qint64(les16(d + 12)) - les16(d + 8));
        const quint16 unitsPerInch = le16(d + 14);
        if (unitsPerInch == 0 || width == 0 || height == 0)
            damaged(fileName, QStringLiteral("пустая рамка рисунка"));
        // The zero test above protects this division. A width of 2880 at 1440 units per inch gives
        // 192 pixels.
        const qint64 pxWidth = width * 96 / unitsPerInch;
        const qint64 pxHeight = height * 96 / unitsPerInch;
        if (pxWidth > kMaxPictureSide || pxHeight > kMaxPictureSide)
            tooLarge(fileName, pxWidth, pxHeight);
    }

    // Sizes in the standard header are in 16-bit words.
    const quint64 totalBytes = quint64(le32(h + 6)) * 2;
    const quint64 maxRecordBytes = quint64(le32(h + 12)) * 2;
    if (totalBytes < 18 || totalBytes > fileSize - start)
        damaged(fileName,
                QStringLiteral("заголовок называет длину %1 байт, а в файле %2 байт")
                    .arg(totalBytes)
                    .arg(fileSize - start));
    // Six bytes is the shortest record: a 32-bit size and a 16-bit function number. No record can
    // be longer than what follows the 18-byte header.
    if (maxRecordBytes < 6 || maxRecordBytes > totalBytes - 18)
        damaged(fileName,
                QStringLiteral("наибольшая запись в заголовке — %1 байт при длине %2 байт")
                    .arg(maxRecordBytes)
                    .arg(totalBytes));

    // Counted from the standard header, so the error message adds start to give the place in the
    // file.
    quint64 at = 18;
    for (;;) {
        if (at + 6 > totalBytes)
            damaged(fileName, QStringLiteral("нет записи конца метафайла"));
        const quint64 size = quint64(le32(h + at)) * 2;
        const quint16 function = le16(h + at + 4);
        // The lower limit keeps the walk moving; the upper ones hold a record to the declared
        // length and to the largest record announced in the header.
        if (size < 6 || size > totalBytes - at || size > maxRecordBytes)
            damaged(fileName,
                    QStringLiteral("запись %1 по смещению %2 длиной %3 байт выходит "
                                   "за конец файла или за наибольшую запись")
                        .arg(function)
                        .arg(start + at)
                        .arg(size));
        // Advances before looking for function 0, the end record, so that the result includes it.
        at += size;
        if (function == 0)
            break;
    }
    // Cuts right after the end record found, unlike checkedEmf, which cuts at the declared length.
    // The placeable header stays in front.
    return bytes.left(qsizetype(start + at));
}

// Applies the same limit to a size the caller already has. A side equal to kMaxPictureSide still
// passes.
void checkMetafilePictureSize(QSize size, const QString &fileName)
{
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        tooLarge(fileName, size.width(), size.height());
}
