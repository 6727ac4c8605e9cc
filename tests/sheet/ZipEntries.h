/*
 * Unpacks a ZIP held in memory, so that a test can look into a written workbook. The way leads
 * from the end record to the directory, and from each directory entry to its local header and
 * data. When a check on an entry fails, the entries already read are dropped too.
 */
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <zlib.h>

// The files of a ZIP archive (an XLSX file) by name, read through its central directory and
// inflated with zlib; empty when the archive cannot be read.
inline QMap<QString, QByteArray> zipEntries(const QByteArray &zip)
{
    QMap<QString, QByteArray> out;
    // Little-endian: bytes 34 12 give 0x1234. Reading past the end gives 0.
    const auto u16 = [&](qsizetype at) {
        return at + 2 <= zip.size() ? quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8) : 0;
    };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // Searched from the back, since the record stands last, before an optional comment.
    qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return out;
    const int count = u16(end + 10);
    qsizetype at = u32(end + 16);
    for (int i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || u32(at) != 0x02014b50)
            return {};
        const int method = u16(at + 10);
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const int nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        at += 46 + nameLength + extra + comment;
        if (qsizetype(local) + 30 > zip.size() || u32(local) != 0x04034b50)
            return {};
        // The local header has its own name and extra lengths, which may differ from the
        // directory's.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = zip.mid(data, packed);
        if (method == 0) {
            out.insert(name, raw);
            continue;
        }
        QByteArray inflated(int(size), '\0');
        z_stream z{};
        // Negative window bits mean raw deflate data without a zlib header.
        if (method != 8 || inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return {};
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        z.avail_in = uInt(raw.size());
        z.next_out = reinterpret_cast<Bytef *>(inflated.data());
        z.avail_out = uInt(inflated.size());
        // One call is enough, because the buffer already has the full unpacked size.
        const int rc = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (rc != Z_STREAM_END)
            return {};
        out.insert(name, inflated);
    }
    return out;
}
