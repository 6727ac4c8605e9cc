/*
 * Gives the data layer's tests a fixed locale and currency, a dataset that fails part way through
 * its rows, and functions that turn dataset columns, column declarations and indexes into string
 * lists a test can compare at once. The stored-structure functions read the table file through
 * BdFixture, around the data layer, so they show what is on disk; the dataset functions work on
 * the objects the program itself uses. The locale and currency are process-wide, so a test that
 * applies them has to restore them before another one saves its own.
 */
#pragma once

// Helpers shared by the data layer's tests.

#include "common/BdFixture.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "dataset/Dataset.h"
#include "store/Schema.h"
#include "text/NumText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

// The Russian locale and currency the tests read and write in, and the previous ones back.
class RussianLocale
{
public:
    void apply()
    {
        // QLocale() copies the current default, so both old values must be taken before they are
        // changed. A second apply() without restore() would save the Russian values as the
        // previous ones.
        m_savedLocale = QLocale();
        m_savedCurrency = CurrencyString();
        QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
        CurrencyString() = QStringLiteral("р.");
    }
    void restore()
    {
        QLocale::setDefault(m_savedLocale);
        CurrencyString() = m_savedCurrency;
    }

private:
    QLocale m_savedLocale;
    QString m_savedCurrency;
};

// Attribute rows whose third row cannot be fetched (a read error of the engine).
class BrokenAttributes : public Dataset
{
public:
    BrokenAttributes()
        : Dataset(QStringLiteral("QAtributs"),
                  Schema::fields(QStringLiteral("Atribute"), {"AName", "APrice", "APercent"}))
    {}

protected:
    // One row is known straight after opening; the others arrive one at a time through
    // doFetchMore().
    void doOpen() override { m_known = 1; }
    void doClose() override { m_known = 0; }
    int doKnownRows() const override { return m_known; }
    // The end is never reported, so a reader going forward keeps asking until the error comes.
    bool doCanFetchMore() const override { return true; }
    void doFetchMore(int) override
    {
        // The first fetch raises the count from 1 to 2 and the second throws. The count then stays
        // at 2, so a further fetch throws again.
        if (m_known == 2)
            throw AppError(QStringLiteral("QAtributs: disk I/O error"));
        ++m_known;
    }
    // The values follow the field order given to the constructor: for row 1 they are "A1", 5.0 and
    // false.
    QVariantList doRow(int row) override { return {QStringLiteral("A%1").arg(row), 5.0, false}; }

private:
    int m_known = 0;
};

// Walks the dataset's own cursor and leaves it at the end; an empty dataset gives an empty list.
inline QStringList column(Dataset &ds, const QString &field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out.append(ds.fieldByName(field).asString());
    return out;
}

using Row = QVariantList;

// What a table file declares for each column, in stored order, read with SQLite's own pragmas
// and the CREATE text: name, SQLite type, then "key" (the auto-increment record number),
// "size N" (longer text refused), "range A..B" (integers outside refused), "0/1" (booleans)
// and "required" (no value refused).
inline QStringList storedColumns(const BdFixture &fx, const QString &table)
{
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    const QList<Row> create
        = fx.select(table,
                    "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                    {table});
    const QString sql = create.isEmpty() ? QString() : create.first().first().toString();
    QStringList out;
    for (const Row &c :
         fx.select(table,
                   "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid",
                   {table})) {
        const QString name = c.at(0).toString();
        const QString e = QRegularExpression::escape(name);
        // Matches the name quoted or as a whole bare word, so that a column is not found inside a
        // longer name.
        const QString col = QStringLiteral("(?:\"%1\"|\\b%1\\b)").arg(e);
        QString d = name + ' ' + c.at(1).toString();
        if (c.at(3).toInt() == 1
            && QRegularExpression(col + "\\s+INTEGER\\s+PRIMARY\\s+KEY\\s+AUTOINCREMENT\\b", ci)
                   .match(sql)
                   .hasMatch())
            d += " key";
        // A check such as length("X") <= 30 gives " size 30".
        QRegularExpressionMatch m
            = QRegularExpression("length\\s*\\(\\s*" + col + "\\s*\\)\\s*<=\\s*(\\d+)", ci)
                  .match(sql);
        if (m.hasMatch())
            d += " size " + m.captured(1);
        // X BETWEEN -5 AND 5 gives " range -5..5"; the sign is part of each captured number.
        m = QRegularExpression(col + "\\s+BETWEEN\\s+(-?\\d+)\\s+AND\\s+(-?\\d+)", ci).match(sql);
        if (m.hasMatch())
            d += " range " + m.captured(1) + ".." + m.captured(2);
        if (QRegularExpression(col + "\\s+IN\\s*\\(\\s*0\\s*,\\s*1\\s*\\)", ci).match(sql).hasMatch())
            d += " 0/1";
        // The marks are added in a fixed order, key, size, range, 0/1, required, and expected
        // strings must keep it.
        if (c.at(2).toInt() != 0)
            d += " required";
        out.append(d);
    }
    return out;
}

// The indexes a table file holds: name, "unique", and the key columns with any collation
// other than the binary one ("INDName (PName NOCASE)").
inline QStringList storedIndexes(const BdFixture &fx, const QString &table)
{
    QStringList out;
    for (const Row &ix :
         fx.select(table, "SELECT name, \"unique\" FROM pragma_index_list(?)", {table})) {
        const QString name = ix.at(0).toString();
        QStringList cols;
        const QList<Row> info = fx.select(table,
                                          "SELECT name FROM pragma_index_info(?) ORDER BY seqno",
                                          {name});
        // index_info has no collation, so index_xinfo supplies it; key = 1 drops the row number
        // column that SQLite adds to an index, which keeps both lists in step.
        const QList<Row> xinfo
            = fx.select(table,
                        "SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno",
                        {name});
        for (int i = 0; i < info.size(); ++i) {
            QString c = info.at(i).at(0).toString();
            const QString coll = i < xinfo.size() ? xinfo.at(i).at(1).toString() : QString();
            if (coll.compare("BINARY", Qt::CaseInsensitive) != 0)
                c += ' ' + coll.toUpper();
            cols.append(c);
        }
        out.append(name + (ix.at(1).toInt() ? " unique" : "") + " (" + cols.join(", ") + ")");
    }
    return out;
}

// Compares names with case and returns a pointer into `d`, valid while `d` lives. A dataset not
// listed here gives nullptr, as an unknown name does.
inline Dataset *datasetByName(TData &d, const QString &name)
{
    Dataset *const all[] = {&d.Profil,
                            &d.Mexanizm,
                            &d.Lock,
                            &d.Atributs,
                            &d.Davirid,
                            &d.QProfil,
                            &d.QMexanizm,
                            &d.QLock,
                            &d.QAtributs,
                            &d.QDavirid,
                            &d.QDelZak,
                            &d.QDelRol,
                            &d.QChenge,
                            &d.Zakaz,
                            &d.QKarta,
                            &d.QNZakaz,
                            &d.TKDavirid};
    for (Dataset *ds : all)
        if (ds->name() == name)
            return ds;
    return nullptr;
}
