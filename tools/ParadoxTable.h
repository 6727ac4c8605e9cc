#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// One table file of the older Paradox format (".DB", with its ".MB" memo file), read through
// pxlib. Files are opened read-only. The reader trusts nothing in the file: the header is
// checked against the file's size, every record is checked to lie inside the file, and every
// memo inside the memo file; any inconsistency or read error throws AppError with a text that
// says what is wrong (the caller adds the file and table name).
class ParadoxTable
{
public:
    enum class Kind {
        Alpha,
        Memo,
        Short,
        Long,
        AutoInc,
        Currency,
        Number,
        Bcd,
        Logical,
        Date,
        Timestamp,
        Other
    };

    struct Column
    {
        QString name;
        Kind kind = Kind::Other;
        int length = 0; // bytes in the record
        int offset = 0; // byte offset in the record
        int decimals = 0;
    };

    // codePage 0: the code page stated in the file's header. memoPath may be empty (no memo file).
    ParadoxTable(const QString &dbPath, const QString &memoPath, int codePage = 0);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    const QList<Column> &columns() const;
    int columnIndex(const QString &name) const; // names compared case-insensitively; -1 when absent
    int recordCount() const;
    int codePage() const; // the code page the texts are decoded from

    // Makes record `recno` (0-based) current.
    void readRecord(int recno);
    // A value of the current record: QString (alpha, memo), qint64 (short, long, auto-increment),
    // double (currency, number, BCD), bool (logical), QDate (date, timestamp); a null QVariant
    // when the field is empty.
    QVariant value(int column);

    static QString kindName(Kind kind);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
