// Opening a Paradox table: its layout checked against the file's size before pxlib reads it,
// then the header pxlib read checked field by field, the code page and the memo file set up.

#include "ParadoxTableInternal.h"

#include "base/AppError.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

using namespace ParadoxTableInternal;

namespace ParadoxTableInternal {

// Reads the raw header, then follows the chain of data blocks, throwing at the first
// inconsistency. Each check relies on the earlier ones: the block size is computed only from a
// checked block unit, and the chain is followed only once the file is known to hold whole blocks.
// The file position is left wherever the last read ended.
void precheck(FILE *fp, qint64 fileSize)
{
    const auto fail = [](const QString &text) { throw AppError(text); };
    uchar h[0x78];
    std::memset(h, 0, sizeof h);
    // A file may be shorter than the 0x78 bytes wanted here but not shorter than 0x58; whatever it
    // lacks stays zero.
    const size_t want = size_t(qMin<qint64>(fileSize, qint64(sizeof h)));
    if (fileSize < 0x58 || std::fread(h, 1, want, fp) != want)
        fail(QStringLiteral("файл слишком короткий для таблицы Paradox (обрезан или повреждён)"));
    const qint64 recordSize = qFromLittleEndian<quint16>(h + 0x00);
    const qint64 headerSize = qFromLittleEndian<quint16>(h + 0x02);
    const int fileType = h[0x04];
    const int maxTableSize = h[0x05];
    const qint64 fileBlocks = qFromLittleEndian<quint16>(h + 0x0c);
    const qint64 firstBlock = qFromLittleEndian<quint16>(h + 0x0e);
    const qint64 lastBlock = qFromLittleEndian<quint16>(h + 0x10);
    // Read as signed, so a count with the top bit set turns negative and is refused below.
    const qint64 numFields = qFromLittleEndian<qint16>(h + 0x21);
    const int version = h[0x39];
    const bool dataHeader = version >= 5; // Paradox 4 and later carry a second header part

    if (headerSize < 0x58 || headerSize > fileSize)
        fail(QStringLiteral("файл короче своего заголовка (обрезан или повреждён)"));
    if ((fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB) || version < 3
        || version > 15)
        fail(QStringLiteral("файл не является таблицей Paradox (.DB)"));
    if (recordSize <= 0)
        fail(QStringLiteral("заголовок файла повреждён (записи по %1 байт)").arg(recordSize));
    if (numFields <= 0 || numFields > 255)
        fail(QStringLiteral("заголовок файла повреждён (полей: %1)").arg(numFields));
    // Each field needs at least two bytes of description. With 10 fields and the second header
    // part, the header must be at least 88 + 32 + 20 = 140 bytes long.
    if (0x58 + (dataHeader ? 0x20 : 0) + numFields * 2 > headerSize)
        fail(QStringLiteral("заголовок файла повреждён (описания %1 полей не помещаются в "
                            "заголовок длиной %2 байт)")
                 .arg(numFields)
                 .arg(headerSize));
    if (maxTableSize < 1 || maxTableSize > 32)
        fail(QStringLiteral("заголовок файла повреждён (блоки по %1 КБ)").arg(maxTableSize));
    // 0xFF00FF00 says "the key is in the second header part". A file of an older version has no
    // such part, and pxlib then takes the key from memory it never filled: refused as damaged.
    quint32 encryption = qFromLittleEndian<quint32>(h + 0x25);
    if (encryption == 0xFF00FF00u && !dataHeader)
        fail(QStringLiteral(
            "заголовок файла повреждён (он указывает на часть, которой нет в этой версии файла)"));
    // The marker is not a key itself: the value at 0x5c replaces it, and a file with zero there
    // passes as unprotected.
    if (encryption == 0xFF00FF00u)
        encryption = qFromLittleEndian<quint32>(h + 0x5c);
    if (encryption != 0)
        fail(QStringLiteral(
            "таблица защищена паролем; снимите пароль в старой программе, затем перенесите"));

    // The header gives the block size in kilobytes: 4 means 4096 bytes, which holds (4096 - 6) /
    // 100 = 40 records of 100 bytes.
    const qint64 blockSize = qint64(maxTableSize) * 0x400;
    // A data block starts with 6 bytes (next block, previous block, bytes used) and holds at least
    // one record.
    const qint64 perBlock = (blockSize - 6) / recordSize;
    if (perBlock < 1)
        fail(QStringLiteral("заголовок файла повреждён (записи по %1 байт в блоках по %2 байт)")
                 .arg(recordSize)
                 .arg(blockSize));
    const qint64 blocksInFile = (fileSize - headerSize) / blockSize;
    // A remainder means that the last block is cut. After a 2048-byte header, a 12000-byte file
    // has 9952 bytes of data: two blocks of 4096 and 1760 bytes over.
    if ((fileSize - headerSize) % blockSize != 0)
        fail(
            QStringLiteral(
                "данные файла, %1 байт, — не целое число блоков по %2 байт (обрезан или повреждён)")
                .arg(fileSize - headerSize)
                .arg(blockSize));
    if (fileBlocks > blocksInFile || firstBlock > blocksInFile || lastBlock > blocksInFile)
        fail(QStringLiteral(
                 "файл короче, чем говорит его заголовок: %1 байт данных на %2 блоков по %3 байт "
                 "(обрезан или повреждён)")
                 .arg(fileSize - headerSize)
                 .arg(fileBlocks)
                 .arg(blockSize));
    // An empty table has neither blocks nor a first block; one without the other is a
    // contradiction.
    if ((fileBlocks == 0) != (firstBlock == 0))
        fail(QStringLiteral("цепочка блоков данных разорвана (файл повреждён)"));
    // One mark per block, indexed by the block's own number; entry 0 is unused because 0 ends the
    // chain.
    QByteArray seen(qsizetype(blocksInFile + 1), '\0');
    qint64 block = firstBlock;
    while (block != 0) {
        // The mark stops loops: in a chain 1, 3, 1 the second visit to block 1 is refused. The
        // walk therefore takes at most blocksInFile steps. The range test has to come first, as it
        // guards the index.
        if (block < 1 || block > blocksInFile || seen[qsizetype(block)])
            fail(QStringLiteral("цепочка блоков данных разорвана (файл повреждён)"));
        seen[qsizetype(block)] = 1;
        uchar head[6];
        if (std::fseek(fp, long(headerSize + (block - 1) * blockSize), SEEK_SET) != 0
            || std::fread(head, 1, 6, fp) != 6)
            fail(QStringLiteral("файл не читается (обрезан или повреждён)"));
        // Bytes used beyond the first record: -recordSize for an empty block, a multiple of the
        // record size, at most what the block holds.
        const qint64 used = qFromLittleEndian<qint16>(head + 4);
        // With 100-byte records and 40 to a block, three records are stored as 200, an empty block
        // as -100, and 3900 is the largest value accepted. A value of 150 is not a whole number of
        // records and is refused.
        if (used < -recordSize || used % recordSize != 0 || used / recordSize + 1 > perBlock)
            fail(QStringLiteral("блок данных %1 указывает %2 байт записей, что не помещается в его "
                                "размер (файл повреждён)")
                     .arg(block)
                     .arg(used + recordSize));
        block = qFromLittleEndian<quint16>(head);
    }
}

} // namespace ParadoxTableInternal

// Opens everything the reader needs, in an order where each step uses only what has been checked
// before it. If a step throws, this class's destructor does not run, but the member `d` is still
// destroyed, and ~Private releases whatever was opened so far. New resources must therefore be
// stored in `d` at once.
ParadoxTable::ParadoxTable(const QString &dbPath, const QString &memoPath, int codePage)
    : d(std::make_unique<Private>())
{
    d->memoPath = memoPath;

    d->fp = openRegularFile(dbPath, &d->fileSize);

    precheck(d->fp, d->fileSize);
    // precheck() leaves the position inside the data, and pxlib has to read the header from the
    // start.
    std::rewind(d->fp);

    // pxlib keeps the sink's address for its error handler and the guarded streams find the sink
    // through it, so the sink must live as long as the document. Both belong to Private, whose
    // destructor deletes the document first.
    d->px = PX_new3(onPxError, pxAlloc, pxRealloc, pxFree, &d->sink);
    if (!d->px)
        d->fail(QStringLiteral("не хватает памяти"));
    if (PX_open_fp(d->px, d->fp) < 0 || !d->px->px_head || !d->px->px_stream)
        d->fail(QStringLiteral("файл не читается как таблица Paradox: %1")
                    .arg(d->pxReason(QStringLiteral("неизвестная ошибка"))));
    // The stream exists only once PX_open_fp has succeeded, so the guards go in here. They cover
    // the record reads that follow, not the reading of the header.
    d->px->px_stream->read = guardedRead;
    d->px->px_stream->seek = guardedSeek;
    d->px->px_stream->tell = guardedTell;
    d->px->px_stream->write = refuseWrite;

    const pxhead_t *h = d->px->px_head;
    // The same limits as in precheck(), now applied to the values pxlib decoded, since those are
    // the ones used from here on.
    if (h->px_filetype != pxfFileTypIndexDB && h->px_filetype != pxfFileTypNonIndexDB)
        d->fail(QStringLiteral("библиотека Paradox прочла файл не как таблицу (.DB)"));
    if (h->px_numfields <= 0 || h->px_numfields > 255 || !h->px_fields)
        d->fail(QStringLiteral("в заголовке нет правильных полей (файл повреждён)"));
    if (h->px_maxtablesize < 1 || h->px_maxtablesize > 32)
        d->fail(QStringLiteral("в заголовке неверный размер блока (файл повреждён)"));

    int offset = 0;
    // The record stores its fields one after another, so each offset is the sum of the lengths
    // before it: lengths 20, 8 and 4 give offsets 0, 20 and 28, and a record of 32 bytes.
    for (int i = 0; i < h->px_numfields; ++i) {
        const pxfield_t &f = h->px_fields[i];
        if (f.px_flen <= 0 || f.px_flen > 0xffff)
            d->fail(QStringLiteral("в заголовке неверная длина поля (файл повреждён)"));
        Column c;
        const char *rawName = f.px_fname ? f.px_fname : "";
        c.name = QString::fromLatin1(rawName); // replaced by the decoded name below
        c.kind = kindOf(static_cast<unsigned char>(f.px_ftype));
        c.length = f.px_flen;
        c.offset = offset;
        c.decimals = f.px_fdc;
        // value() hands these bytes to getters for a fixed width, so a wrong length would make
        // them read into the next field or past the record. Alpha and unsupported columns may have
        // any length; the latter still count towards the offsets.
        if ((c.kind == Kind::Memo && c.length < 11) || (c.kind == Kind::Short && c.length != 2)
            || ((c.kind == Kind::Long || c.kind == Kind::AutoInc || c.kind == Kind::Date)
                && c.length != 4)
            || ((c.kind == Kind::Currency || c.kind == Kind::Number || c.kind == Kind::Timestamp)
                && c.length != 8)
            || (c.kind == Kind::Bcd && c.length != 17)
            || (c.kind == Kind::Logical && c.length != 1))
            d->fail(
                QStringLiteral("в заголовке неверная длина поля «%1» (файл повреждён)").arg(c.name));
        offset += f.px_flen;
        d->columns.append(c);
    }
    // Together with the buffer size set at the end, this equality keeps every column inside the
    // record buffer.
    if (offset != h->px_recordsize || h->px_recordsize <= 0)
        d->fail(QStringLiteral("размер записи в заголовке не совпадает с полями (файл повреждён)"));

    d->blockSize = qint64(h->px_maxtablesize) * 0x400;
    const qint64 dataBytes = d->fileSize - h->px_headersize;
    if (h->px_headersize <= 0 || dataBytes < 0)
        d->fail(QStringLiteral("файл короче своего заголовка (обрезан или повреждён)"));
    // Kept with the block size for readRecord(), which checks each record's block against them.
    d->blocksInFile = dataBytes / d->blockSize;
    if (dataBytes % d->blockSize != 0 || qint64(h->px_fileblocks) > d->blocksInFile
        || qint64(h->px_lastblock) > d->blocksInFile || qint64(h->px_firstblock) > d->blocksInFile)
        d->fail(QStringLiteral("заголовок, прочитанный библиотекой Paradox, называет больше "
                               "блоков, чем есть в файле: "
                               "%1 байт данных на %2 блоков по %3 байт (обрезан или повреждён)")
                    .arg(dataBytes)
                    .arg(h->px_fileblocks)
                    .arg(d->blockSize));
    // An upper limit only: 3 blocks of 40 records allow a count of up to 120. The exact count is
    // compared below.
    const qint64 perBlock = (d->blockSize - 6) / h->px_recordsize;
    if (h->px_numrecords < 0 || qint64(h->px_numrecords) > qint64(h->px_fileblocks) * perBlock)
        d->fail(
            QStringLiteral(
                "в заголовке указано записей: %1, больше, чем вмещают блоки файла (файл повреждён)")
                .arg(h->px_numrecords));
    // PX_open_fp can succeed although the sink has noted an error on the way, so the sink is
    // checked separately.
    if (d->sink.shortRead || !d->sink.error.isEmpty())
        d->fail(QStringLiteral("файл не читается: %1").arg(d->pxReason(QString())));
    // pxlib lists the data blocks while opening; their records must add up to the header's count.
    if (d->px->px_indexdata) {
        const auto *blocks = static_cast<const pxpindex_t *>(d->px->px_indexdata);
        qint64 counted = 0;
        for (int i = 0; i < d->px->px_indexdatalen; ++i) {
            // Only level 1 entries are counted as data blocks; the others are passed over.
            if (blocks[i].level != 1)
                continue;
            if (blocks[i].blocknumber < 1 || blocks[i].blocknumber > d->blocksInFile
                || blocks[i].numrecords < 0)
                d->fail(QStringLiteral("цепочка блоков данных разорвана (файл повреждён)"));
            counted += blocks[i].numrecords;
        }
        if (counted != h->px_numrecords)
            d->fail(QStringLiteral("в заголовке указано записей: %1, а в блоках данных их %2 "
                                   "(обрезан или повреждён)")
                        .arg(h->px_numrecords)
                        .arg(counted));
    } else if (h->px_numrecords > 0) {
        d->fail(QStringLiteral("блоки данных файла не найдены (файл повреждён)"));
    }
    d->recordCount = h->px_numrecords;

    // A code page given by the caller overrides the header's, which helps when the header states
    // none or a wrong one.
    d->codePage = codePage > 0 ? codePage : h->px_doscodepage;
    if (d->codePage <= 0)
        d->fail(QStringLiteral(
            "в заголовке не указана кодовая страница; укажите её параметром --codepage"));
    // For example, 866 becomes "CP866", the name iconv looks up.
    const QByteArray cpName = "CP" + QByteArray::number(d->codePage);
    d->cd = iconv_open("UTF-8", cpName.constData());
    if (d->cd == reinterpret_cast<iconv_t>(-1))
        d->fail(QStringLiteral("кодовая страница %1 неизвестна этой системе").arg(d->codePage));
    // The names could not be decoded in the loop above because the code page was not open yet.
    // Columns and pxlib's fields share the same order, so one index serves both.
    for (int i = 0; i < d->columns.size(); ++i) {
        const char *rawName = h->px_fields[i].px_fname ? h->px_fields[i].px_fname : "";
        d->columns[i].name = d->decode(rawName, std::strlen(rawName));
    }

    // Without a memo file `blob` stays null. The table still opens, and value() fails only for a
    // memo too long for its field.
    if (!memoPath.isEmpty()) {
        try {
            d->mbfp = openRegularFile(memoPath, &d->memoSize);
        } catch (const AppError &e) {
            // Thrown again with the memo file's name, so that the error is not taken for one about
            // the table itself.
            d->fail(QStringLiteral("файл примечаний «%1»: %2")
                        .arg(QFileInfo(memoPath).fileName(), e.text()));
        }
        // A memo file starts with a 4 kB header block; every memo is checked to lie inside it.
        if (d->memoSize < 4096)
            d->fail(QStringLiteral("файл примечаний «%1» обрезан или повреждён (%2 байт)")
                        .arg(QFileInfo(memoPath).fileName())
                        .arg(d->memoSize));
        // Zeroed, so that the members not set below are null. Both objects are stored in `d`
        // before the test, so if only one of them was created, ~Private still frees it.
        d->memoStream = static_cast<pxstream_t *>(std::calloc(1, sizeof(pxstream_t)));
        d->blob = PX_new_blob(d->px);
        if (!d->memoStream || !d->blob)
            d->fail(QStringLiteral("не хватает памяти"));
        d->memoStream->type = pxfIOFile;
        d->memoStream->mode = pxfFileRead;
        // The file stays ours: ~Private closes it, and pxlib must not close it as well.
        d->memoStream->close = px_false;
        d->memoStream->s.fp = d->mbfp;
        d->memoStream->read = guardedRead;
        d->memoStream->seek = guardedSeek;
        d->memoStream->tell = guardedTell;
        d->memoStream->write = refuseWrite;
        d->blob->mb_stream = d->memoStream;
        // The blob's functions only forward to the stream's functions set above, so a short read
        // in the memo file is flagged in the same sink as one in the table.
        d->blob->read = blobRead;
        d->blob->seek = blobSeek;
        d->blob->tell = blobTell;
        d->blob->write = blobRefuseWrite;
    }
    // Room for exactly one record, reused by each readRecord() call.
    d->record.resize(h->px_recordsize);
}
