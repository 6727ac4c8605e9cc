#pragma once

// Writes small tables in the older Paradox format with pxlib's own writing functions, for the
// import tests and benchmark. Texts are encoded into the table's code page with Qt's encoder
// (independently of the importer, which decodes with iconv).

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

extern "C" {
#include <paradox.h>
}

struct PxColumn
{
    const char *name;
    int type;   // pxfAlpha, pxfShort, ...
    int length; // bytes in the record (alpha: characters; memo: 10 + bytes kept in the record)
};

class ParadoxWriter
{
public:
    using Row = QList<std::pair<QString, QVariant>>; // field -> value; a null QVariant is empty

    // headerCodePage 0: the header states `codePage`, the one the texts are encoded in.
    // memoryCapacity > 0: the table is built in memory (pxlib rewrites its header after every
    // record, which on a file costs several system calls a record) and written out on close;
    // it must be at least the final file size.
    ParadoxWriter(const QString &dbPath,
                  const QList<PxColumn> &fields,
                  int codePage,
                  const QString &memoPath = QString(),
                  int headerCodePage = 0,
                  qint64 memoryCapacity = 0)
        : m_fields(fields)
        , m_encoder(encodingName(codePage))
        , m_path(dbPath)
    {
        if (!m_encoder.isValid())
            throw std::runtime_error("no encoder for the code page");
        m_px = PX_new();
        auto *defs = static_cast<pxfield_t *>(std::calloc(size_t(fields.size()), sizeof(pxfield_t)));
        int size = 0;
        for (int i = 0; i < fields.size(); ++i) {
            defs[i].px_fname = strdup(fields[i].name); // owned by pxlib from here on
            defs[i].px_ftype = char(fields[i].type);
            defs[i].px_flen = fields[i].length;
            defs[i].px_fdc = 0;
            size += fields[i].length;
        }
        if (memoryCapacity > 0) {
            m_memory.resize(memoryCapacity);
            m_fp = fmemopen(m_memory.data(), size_t(m_memory.size()), "w+");
            if (!m_fp
                || PX_create_fp(m_px, defs, int(fields.size()), m_fp, pxfFileTypNonIndexDB) < 0)
                throw std::runtime_error("PX_create_fp failed");
        } else if (PX_create_file(m_px,
                                  defs,
                                  int(fields.size()),
                                  QFile::encodeName(dbPath).constData(),
                                  pxfFileTypNonIndexDB)
                   < 0) {
            throw std::runtime_error("PX_create_file failed");
        }
        PX_set_value(m_px, "codepage", float(headerCodePage > 0 ? headerCodePage : codePage));
        if (!memoPath.isEmpty()) {
            pxblob_t *blob = PX_new_blob(m_px);
            if (!blob || PX_create_blob_file(blob, QFile::encodeName(memoPath).constData()) < 0)
                throw std::runtime_error("PX_create_blob_file failed");
        }
        m_record.resize(size);
    }

    ~ParadoxWriter() { close(); }
    ParadoxWriter(const ParadoxWriter &) = delete;
    ParadoxWriter &operator=(const ParadoxWriter &) = delete;

    void add(const Row &row)
    {
        std::memset(m_record.data(), 0, size_t(m_record.size()));
        int offset = 0;
        for (const PxColumn &f : m_fields) {
            char *at = m_record.data() + offset;
            offset += f.length;
            QVariant v;
            for (const auto &[name, value] : row)
                if (name == QLatin1String(f.name))
                    v = value;
            if (v.isNull())
                continue; // all zero bytes: no value
            switch (f.type) {
            case pxfAlpha: {
                QByteArray bytes = m_encoder.encode(v.toString());
                PX_put_data_alpha(m_px, at, f.length, bytes.data());
                break;
            }
            case pxfMemoBLOb: {
                QByteArray bytes = m_encoder.encode(v.toString());
                if (PX_put_data_blob(m_px, at, f.length, bytes.data(), int(bytes.size())) < 0)
                    throw std::runtime_error("PX_put_data_blob failed");
                break;
            }
            case pxfShort:
                PX_put_data_short(m_px, at, 2, short(v.toInt()));
                break;
            case pxfLong:
            case pxfAutoInc:
                PX_put_data_long(m_px, at, 4, v.toInt());
                break;
            case pxfCurrency:
            case pxfNumber:
                PX_put_data_double(m_px, at, 8, v.toDouble());
                break;
            case pxfTimestamp:
                putDouble(at, v.toDouble());
                break; // milliseconds

            case pxfLogical:
                PX_put_data_byte(m_px, at, 1, char(v.toBool() ? 1 : 0));
                break;
            case pxfDate: {
                const QDate d = v.toDate();
                PX_put_data_long(m_px,
                                 at,
                                 4,
                                 int(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425));
                break;
            }
            default:
                throw std::runtime_error("field type not supported by the test writer");
            }
        }
        if (PX_put_record(m_px, m_record.data()) < 0)
            throw std::runtime_error("PX_put_record failed");
    }

    void close()
    {
        if (!m_px)
            return;
        PX_close(m_px);
        PX_delete(m_px);
        m_px = nullptr;
        if (m_fp) {
            std::fflush(m_fp);
            std::fseek(m_fp, 0, SEEK_END);
            const long size = std::ftell(m_fp);
            std::fclose(m_fp);
            m_fp = nullptr;
            QFile out(m_path);
            if (!out.open(QIODevice::WriteOnly) || out.write(m_memory.constData(), size) != size)
                throw std::runtime_error("cannot write the table file");
            m_memory.clear();
        }
    }

private:
    // A double as the format keeps it: big-endian, the sign bit set for a positive value and
    // every bit turned for a negative one; by the sign bit, so that a not-a-number is kept too
    // (pxlib's own writer compares the value with 0, which a not-a-number never passes).
    static void putDouble(char *at, double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        bits = std::signbit(v) ? ~bits : bits | (quint64(1) << 63);
        for (int i = 0; i < 8; ++i)
            at[i] = char(bits >> (56 - 8 * i));
    }

    static const char *encodingName(int codePage)
    {
        switch (codePage) {
        case 866:
            return "IBM866";
        case 1251:
            return "windows-1251";
        case 1252:
            return "windows-1252";
        default:
            return "unknown";
        }
    }

    QList<PxColumn> m_fields;
    QStringEncoder m_encoder;
    QString m_path;
    pxdoc_t *m_px = nullptr;
    QByteArray m_record;
    QByteArray m_memory;
    FILE *m_fp = nullptr;
};
