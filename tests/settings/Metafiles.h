#pragma once
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QRect>

// One enhanced-metafile record: type, size, then the given 32-bit words.
inline QByteArray emfRecord(quint32 type, const QList<quint32> &words)
{
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << type << quint32(8 + 4 * words.size());
    for (quint32 w : words)
        out << w;
    return record;
}

// The bytes with a little-endian value written over them at `at`.
inline QByteArray patched32(QByteArray bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i) & 0xff);
    return bytes;
}
inline QByteArray patched16(QByteArray bytes, int at, quint16 value)
{
    bytes[at] = char(value & 0xff);
    bytes[at + 1] = char(value >> 8);
    return bytes;
}

// Minimal metafiles written byte by byte: one filled rectangle on a w x h picture.
// makeEmf: a header of 88 bytes, then records at 88 (brush, 24 bytes), 112 (select, 12),
// 124 (rectangle, 24), then `extra` records, then the end record (20 bytes).
// makeWmf: the placeable header (22 bytes), the standard header at 22 (18 bytes), records
// from 40: window origin (10 bytes), window extent (10), brush (14), select (8),
// rectangle (14), end (6).
inline QByteArray makeEmf(int w, int h, QRgb fill, const QByteArray &extra = QByteArray())
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    auto rect = [&](qint32 l, qint32 t, qint32 r, qint32 b) { out << l << t << r << b; };
    const quint32 colorRef = qRed(fill) | qGreen(fill) << 8 | qBlue(fill) << 16;
    // EMR_CREATEBRUSHINDIRECT: handle 1, solid brush
    out << quint32(39) << quint32(24) << quint32(1) << quint32(0) << colorRef << quint32(0);
    // EMR_SELECTOBJECT
    out << quint32(37) << quint32(12) << quint32(1);
    // EMR_RECTANGLE over the whole picture
    out << quint32(43) << quint32(24);
    rect(0, 0, w - 1, h - 1);
    out.writeRawData(extra.constData(), int(extra.size()));
    // EMR_EOF
    out << quint32(14) << quint32(20) << quint32(0) << quint32(16) << quint32(20);

    QByteArray head;
    QDataStream hs(&head, QIODevice::WriteOnly);
    hs.setByteOrder(QDataStream::LittleEndian);
    const quint32 total = 88 + quint32(body.size());
    // 96 dpi device: 1 px = 0.2646 mm; the frame is in 0.01 mm
    const qint32 frameW = qint32(w * 2540 / 96), frameH = qint32(h * 2540 / 96);
    hs << quint32(1) << quint32(88);
    hs << qint32(0) << qint32(0) << qint32(w - 1) << qint32(h - 1); // bounds, device units
    hs << qint32(0) << qint32(0) << frameW << frameH;               // frame, 0.01 mm
    hs << quint32(0x464D4520) << quint32(0x10000) << total << quint32(5);
    hs << quint16(2) << quint16(0) << quint32(0) << quint32(0) << quint32(0);
    hs << qint32(1024) << qint32(768) << qint32(271) << qint32(203); // device px, mm (96 dpi)
    return head + body;
}

inline QByteArray makeWmf(int w, int h, QRgb fill)
{
    QByteArray recs;
    QDataStream out(&recs, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 colorRef = qRed(fill) | qGreen(fill) << 8 | qBlue(fill) << 16;
    out << quint32(5) << quint16(0x020B) << qint16(0) << qint16(0); // SETWINDOWORG y, x
    out << quint32(5) << quint16(0x020C) << qint16(h) << qint16(w); // SETWINDOWEXT y, x
    out << quint32(7) << quint16(0x02FC) << quint16(0) << colorRef
        << quint16(0);                                  // CREATEBRUSHINDIRECT
    out << quint32(4) << quint16(0x012D) << quint16(0); // SELECTOBJECT 0
    out << quint32(7) << quint16(0x041B) << qint16(h) << qint16(w) << qint16(0)
        << qint16(0);                // RECTANGLE b r t l
    out << quint32(3) << quint16(0); // EOF

    QByteArray placeable;
    QDataStream ps(&placeable, QIODevice::WriteOnly);
    ps.setByteOrder(QDataStream::LittleEndian);
    ps << quint32(0x9AC6CDD7) << quint16(0) << qint16(0) << qint16(0) << qint16(w) << qint16(h)
       << quint16(96) << quint32(0);
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(uchar(placeable[i]) | uchar(placeable[i + 1]) << 8);
    ps << sum;

    QByteArray head;
    QDataStream hs(&head, QIODevice::WriteOnly);
    hs.setByteOrder(QDataStream::LittleEndian);
    const quint32 words = quint32((18 + recs.size()) / 2);
    hs << quint16(1) << quint16(9) << quint16(0x0300) << words << quint16(1) << quint32(7)
       << quint16(0);
    return placeable + head + recs;
}
