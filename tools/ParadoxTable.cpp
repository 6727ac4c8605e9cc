// Reading a Paradox table's records: a record checked to lie inside the file, and its fields
// decoded from the record's bytes (texts recoded with iconv, memos from the memo file).

#include "ParadoxTable.h"

#include "ParadoxTableInternal.h"

#include "base/AppError.h"

#include <QDate>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Paradox date: days counted from 1 January of year 1 (day 1); the Julian day of day 0.
constexpr qint64 kParadoxDateEpoch = 1721425;
// Beyond any date a calendar shows (about 27 million years either way), far inside qint64.
constexpr double kMaxTimestampDays = 1e10;

} // namespace

// Recodes raw table bytes from the table's code page to UTF-8 through the one descriptor the
// constructor opened. Column names, alpha fields and memos all pass through here. Undecodable
// bytes become U+FFFD and the rest of the text is kept, so a bad byte never throws.
QString ParadoxTable::Private::decode(const char *bytes, size_t len)
{
    if (len == 0)
        return QString();
    // A call without buffers puts the shared descriptor back in its initial state, so nothing left
    // over from an earlier text affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    // Four output bytes per input byte, plus four spare: 3 input bytes get 16. A Cyrillic letter
    // needs two bytes in UTF-8 and a replacement mark three.
    out.resize(qsizetype(len * 4 + 4));
    char *in = const_cast<char *>(bytes);
    size_t inLeft = len;
    char *o = out.data();
    size_t outLeft = size_t(out.size());
    // On an error iconv leaves `in` at the offending byte and `o` after the text already
    // converted, so each pass resumes where the last one stopped.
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
            // Skipping exactly one byte guarantees progress: every further pass has less input, so
            // the loop ends even if no byte can be decoded.
            ++in;
            --inLeft;
        } else {
            break;
        }
    }
    return QString::fromUtf8(out.constData(), qsizetype(o - out.constData()));
}

// Defined here because the header only forward-declares Private, and unique_ptr needs the complete
// type to delete it.
ParadoxTable::~ParadoxTable() = default;

const QList<ParadoxTable::Column> &ParadoxTable::columns() const
{
    return d->columns;
}

// Linear search in record order; if two names differ only in case, the first column wins.
int ParadoxTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The header's count, which the constructor has compared with the data blocks. Records are
// numbered from 0 to one less than this.
int ParadoxTable::recordCount() const
{
    return d->recordCount;
}

int ParadoxTable::codePage() const
{
    return d->codePage;
}

// Loads one record into the shared buffer, which value() then decodes field by field. Each call
// overwrites the previous record, so values must be taken before moving on.
void ParadoxTable::readRecord(int recno)
{
    // Cleared first and set again only after the last check: if this call throws, value() returns
    // null instead of decoding a half-read or misplaced record.
    d->recno = -1;
    d->sink.reset();
    int deleted = 0;
    pxdatablockinfo_t info;
    std::memset(&info, 0, sizeof info);
    char *got = PX_get_record2(d->px, recno, d->record.data(), &deleted, &info);
    if (!got || d->sink.shortRead || !d->sink.error.isEmpty())
        d->fail(QStringLiteral("запись %1 не читается: %2")
                    .arg(recno + 1)
                    .arg(d->pxReason(QStringLiteral("не найдена в блоках файла"))));
    // Block numbers start at 1. With a 2048-byte header and 4096-byte blocks, block 3 starts at
    // 2048 + 2 * 4096 = 10240, and its first record can start at 10246, after the 6-byte block
    // head.
    const qint64 blockStart = d->px->px_head->px_headersize
                              + qint64(info.number - 1) * d->blockSize;
    // The whole record must lie within its own block as well as within the file; a position that
    // runs into the next block is refused too.
    if (info.number < 1 || info.number > d->blocksInFile || info.recordpos < blockStart + 6
        || qint64(info.recordpos) + d->record.size() > blockStart + d->blockSize
        || qint64(info.recordpos) + d->record.size() > d->fileSize)
        d->fail(QStringLiteral("запись %1 лежит за пределами файла (обрезан или повреждён)")
                    .arg(recno + 1));
    d->recno = recno;
}

// Decodes one field of the current record by its kind. A result of zero or less from a pxlib
// getter gives a null QVariant, except for memos, where it throws. Without a current record, or
// with a column out of range, the result is also null.
QVariant ParadoxTable::value(int column)
{
    if (d->recno < 0 || column < 0 || column >= d->columns.size())
        return QVariant();
    const Column &c = d->columns[column];
    char *data = d->record.data() + c.offset;
    // Drops errors noted for an earlier field, which the memo branch would otherwise report as its
    // own.
    d->sink.reset();
    switch (c.kind) {
    case Kind::Alpha: {
        char *text = nullptr;
        const int r = PX_get_data_alpha(d->px, data, c.length, &text);
        if (r <= 0 || !text) {
            std::free(text);
            return QVariant();
        }
        // The text may fill the field without a terminating zero, so the search for its end is
        // bounded by the column length.
        const QString s = d->decode(text, strnlen(text, size_t(c.length)));
        std::free(text);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case Kind::Memo: {
        // The last 10 bytes of a memo field describe it; the bytes before them are the leader. In
        // a 20-byte field the leader is 10 bytes, the location is at 10 and the size at 14. The
        // constructor refuses lengths under 11, so the leader is never empty.
        const int leader = c.length - 10;
        const quint32 size = qFromLittleEndian<quint32>(
            reinterpret_cast<const uchar *>(data + leader + 4));
        if (size == 0)
            return QVariant();
        // A memo no longer than the leader needs no memo file, so the checks below apply only to
        // longer ones.
        if (qint64(size) > leader) {
            // The low byte is not part of the position: 0x00001203 gives 0x1200.
            const quint32 where = qFromLittleEndian<quint32>(
                                      reinterpret_cast<const uchar *>(data + leader))
                                  & 0xffffff00u;
            if (!d->blob)
                d->fail(
                    QStringLiteral(
                        "запись %1: поле «%2» хранит текст в файле примечаний (.MB), которого нет")
                        .arg(d->recno + 1)
                        .arg(c.name));
            if (d->px->px_head->px_encryption != 0)
                d->fail(QStringLiteral(
                    "таблица защищена паролем; тексты примечаний такой таблицы не читаются"));
            // Added as 64-bit values, because two large 32-bit numbers could wrap around and pass
            // the check.
            if (where == 0 || qint64(where) + qint64(size) > d->memoSize)
                d->fail(
                    QStringLiteral(
                        "запись %1: примечание поля «%2» лежит за пределами файла примечаний «%3» "
                        "(обрезан или повреждён)")
                        .arg(d->recno + 1)
                        .arg(c.name, QFileInfo(d->memoPath).fileName()));
        }
        int mod = 0;
        int blobSize = 0;
        char *bytes = nullptr;
        const int r = PX_get_data_blob(d->px, data, c.length, &mod, &blobSize, &bytes);
        if (r <= 0 || !bytes || blobSize < 0 || d->sink.shortRead || !d->sink.error.isEmpty()) {
            // fail() throws, so the buffer has to be freed before it.
            std::free(bytes);
            d->fail(QStringLiteral("запись %1: примечание поля «%2» не читается из «%3»: %4")
                        .arg(d->recno + 1)
                        .arg(c.name,
                             QFileInfo(d->memoPath).fileName(),
                             d->pxReason(QStringLiteral("файл примечаний повреждён"))));
        }
        size_t len = size_t(blobSize);
        // Trailing zero bytes are dropped so that they don't end up as characters in the text.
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
        // `long` has 64 bits on Linux; going through qint32 keeps the value and sign of the
        // four-byte field.
        return QVariant(qint64(qint32(v)));
    }
    case Kind::Date: {
        long v = 0;
        if (PX_get_data_long(d->px, data, c.length, &v) <= 0)
            return QVariant();
        const QDate date = QDate::fromJulianDay(qint64(qint32(v)) + kParadoxDateEpoch);
        if (!date.isValid())
            d->fail(QStringLiteral("запись %1: в поле «%2» нет правильной даты")
                        .arg(d->recno + 1)
                        .arg(c.name));
        return QVariant(date);
    }
    case Kind::Timestamp: {
        double v = 0;
        if (PX_get_data_double(d->px, data, c.length, &v) <= 0)
            return QVariant();
        // Milliseconds since the start of day 0 of the date epoch. Not a number, an infinity
        // or a count of days no integer holds has no date (and no conversion to an integer).
        const double days = v / 86400000.0;
        if (!std::isfinite(days) || std::fabs(days) > kMaxTimestampDays)
            d->fail(QStringLiteral("запись %1: в поле «%2» нет правильной даты")
                        .arg(d->recno + 1)
                        .arg(c.name));
        // The cast drops the time of day: 129600000 ms is 1.5 days, which gives day 1, Julian day
        // 1721426, 1 January of year 1.
        const QDate date = QDate::fromJulianDay(qint64(days) + kParadoxDateEpoch);
        if (!date.isValid())
            d->fail(QStringLiteral("запись %1: в поле «%2» нет правильной даты")
                        .arg(d->recno + 1)
                        .arg(c.name));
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
        if (PX_get_data_bcd(d->px, reinterpret_cast<unsigned char *>(data), c.decimals, &text) <= 0
            || !text) {
            std::free(text);
            return QVariant();
        }
        QString s = QString::fromLatin1(text);
        std::free(text);
        s.replace(QLatin1Char(','), QLatin1Char('.')); // pxlib writes the C library's decimal point
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            d->fail(QStringLiteral("запись %1: в поле «%2» нет правильного числа")
                        .arg(d->recno + 1)
                        .arg(c.name));
        return QVariant(v);
    }
    case Kind::Logical: {
        char v = 0;
        if (PX_get_data_byte(d->px, data, c.length, &v) <= 0)
            return QVariant();
        return QVariant(v != 0);
    }
    case Kind::Other:
        break;
    }
    // Columns of an unsupported kind read as null, just like empty fields; only the column's kind
    // tells them apart.
    return QVariant();
}

QString ParadoxTable::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Alpha:
        return QStringLiteral("alpha");
    case Kind::Memo:
        return QStringLiteral("memo");
    case Kind::Short:
        return QStringLiteral("short");
    case Kind::Long:
        return QStringLiteral("long integer");
    case Kind::AutoInc:
        return QStringLiteral("auto-increment");
    case Kind::Currency:
        return QStringLiteral("money");
    case Kind::Number:
        return QStringLiteral("number");
    case Kind::Bcd:
        return QStringLiteral("BCD");
    case Kind::Logical:
        return QStringLiteral("logical");
    case Kind::Date:
        return QStringLiteral("date");
    case Kind::Timestamp:
        return QStringLiteral("timestamp");
    case Kind::Other:
        break;
    }
    return QStringLiteral("unsupported");
}
