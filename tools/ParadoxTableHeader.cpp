// Opening a Paradox table: its layout checked against the file's size before pxlib reads it,
// then the header pxlib read checked field by field, the code page and the memo file set up.

#include "ParadoxTableInternal.h"

#include "data/AppError.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

using namespace ParadoxTableInternal;

namespace ParadoxTableInternal {

void precheck(FILE *fp, qint64 fileSize)
{
    const auto fail = [](const QString &text) { throw AppError(text); };
    uchar h[0x78];
    std::memset(h, 0, sizeof h);
    const size_t want = size_t(qMin<qint64>(fileSize, qint64(sizeof h)));
    if (fileSize < 0x58 || std::fread(h, 1, want, fp) != want)
        fail(QStringLiteral("the file is too short to be a Paradox table (truncated or damaged)"));
    const qint64 recordSize = qFromLittleEndian<quint16>(h + 0x00);
    const qint64 headerSize = qFromLittleEndian<quint16>(h + 0x02);
    const int fileType = h[0x04];
    const int maxTableSize = h[0x05];
    const qint64 fileBlocks = qFromLittleEndian<quint16>(h + 0x0c);
    const qint64 firstBlock = qFromLittleEndian<quint16>(h + 0x0e);
    const qint64 lastBlock = qFromLittleEndian<quint16>(h + 0x10);
    const qint64 numFields = qFromLittleEndian<qint16>(h + 0x21);
    const int version = h[0x39];
    const bool dataHeader = version >= 5; // Paradox 4 and later carry a second header part

    if (headerSize < 0x58 || headerSize > fileSize)
        fail(QStringLiteral("the file is shorter than its header (truncated or damaged)"));
    if ((fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB) || version < 3 || version > 15)
        fail(QStringLiteral("the file is not a Paradox table (.DB) file"));
    if (recordSize <= 0 || numFields <= 0 || numFields > 255 || 0x58 + (dataHeader ? 0x20 : 0) + numFields * 2 > headerSize
        || maxTableSize < 1 || maxTableSize > 32)
        fail(QStringLiteral("the header of the file is damaged"));
    // 0xFF00FF00 says "the key is in the second header part". A file of an older version has no
    // such part, and pxlib then takes the key from memory it never filled: refused as damaged.
    quint32 encryption = qFromLittleEndian<quint32>(h + 0x25);
    if (encryption == 0xFF00FF00u && !dataHeader)
        fail(QStringLiteral("the header of the file is damaged (it points to a part the file's version lacks)"));
    if (encryption == 0xFF00FF00u)
        encryption = qFromLittleEndian<quint32>(h + 0x5c);
    if (encryption != 0)
        fail(QStringLiteral("the table is password-protected; remove its password with the old program, then import"));

    const qint64 blockSize = qint64(maxTableSize) * 0x400;
    // A data block starts with 6 bytes (next block, previous block, bytes used) and holds at least
    // one record.
    const qint64 perBlock = (blockSize - 6) / recordSize;
    if (perBlock < 1)
        fail(QStringLiteral("the header of the file is damaged (records of %1 bytes in blocks of %2 bytes)")
                 .arg(recordSize)
                 .arg(blockSize));
    const qint64 blocksInFile = (fileSize - headerSize) / blockSize;
    if ((fileSize - headerSize) % blockSize != 0)
        fail(QStringLiteral("the file's data, %1 bytes, is not a whole number of blocks of %2 bytes (truncated or damaged)")
                 .arg(fileSize - headerSize)
                 .arg(blockSize));
    if (fileBlocks > blocksInFile || firstBlock > blocksInFile || lastBlock > blocksInFile)
        fail(QStringLiteral("the file is shorter than its header says: %1 bytes of data for %2 blocks of %3 bytes "
                            "(truncated or damaged)")
                 .arg(fileSize - headerSize)
                 .arg(fileBlocks)
                 .arg(blockSize));
    if ((fileBlocks == 0) != (firstBlock == 0))
        fail(QStringLiteral("the chain of data blocks is broken (damaged file)"));
    QByteArray seen(qsizetype(blocksInFile + 1), '\0');
    qint64 block = firstBlock;
    while (block != 0) {
        if (block < 1 || block > blocksInFile || seen[qsizetype(block)])
            fail(QStringLiteral("the chain of data blocks is broken (damaged file)"));
        seen[qsizetype(block)] = 1;
        uchar head[6];
        if (std::fseek(fp, long(headerSize + (block - 1) * blockSize), SEEK_SET) != 0 || std::fread(head, 1, 6, fp) != 6)
            fail(QStringLiteral("the file cannot be read (truncated or damaged)"));
        // Bytes used beyond the first record: -recordSize for an empty block, a multiple of the
        // record size, at most what the block holds.
        const qint64 used = qFromLittleEndian<qint16>(head + 4);
        if (used < -recordSize || used % recordSize != 0 || used / recordSize + 1 > perBlock)
            fail(QStringLiteral("data block %1 states %2 bytes of records, which does not fit its size (damaged file)")
                     .arg(block)
                     .arg(used + recordSize));
        block = qFromLittleEndian<quint16>(head);
    }
}

} // namespace ParadoxTableInternal

ParadoxTable::ParadoxTable(const QString &dbPath, const QString &memoPath, int codePage)
    : d(std::make_unique<Private>())
{
    d->memoPath = memoPath;

    d->fp = openRegularFile(dbPath, &d->fileSize);

    precheck(d->fp, d->fileSize);
    std::rewind(d->fp);

    d->px = PX_new3(onPxError, pxAlloc, pxRealloc, pxFree, &d->sink);
    if (!d->px)
        d->fail(QStringLiteral("out of memory"));
    if (PX_open_fp(d->px, d->fp) < 0 || !d->px->px_head || !d->px->px_stream)
        d->fail(QStringLiteral("the file is not a readable Paradox table: %1").arg(d->pxReason(QStringLiteral("unknown error"))));
    d->px->px_stream->read = guardedRead;
    d->px->px_stream->seek = guardedSeek;
    d->px->px_stream->tell = guardedTell;
    d->px->px_stream->write = refuseWrite;

    const pxhead_t *h = d->px->px_head;
    if (h->px_filetype != pxfFileTypIndexDB && h->px_filetype != pxfFileTypNonIndexDB)
        d->fail(QStringLiteral("the file is not a Paradox table (.DB) file"));
    if (h->px_numfields <= 0 || h->px_numfields > 255 || !h->px_fields)
        d->fail(QStringLiteral("the header lists no valid fields (damaged file)"));
    if (h->px_maxtablesize < 1 || h->px_maxtablesize > 32)
        d->fail(QStringLiteral("the header states an invalid block size (damaged file)"));

    int offset = 0;
    for (int i = 0; i < h->px_numfields; ++i) {
        const pxfield_t &f = h->px_fields[i];
        if (f.px_flen <= 0 || f.px_flen > 0xffff)
            d->fail(QStringLiteral("the header states an invalid field length (damaged file)"));
        Column c;
        const char *rawName = f.px_fname ? f.px_fname : "";
        c.name = QString::fromLatin1(rawName); // replaced by the decoded name below
        c.kind = kindOf(static_cast<unsigned char>(f.px_ftype));
        c.length = f.px_flen;
        c.offset = offset;
        c.decimals = f.px_fdc;
        if ((c.kind == Kind::Memo && c.length < 11) || (c.kind == Kind::Short && c.length != 2)
            || ((c.kind == Kind::Long || c.kind == Kind::AutoInc || c.kind == Kind::Date) && c.length != 4)
            || ((c.kind == Kind::Currency || c.kind == Kind::Number || c.kind == Kind::Timestamp) && c.length != 8)
            || (c.kind == Kind::Bcd && c.length != 17) || (c.kind == Kind::Logical && c.length != 1))
            d->fail(QStringLiteral("the header states an invalid length for field '%1' (damaged file)").arg(c.name));
        offset += f.px_flen;
        d->columns.append(c);
    }
    if (offset != h->px_recordsize || h->px_recordsize <= 0)
        d->fail(QStringLiteral("the record size in the header does not match its fields (damaged file)"));

    d->blockSize = qint64(h->px_maxtablesize) * 0x400;
    const qint64 dataBytes = d->fileSize - h->px_headersize;
    if (h->px_headersize <= 0 || dataBytes < 0)
        d->fail(QStringLiteral("the file is shorter than its header (truncated or damaged)"));
    d->blocksInFile = dataBytes / d->blockSize;
    if (dataBytes % d->blockSize != 0 || qint64(h->px_fileblocks) > d->blocksInFile
        || qint64(h->px_lastblock) > d->blocksInFile || qint64(h->px_firstblock) > d->blocksInFile)
        d->fail(QStringLiteral("the file is shorter than its header says: %1 bytes of data for %2 blocks of %3 bytes "
                               "(truncated or damaged)")
                    .arg(dataBytes)
                    .arg(h->px_fileblocks)
                    .arg(d->blockSize));
    const qint64 perBlock = (d->blockSize - 6) / h->px_recordsize;
    if (h->px_numrecords < 0 || qint64(h->px_numrecords) > qint64(h->px_fileblocks) * perBlock)
        d->fail(QStringLiteral("the header states %1 records, more than the file's blocks can hold (damaged file)")
                    .arg(h->px_numrecords));
    if (d->sink.shortRead || !d->sink.error.isEmpty())
        d->fail(QStringLiteral("the file cannot be read: %1").arg(d->pxReason(QString())));
    // pxlib lists the data blocks while opening; their records must add up to the header's count.
    if (d->px->px_indexdata) {
        const auto *blocks = static_cast<const pxpindex_t *>(d->px->px_indexdata);
        qint64 counted = 0;
        for (int i = 0; i < d->px->px_indexdatalen; ++i) {
            if (blocks[i].level != 1)
                continue;
            if (blocks[i].blocknumber < 1 || blocks[i].blocknumber > d->blocksInFile || blocks[i].numrecords < 0)
                d->fail(QStringLiteral("the chain of data blocks is broken (damaged file)"));
            counted += blocks[i].numrecords;
        }
        if (counted != h->px_numrecords)
            d->fail(QStringLiteral("the header states %1 records but the data blocks hold %2 (truncated or damaged)")
                        .arg(h->px_numrecords)
                        .arg(counted));
    } else if (h->px_numrecords > 0) {
        d->fail(QStringLiteral("the file's data blocks cannot be found (damaged file)"));
    }
    d->recordCount = h->px_numrecords;

    d->codePage = codePage > 0 ? codePage : h->px_doscodepage;
    if (d->codePage <= 0)
        d->fail(QStringLiteral("the header states no code page; give one with --codepage"));
    const QByteArray cpName = "CP" + QByteArray::number(d->codePage);
    d->cd = iconv_open("UTF-8", cpName.constData());
    if (d->cd == reinterpret_cast<iconv_t>(-1))
        d->fail(QStringLiteral("the code page %1 is not known to this system").arg(d->codePage));
    for (int i = 0; i < d->columns.size(); ++i) {
        const char *rawName = h->px_fields[i].px_fname ? h->px_fields[i].px_fname : "";
        d->columns[i].name = d->decode(rawName, std::strlen(rawName));
    }

    if (!memoPath.isEmpty()) {
        try {
            d->mbfp = openRegularFile(memoPath, &d->memoSize);
        } catch (const AppError &e) {
            d->fail(QStringLiteral("the memo file \"%1\": %2").arg(QFileInfo(memoPath).fileName(), e.text()));
        }
        // A memo file starts with a 4 kB header block; every memo is checked to lie inside it.
        if (d->memoSize < 4096)
            d->fail(QStringLiteral("the memo file \"%1\" is truncated or damaged (%2 bytes)")
                        .arg(QFileInfo(memoPath).fileName())
                        .arg(d->memoSize));
        d->memoStream = static_cast<pxstream_t *>(std::calloc(1, sizeof(pxstream_t)));
        d->blob = PX_new_blob(d->px);
        if (!d->memoStream || !d->blob)
            d->fail(QStringLiteral("out of memory"));
        d->memoStream->type = pxfIOFile;
        d->memoStream->mode = pxfFileRead;
        d->memoStream->close = px_false;
        d->memoStream->s.fp = d->mbfp;
        d->memoStream->read = guardedRead;
        d->memoStream->seek = guardedSeek;
        d->memoStream->tell = guardedTell;
        d->memoStream->write = refuseWrite;
        d->blob->mb_stream = d->memoStream;
        d->blob->read = blobRead;
        d->blob->seek = blobSeek;
        d->blob->tell = blobTell;
        d->blob->write = blobRefuseWrite;
    }
    d->record.resize(h->px_recordsize);
}
