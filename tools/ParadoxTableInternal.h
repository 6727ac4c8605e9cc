#pragma once

// What the pieces of the Paradox table reader share: the pxlib plumbing (error sink, memory,
// guarded streams), the checks made before pxlib sees a file, and the reader's state. Not for
// use outside the reader.

#include "ParadoxTable.h"

#include "base/AppError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <iconv.h>

extern "C" {
#include <paradox.h>
}

namespace ParadoxTableInternal {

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

// pxlib's error handler and memory functions (zeroed memory).
void onPxError(pxdoc_t *, int level, const char *msg, void *data);
void *pxAlloc(pxdoc_t *, size_t size, const char *);
void *pxRealloc(pxdoc_t *, void *mem, size_t size, const char *);
void pxFree(pxdoc_t *, void *mem);

// Streams that zero-fill and flag a short read, and refuse to write.
size_t guardedRead(pxdoc_t *p, pxstream_t *stream, size_t len, void *buffer);
int guardedSeek(pxdoc_t *, pxstream_t *stream, long offset, int whence);
long guardedTell(pxdoc_t *, pxstream_t *stream);
size_t refuseWrite(pxdoc_t *p, pxstream_t *, size_t, void *);
size_t blobRead(pxblob_t *b, pxstream_t *, size_t len, void *buffer);
int blobSeek(pxblob_t *b, pxstream_t *, long offset, int whence);
long blobTell(pxblob_t *b, pxstream_t *);
size_t blobRefuseWrite(pxblob_t *b, pxstream_t *, size_t, void *);

ParadoxTable::Kind kindOf(int pxType);

// pxlib trusts the file while it opens it: it reads the header and walks the chain of data
// blocks to the end, without a bound (a damaged chain that loops makes PX_open_fp spin for
// ever). So before pxlib sees a file, the few header fields that drive that walk are checked
// against the file's size and the chain is followed here, each block at most once. This checks
// the file's layout only; every value is read by pxlib.
void precheck(FILE *fp, qint64 fileSize);

// Opens `path` for reading if it is a regular file; anything else (a folder, a FIFO, a device) is
// refused at once, without waiting for a writer or reading a stream that has no end.
FILE *openRegularFile(const QString &path, qint64 *size);

} // namespace ParadoxTableInternal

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
    ParadoxTableInternal::Sink sink;
    QList<Column> columns;
    QByteArray record;
    int recno = -1;
    int recordCount = 0;
    qint64 blockSize = 0;
    qint64 blocksInFile = 0;

    ~Private();

    [[noreturn]] void fail(const QString &text) const { throw AppError(text); }

    QString pxReason(const QString &fallback) const
    {
        if (sink.shortRead)
            return QStringLiteral("the file ends too early (it is truncated or damaged)");
        return sink.error.isEmpty() ? fallback : sink.error;
    }

    QString decode(const char *bytes, size_t len);
};
