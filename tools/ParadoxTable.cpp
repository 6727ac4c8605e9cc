#include "ParadoxTable.h"

#include "data/AppError.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

extern "C" {
#include <paradox.h>
}

// Notes on the pxlib of Debian 12 (0.6.8), which shape this reader:
// - PX_set_blob_file / PX_set_blob_fp / PX_open_blob_fp overrun a stack buffer while they list
//   the blocks of a memo file (12 bytes read into a 9-byte header), which aborts the process.
//   The memo file is therefore attached by hand: a blob object from PX_new_blob with our own
//   read-only stream. Reading a memo needs nothing of what those functions build.
// - PX_get_data_alpha with a target encoding gives iconv an output buffer of the field's byte
//   length, so a Cyrillic text recoded to UTF-8 (two bytes a letter) comes back cut or empty.
//   Texts are read raw and decoded here with iconv.
// - PX_retrieve_record reports an empty currency or number field as 0, not as null. Records are
//   read with PX_get_record2 and the PX_get_data_* helpers instead.
// - Reads past the end of a file are not detected (fread's short count is ignored and the
//   buffer keeps old bytes). The streams' read functions are replaced by ones that zero-fill and
//   flag a short read, and every position is checked against the file size before it is used.

namespace {

// Paradox date: days counted from 1 January of year 1 (day 1); the Julian day of day 0.
constexpr qint64 kParadoxDateEpoch = 1721425;

struct Sink
{
    QString error;
    bool shortRead = false;
    void reset()
    {
        error.clear();
        shortRead = false;
    }
};

void onPxError(pxdoc_t *, int level, const char *msg, void *data)
{
    auto *sink = static_cast<Sink *>(data);
    if (!sink || level == PX_Warning)
        return;
    if (sink->error.isEmpty())
        sink->error = QString::fromLocal8Bit(msg).trimmed();
}

// Zeroed: pxlib leaves parts of what it allocates unset (the list of data blocks, when the chain
// is shorter than the header's count), and those parts must read as "nothing" rather than as
// whatever the memory held.
void *pxAlloc(pxdoc_t *, size_t size, const char *)
{
    return std::calloc(1, size ? size : 1);
}

void *pxRealloc(pxdoc_t *, void *mem, size_t size, const char *)
{
    return std::realloc(mem, size ? size : 1);
}

void pxFree(pxdoc_t *, void *mem)
{
    std::free(mem);
}

Sink *sinkOf(pxdoc_t *p)
{
    return p ? static_cast<Sink *>(p->errorhandler_user_data) : nullptr;
}

size_t guardedRead(pxdoc_t *p, pxstream_t *stream, size_t len, void *buffer)
{
    const size_t got = std::fread(buffer, 1, len, stream->s.fp);
    if (got != len) {
        std::memset(static_cast<char *>(buffer) + got, 0, len - got);
        if (Sink *s = sinkOf(p))
            s->shortRead = true;
    }
    return got;
}

int guardedSeek(pxdoc_t *, pxstream_t *stream, long offset, int whence)
{
    return std::fseek(stream->s.fp, offset, whence);
}

long guardedTell(pxdoc_t *, pxstream_t *stream)
{
    return std::ftell(stream->s.fp);
}

size_t refuseWrite(pxdoc_t *p, pxstream_t *, size_t, void *)
{
    if (Sink *s = sinkOf(p))
        s->error = QStringLiteral("an attempt to write into the file");
    return 0;
}

size_t blobRead(pxblob_t *b, pxstream_t *, size_t len, void *buffer)
{
    return b->mb_stream->read(b->pxdoc, b->mb_stream, len, buffer);
}

int blobSeek(pxblob_t *b, pxstream_t *, long offset, int whence)
{
    return b->mb_stream->seek(b->pxdoc, b->mb_stream, offset, whence);
}

long blobTell(pxblob_t *b, pxstream_t *)
{
    return b->mb_stream->tell(b->pxdoc, b->mb_stream);
}

size_t blobRefuseWrite(pxblob_t *b, pxstream_t *, size_t, void *)
{
    return refuseWrite(b->pxdoc, nullptr, 0, nullptr);
}

ParadoxTable::Kind kindOf(int pxType)
{
    using K = ParadoxTable::Kind;
    switch (pxType) {
    case pxfAlpha: return K::Alpha;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return K::Memo;
    case pxfShort: return K::Short;
    case pxfLong: return K::Long;
    case pxfAutoInc: return K::AutoInc;
    case pxfCurrency: return K::Currency;
    case pxfNumber: return K::Number;
    case pxfBCD: return K::Bcd;
    case pxfLogical: return K::Logical;
    case pxfDate: return K::Date;
    case pxfTimestamp: return K::Timestamp;
    default: return K::Other;
    }
}

// pxlib trusts the file while it opens it: it reads the header and walks the chain of data
// blocks to the end, without a bound (a damaged chain that loops makes PX_open_fp spin for
// ever). So before pxlib sees a file, the few header fields that drive that walk are checked
// against the file's size and the chain is followed here, each block at most once. This checks
// the file's layout only; every value is read by pxlib.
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
    if (fileBlocks > blocksInFile || firstBlock > blocksInFile || lastBlock > blocksInFile
        || (fileSize - headerSize) % blockSize != 0)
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

// Opens `path` for reading if it is a regular file; anything else (a folder, a FIFO, a device) is
// refused at once, without waiting for a writer or reading a stream that has no end.
FILE *openRegularFile(const QString &path, qint64 *size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw AppError(QStringLiteral("the file cannot be opened for reading: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw AppError(QStringLiteral("it is not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *fp = ::fdopen(fd, "rb");
    if (!fp) {
        ::close(fd);
        throw AppError(QStringLiteral("out of memory"));
    }
    *size = qint64(st.st_size);
    return fp;
}

} // namespace

struct ParadoxTable::Private
{
    QString memoPath;
    FILE *fp = nullptr;
    FILE *mbfp = nullptr;
    qint64 fileSize = 0;
    qint64 memoSize = 0;
    pxdoc_t *px = nullptr;
    pxblob_t *blob = nullptr;
    pxstream_t *memoStream = nullptr;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    int codePage = 0;
    Sink sink;
    QList<Column> columns;
    QByteArray record;
    int recno = -1;
    int recordCount = 0;
    qint64 blockSize = 0;
    qint64 blocksInFile = 0;

    ~Private()
    {
        if (px) {
            if (blob) {
                PX_delete_blob(blob); // frees the blob object; our stream stays ours
                px->px_blob = nullptr;
            }
            PX_delete(px);
        }
        std::free(memoStream);
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        if (fp)
            std::fclose(fp);
        if (mbfp)
            std::fclose(mbfp);
    }

    [[noreturn]] void fail(const QString &text) const { throw AppError(text); }

    QString pxReason(const QString &fallback) const
    {
        if (sink.shortRead)
            return QStringLiteral("the file ends too early (it is truncated or damaged)");
        return sink.error.isEmpty() ? fallback : sink.error;
    }

    QString decode(const char *bytes, size_t len)
    {
        if (len == 0)
            return QString();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray out;
        out.resize(qsizetype(len * 4 + 4));
        char *in = const_cast<char *>(bytes);
        size_t inLeft = len;
        char *o = out.data();
        size_t outLeft = size_t(out.size());
        while (inLeft > 0) {
            if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1))
                break;
            if (errno == EILSEQ || errno == EINVAL) {
                // A byte the code page does not define: keep the place visible.
                static const char replacement[] = "\xEF\xBF\xBD";
                if (outLeft < 3)
                    break;
                std::memcpy(o, replacement, 3);
                o += 3;
                outLeft -= 3;
                ++in;
                --inLeft;
            } else {
                break;
            }
        }
        return QString::fromUtf8(out.constData(), qsizetype(o - out.constData()));
    }
};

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

ParadoxTable::~ParadoxTable() = default;

const QList<ParadoxTable::Column> &ParadoxTable::columns() const
{
    return d->columns;
}

int ParadoxTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ParadoxTable::recordCount() const
{
    return d->recordCount;
}

int ParadoxTable::codePage() const
{
    return d->codePage;
}

void ParadoxTable::readRecord(int recno)
{
    d->recno = -1;
    d->sink.reset();
    int deleted = 0;
    pxdatablockinfo_t info;
    std::memset(&info, 0, sizeof info);
    char *got = PX_get_record2(d->px, recno, d->record.data(), &deleted, &info);
    if (!got || d->sink.shortRead || !d->sink.error.isEmpty())
        d->fail(QStringLiteral("record %1 cannot be read: %2").arg(recno + 1).arg(d->pxReason(QStringLiteral("not found in the file's blocks"))));
    const qint64 blockStart = d->px->px_head->px_headersize + qint64(info.number - 1) * d->blockSize;
    if (info.number < 1 || info.number > d->blocksInFile || info.recordpos < blockStart + 6
        || qint64(info.recordpos) + d->record.size() > blockStart + d->blockSize
        || qint64(info.recordpos) + d->record.size() > d->fileSize)
        d->fail(QStringLiteral("record %1 lies outside the file (truncated or damaged)").arg(recno + 1));
    d->recno = recno;
}

QVariant ParadoxTable::value(int column)
{
    if (d->recno < 0 || column < 0 || column >= d->columns.size())
        return QVariant();
    const Column &c = d->columns[column];
    char *data = d->record.data() + c.offset;
    d->sink.reset();
    switch (c.kind) {
    case Kind::Alpha: {
        char *text = nullptr;
        const int r = PX_get_data_alpha(d->px, data, c.length, &text);
        if (r <= 0 || !text) {
            std::free(text);
            return QVariant();
        }
        const QString s = d->decode(text, strnlen(text, size_t(c.length)));
        std::free(text);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case Kind::Memo: {
        const int leader = c.length - 10;
        const quint32 size = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(data + leader + 4));
        if (size == 0)
            return QVariant();
        if (qint64(size) > leader) {
            const quint32 where = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(data + leader)) & 0xffffff00u;
            if (!d->blob)
                d->fail(QStringLiteral("record %1: field '%2' keeps its text in the memo (.MB) file, which is missing")
                            .arg(d->recno + 1)
                            .arg(c.name));
            if (d->px->px_head->px_encryption != 0)
                d->fail(QStringLiteral("the table is password-protected; memo texts of such a table cannot be read"));
            if (where == 0 || qint64(where) + qint64(size) > d->memoSize)
                d->fail(QStringLiteral("record %1: the memo of field '%2' lies outside the memo file \"%3\" "
                                       "(truncated or damaged)")
                            .arg(d->recno + 1)
                            .arg(c.name, QFileInfo(d->memoPath).fileName()));
        }
        int mod = 0;
        int blobSize = 0;
        char *bytes = nullptr;
        const int r = PX_get_data_blob(d->px, data, c.length, &mod, &blobSize, &bytes);
        if (r <= 0 || !bytes || blobSize < 0 || d->sink.shortRead || !d->sink.error.isEmpty()) {
            std::free(bytes);
            d->fail(QStringLiteral("record %1: the memo of field '%2' cannot be read from \"%3\": %4")
                        .arg(d->recno + 1)
                        .arg(c.name, QFileInfo(d->memoPath).fileName(), d->pxReason(QStringLiteral("damaged memo file"))));
        }
        size_t len = size_t(blobSize);
        while (len > 0 && bytes[len - 1] == '\0')
            --len;
        const QString s = d->decode(bytes, len);
        std::free(bytes);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case Kind::Short: {
        short v = 0;
        if (PX_get_data_short(d->px, data, c.length, &v) <= 0)
            return QVariant();
        return QVariant(qint64(v));
    }
    case Kind::Long:
    case Kind::AutoInc: {
        long v = 0;
        if (PX_get_data_long(d->px, data, c.length, &v) <= 0)
            return QVariant();
        return QVariant(qint64(qint32(v)));
    }
    case Kind::Date: {
        long v = 0;
        if (PX_get_data_long(d->px, data, c.length, &v) <= 0)
            return QVariant();
        const QDate date = QDate::fromJulianDay(qint64(qint32(v)) + kParadoxDateEpoch);
        if (!date.isValid())
            d->fail(QStringLiteral("record %1: field '%2' holds no valid date").arg(d->recno + 1).arg(c.name));
        return QVariant(date);
    }
    case Kind::Timestamp: {
        double v = 0;
        if (PX_get_data_double(d->px, data, c.length, &v) <= 0)
            return QVariant();
        // Milliseconds since the start of day 0 of the date epoch.
        const QDate date = QDate::fromJulianDay(qint64(v / 86400000.0) + kParadoxDateEpoch);
        if (!date.isValid())
            d->fail(QStringLiteral("record %1: field '%2' holds no valid date").arg(d->recno + 1).arg(c.name));
        return QVariant(date);
    }
    case Kind::Currency:
    case Kind::Number: {
        double v = 0;
        if (PX_get_data_double(d->px, data, c.length, &v) <= 0)
            return QVariant();
        return QVariant(v);
    }
    case Kind::Bcd: {
        char *text = nullptr;
        if (PX_get_data_bcd(d->px, reinterpret_cast<unsigned char *>(data), c.decimals, &text) <= 0 || !text) {
            std::free(text);
            return QVariant();
        }
        QString s = QString::fromLatin1(text);
        std::free(text);
        s.replace(QLatin1Char(','), QLatin1Char('.')); // pxlib writes the C library's decimal point
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            d->fail(QStringLiteral("record %1: field '%2' holds no valid number").arg(d->recno + 1).arg(c.name));
        return QVariant(v);
    }
    case Kind::Logical: {
        char v = 0;
        if (PX_get_data_byte(d->px, data, c.length, &v) <= 0)
            return QVariant();
        return QVariant(v != 0);
    }
    case Kind::Other: break;
    }
    return QVariant();
}

QString ParadoxTable::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Alpha: return QStringLiteral("alpha");
    case Kind::Memo: return QStringLiteral("memo");
    case Kind::Short: return QStringLiteral("short");
    case Kind::Long: return QStringLiteral("long integer");
    case Kind::AutoInc: return QStringLiteral("auto-increment");
    case Kind::Currency: return QStringLiteral("money");
    case Kind::Number: return QStringLiteral("number");
    case Kind::Bcd: return QStringLiteral("BCD");
    case Kind::Logical: return QStringLiteral("logical");
    case Kind::Date: return QStringLiteral("date");
    case Kind::Timestamp: return QStringLiteral("timestamp");
    case Kind::Other: break;
    }
    return QStringLiteral("unsupported");
}
