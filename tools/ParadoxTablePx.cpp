// The pxlib plumbing of the Paradox table reader: its error sink, zeroed memory, read-only
// streams guarded against short reads, the field types, and the opening of a regular file.

#include "ParadoxTableInternal.h"

#include "base/AppError.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace ParadoxTableInternal {

namespace {

Sink *sinkOf(pxdoc_t *p)
{
    return p ? static_cast<Sink *>(p->errorhandler_user_data) : nullptr;
}

} // namespace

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
        s->error = QStringLiteral("попытка записи в файл");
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
    case pxfAlpha:
        return K::Alpha;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb:
        return K::Memo;
    case pxfShort:
        return K::Short;
    case pxfLong:
        return K::Long;
    case pxfAutoInc:
        return K::AutoInc;
    case pxfCurrency:
        return K::Currency;
    case pxfNumber:
        return K::Number;
    case pxfBCD:
        return K::Bcd;
    case pxfLogical:
        return K::Logical;
    case pxfDate:
        return K::Date;
    case pxfTimestamp:
        return K::Timestamp;
    default:
        return K::Other;
    }
}

FILE *openRegularFile(const QString &path, qint64 *size)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw AppError(QStringLiteral("файл не открывается для чтения: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw AppError(QStringLiteral("это не обычный файл"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *fp = ::fdopen(fd, "rb");
    if (!fp) {
        ::close(fd);
        throw AppError(QStringLiteral("не хватает памяти"));
    }
    *size = qint64(st.st_size);
    return fp;
}

} // namespace ParadoxTableInternal

ParadoxTable::Private::~Private()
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
