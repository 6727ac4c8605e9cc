// Fuzzing entry point of the Paradox table reader: the input is a ".DB" table file, optionally
// followed by the separator below and the bytes of its ".MB" memo file. Both are handed to the
// reader as files held in memory (memfd), so that no input ever touches the disk, and every
// record and every field of the table is read, the way the import reads them.

#include "base/AppError.h"
#include "tools/ParadoxTable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const QByteArray kMemoSeparator = QByteArrayLiteral("\n--MEMO--\n");

// A memory file holding `bytes`, or -1.
int memoryFile(const char *name, const char *bytes, size_t size)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        done += size_t(n);
    }
    return fd;
}

QString pathOf(int fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     qsizetype(size));
    const qsizetype split = input.indexOf(kMemoSeparator);
    const qsizetype dbSize = split < 0 ? input.size() : split;
    const int db = memoryFile("table.DB", input.constData(), size_t(dbSize));
    int mb = -1;
    if (split >= 0) {
        const qsizetype at = split + kMemoSeparator.size();
        mb = memoryFile("table.MB", input.constData() + at, size_t(input.size() - at));
    }
    if (db < 0 || (split >= 0 && mb < 0))
        __builtin_trap(); // the harness itself failed

    try {
        ParadoxTable table(pathOf(db), mb < 0 ? QString() : pathOf(mb));
        for (int r = 0; r < table.recordCount(); ++r) {
            table.readRecord(r);
            for (int c = 0; c < table.columns().size(); ++c)
                (void) table.value(c);
        }
    } catch (const AppError &) {
        // A damaged table is refused with a message; that is the expected outcome.
    }
    close(db);
    if (mb >= 0)
        close(mb);
    return 0;
}
