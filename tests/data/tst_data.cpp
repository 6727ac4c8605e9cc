/*
 * Tests the data module on real SQLite table files. A typical test fills a BD folder through
 * BdFixture, points a TData at it with setExecutableFile, calls OpenData and then compares what
 * the datasets show with what the fixture reads from the files. Rows go in before OpenData,
 * because opening runs the queries and builds the attribute lists. Errors are compared as full
 * texts caught by errorOf. The locale and the currency text are process-wide, so they are set
 * before and restored after each test row.
 */
#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/FakeAttributeLists.h"
#include "common/OrdinaryUser.h"

#include "data/AppError.h"
#include "data/Database.h"
#include "data/NumText.h"
#include "data/Schema.h"
#include "data/TData.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

// Attribute rows whose third row cannot be fetched (a read error of the engine).
class BrokenAttributes : public Dataset
{
public:
    // It takes the name QAtributs and the columns AName, APrice, APercent; doRow has to give its
    // values in that same order.
    BrokenAttributes()
        : Dataset(QStringLiteral("QAtributs"), Schema::fields(QStringLiteral("Atribute"), {"AName", "APrice", "APercent"}))
    {
    }

protected:
    // Opening makes one row known, as a query does when it is opened.
    void doOpen() override { m_known = 1; }
    void doClose() override { m_known = 0; }
    int doKnownRows() const override { return m_known; }
    // More rows are promised without end, so a loop that reads to the end must run into the
    // failing fetch and cannot finish early.
    bool doCanFetchMore() const override { return true; }
    void doFetchMore(int) override
    {
        // One row is known after opening and the first fetch makes it two, so the second fetch
        // throws: rows 0 and 1 can be read, row 2 cannot.
        if (m_known == 2)
            throw AppError(QStringLiteral("QAtributs: disk I/O error"));
        ++m_known;
    }
    QVariantList doRow(int row) override { return {QStringLiteral("A%1").arg(row), 5.0, false}; }

private:
    // Count of rows delivered so far, 0 while closed.
    int m_known = 0;
};

// Collects one field as text over the whole dataset. The walk moves the cursor and leaves it at
// the end, so a caller that cares about the current row has to read it first. Numbers come out in
// the form of the current locale.
QStringList column(Dataset &ds, const QString &field)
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
QStringList storedColumns(const BdFixture &fx, const QString &table)
{
    // SQLite ignores case in keywords and names, so the patterns below do too.
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    const QList<Row> create = fx.select(table, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    const QString sql = create.isEmpty() ? QString() : create.first().first().toString();
    QStringList out;
    // "notnull" is quoted because it is also an SQL keyword. The pk column counts from 1 within
    // the primary key and is 0 for other columns.
    for (const Row &c : fx.select(table, "SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid", {table})) {
        const QString name = c.at(0).toString();
        const QString e = QRegularExpression::escape(name);
        // Matches the name quoted or bare. The word boundaries keep ID from matching inside ZID,
        // and the group does not capture, so captured(1) below is the number and not the name.
        const QString col = QStringLiteral("(?:\"%1\"|\\b%1\\b)").arg(e);
        QString d = name + ' ' + c.at(1).toString();
        // Being the primary key is not enough for "key": only with AUTOINCREMENT does SQLite
        // refrain from giving the number of a deleted row to a new one.
        if (c.at(3).toInt() == 1
            && QRegularExpression(col + "\\s+INTEGER\\s+PRIMARY\\s+KEY\\s+AUTOINCREMENT\\b", ci).match(sql).hasMatch())
            d += " key";
        // A condition such as length("PName") <= 50 adds " size 50".
        QRegularExpressionMatch m = QRegularExpression("length\\s*\\(\\s*" + col + "\\s*\\)\\s*<=\\s*(\\d+)", ci).match(sql);
        if (m.hasMatch())
            d += " size " + m.captured(1);
        // The minus sign is optional, so BETWEEN -32768 AND 32767 adds " range -32768..32767".
        m = QRegularExpression(col + "\\s+BETWEEN\\s+(-?\\d+)\\s+AND\\s+(-?\\d+)", ci).match(sql);
        if (m.hasMatch())
            d += " range " + m.captured(1) + ".." + m.captured(2);
        if (QRegularExpression(col + "\\s+IN\\s*\\(\\s*0\\s*,\\s*1\\s*\\)", ci).match(sql).hasMatch())
            d += " 0/1";
        // SQLite reports this flag only for a declared NOT NULL, so a plain INTEGER PRIMARY KEY
        // column is listed as "key" without "required".
        if (c.at(2).toInt() != 0)
            d += " required";
        out.append(d);
    }
    return out;
}

// The indexes a table file holds: name, "unique", and the key columns with any collation
// other than the binary one ("INDName (PName NOCASE)").
QStringList storedIndexes(const BdFixture &fx, const QString &table)
{
    QStringList out;
    // "unique" is a keyword and has to be quoted to be read as a column.
    for (const Row &ix : fx.select(table, "SELECT name, \"unique\" FROM pragma_index_list(?)", {table})) {
        const QString name = ix.at(0).toString();
        QStringList cols;
        const QList<Row> info = fx.select(table, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", {name});
        // index_xinfo also lists the record number that SQLite appends to an index; key = 1 leaves
        // that out. Both lists then hold the key columns in the same order, and position i means
        // the same column in each.
        const QList<Row> xinfo =
            fx.select(table, "SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno", {name});
        for (int i = 0; i < info.size(); ++i) {
            QString c = info.at(i).at(0).toString();
            const QString coll = i < xinfo.size() ? xinfo.at(i).at(1).toString() : QString();
            // Only a collation that differs from SQLite's default is worth showing, which keeps
            // the expected texts short.
            if (coll.compare("BINARY", Qt::CaseInsensitive) != 0)
                c += ' ' + coll.toUpper();
            cols.append(c);
        }
        // Gives for example "ProfilIndex1 unique (ID)" or "_tamzid (ZID)".
        out.append(name + (ix.at(1).toInt() ? " unique" : "") + " (" + cols.join(", ") + ")");
    }
    return out;
}

// Finds a dataset by the name it reports, case included, and gives null for an unknown one, so
// callers check the result. These are component names: the component is "Mexanizm" while its
// stored table is "Mexanixm".
Dataset *datasetByName(TData &d, const QString &name)
{
    Dataset *const all[] = {&d.Profil, &d.Mexanizm, &d.Lock, &d.Atributs, &d.Davirid, &d.QProfil,
                            &d.QMexanizm, &d.QLock, &d.QAtributs, &d.QDavirid, &d.QDelZak, &d.QDelRol,
                            &d.QChenge, &d.Zakaz, &d.QKarta, &d.QNZakaz, &d.TKDavirid};
    for (Dataset *ds : all)
        if (ds->name() == name)
            return ds;
    return nullptr;
}

} // namespace

// A slot ending in _data supplies the rows for the slot named like it without the ending. Qt Test
// runs that slot once per row, with init and cleanup around each run.
class TstData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dbFolder_data();
    void dbFolder();
    void beforeConnectSetsPath();
    void beforeConnectRunsOnEveryConnect_data();
    void beforeConnectRunsOnEveryConnect();

    void profileFilter();
    void mechanismFilter();
    void deleteOrderItems();
    void itemStatements();
    void declaredParameters_data();
    void declaredParameters();
    void queryFetchesOnDemand();
    void writeWhileQueryPending();
    void cursorEndOfData();

    void requiredFields_data();
    void requiredFields();
    void insertAndEditStoreRows();
    void unchangedNewRowIsDropped();
    void moveToGridRow_data();
    void moveToGridRow();
    void writeNeedsEditMode();
    void queryIsReadOnly();

    void conversionErrors_data();
    void conversionErrors();
    void stringFieldIsTruncated_data();
    void stringFieldIsTruncated();
    void fieldNotFound_data();
    void fieldNotFound();
    void nullVariantConversion();
    void moneyTextForms_data();
    void moneyTextForms();
    void emptyMoneyReadsZero();

    void attributeLists_data();
    void attributeLists();

    void attributeReadFailure();
    void openDataStopsAtMissingFile();
    void missingIndexIsAnError();
    void fileNamesMatchWithoutCase_data();
    void fileNamesMatchWithoutCase();
    void connectCreatesNothing();
    void startUpNamesWhatIsWrong_data();
    void startUpNamesWhatIsWrong();
    void writeProblemFollowsTheFolder();

    void storedSchema_data();
    void storedSchema();

private:
    // What init found, for cleanup to put back.
    QLocale m_savedLocale;
    QString m_savedCurrency;
};

void TstData::init()
{
    // Both values are saved before they are replaced. The expected texts below rely on the Russian
    // locale for the decimal comma, "12,5", and on this currency text.
    m_savedLocale = QLocale();
    m_savedCurrency = CurrencyString();
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    CurrencyString() = QStringLiteral("р.");
}

void TstData::cleanup()
{
    // moneyTextForms and attributeLists change these settings again themselves; restoring here
    // also covers a test that stops at a failed comparison.
    QLocale::setDefault(m_savedLocale);
    CurrencyString() = m_savedCurrency;
}

// --- folder ------------------------------------------------------------------------------------

void TstData::dbFolder_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("folder");
    // The folder is the path with the file name replaced by BD. A bare "calc" has no folder part
    // and gives the relative "BD".
    QTest::newRow("nested") << "/opt/calc/calc" << "/opt/calc/BD";
    QTest::newRow("root level") << "/calc" << "/BD";
    QTest::newRow("with extension") << "/home/u/Shutter/calc.exe" << "/home/u/Shutter/BD";
    QTest::newRow("no folder part") << "calc" << "BD";
}

void TstData::dbFolder()
{
    QFETCH(QString, exe);
    QFETCH(QString, folder);
    QCOMPARE(dbFolderForExecutable(exe), folder);
}

void TstData::beforeConnectSetsPath()
{
    BdFixture fx;
    TData data;
    // PATH is empty until the first connect; the two other parameters are there from the start.
    QCOMPARE(data.Db.params(), QStringList({"PATH=", "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"}));
    data.setExecutableFile(fx.exeFile());
    // A path set by hand must not survive: connecting derives it from the executable again.
    data.Db.setParamValue(QStringLiteral("PATH"), QStringLiteral("/somewhere/else"));
    data.Db.open();
    QVERIFY(data.Db.isConnected());
    // Only PATH has changed, and the order of the parameters is kept.
    QCOMPARE(data.Db.params(),
             QStringList({"PATH=" + fx.bdFolder(), "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"}));
    data.CloseData();
    QVERIFY(!data.Db.isConnected());
}

void TstData::beforeConnectRunsOnEveryConnect_data()
{
    QTest::addColumn<bool>("moveExecutable");
    QTest::newRow("PATH set elsewhere while disconnected") << false;
    QTest::newRow("executable moved to another folder") << true;
}

void TstData::beforeConnectRunsOnEveryConnect()
{
    QFETCH(bool, moveExecutable);
    // Each folder holds one profile with a name of its own, so the name that is read tells which
    // folder was opened.
    BdFixture first, second;
    first.addProfil("первый", 10, 8, 2000, 2.0, 4);
    second.addProfil("второй", 10, 8, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(first.exeFile());
    // errorOf gives an empty text when nothing was thrown. Comparing with it puts the message of
    // an unexpected error into the test output.
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QCOMPARE(column(data.Profil, "PName"), QStringList({"первый"}));
    data.CloseData();

    if (moveExecutable)
        data.setExecutableFile(second.exeFile());
    else
        data.Db.setParamValue(QStringLiteral("PATH"), second.bdFolder());
    // Setting PATH alone does not move the module, since the next connect overwrites it; only a
    // new executable path does.
    const BdFixture &expected = moveExecutable ? second : first;

    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QCOMPARE(data.Db.folder(), expected.bdFolder());
    QCOMPARE(column(data.Profil, "PName"), QStringList({moveExecutable ? "второй" : "первый"}));
}

// --- queries -----------------------------------------------------------------------------------

void TstData::profileFilter()
{
    // Columns after the name are two prices, largest width, largest area and mass. With Width 1500
    // and Sq 1.8, area 1.5 and width 1000 fail. "no width limit" passes although its area is only
    // 1.0: a width of 0 lets the row through whatever its area.
    BdFixture fx;
    fx.addProfil("wide enough", 10, 8, 3000, 5.0, 4);
    fx.addProfil("area too small", 10, 8, 2000, 1.5, 4);
    fx.addProfil("no width limit", 10, 8, 0, 1.0, 4);
    fx.addProfil("just enough", 10, 8, 2000, 2.0, 4);
    fx.addProfil("too narrow", 10, 8, 1000, 9.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(data.QProfil.paramNames(), QStringList({"Width", "Sq"}));
    QCOMPARE(data.QProfil.recordCount(), 5); // both parameters 0 at start: every profile

    // Parameters are read when the query opens, so it is closed first and opened again after they
    // are set.
    data.QProfil.close();
    data.QProfil.param(0).setAsFloat(1500);
    data.QProfil.param(1).setAsFloat(1.8);
    data.QProfil.open();
    // The current row is checked before column() moves the cursor.
    QCOMPARE(data.QProfil.fieldByName("PName").asString(), QStringLiteral("no width limit"));
    // The rows come by rising width, 0, 2000, 3000, and not in the order they were added.
    QCOMPARE(column(data.QProfil, "PName"), QStringList({"no width limit", "just enough", "wide enough"}));
    QCOMPARE(column(data.QProfil, "PMaxWidth"), QStringList({"0", "2000", "3000"}));
}

void TstData::mechanismFilter()
{
    BdFixture fx;
    // The arguments are name, price and mass limit. For a mass of 25.2 the limit 25 is too small
    // and 26 is enough; a limit of 0 means none. If 25.2 were rounded to 25, "cap 25" would pass
    // and, being the cheapest, stand first.
    fx.addMex("cap 26", 300, 26);
    fx.addMex("cap 25", 100, 25);
    fx.addMex("cap 0", 200, 0);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.QMexanizm.close();
    data.QMexanizm.paramByName("Mass").setAsFloat(25.2);
    data.QMexanizm.open();
    QCOMPARE(column(data.QMexanizm, "MName"), QStringList({"cap 0", "cap 26"})); // cheapest first
}

void TstData::deleteOrderItems()
{
    BdFixture fx;
    // Two of the items belong to order 0, so the test also shows that 0 is taken as an order
    // number and not as "no value".
    fx.addItem(0, 1000, 1000, 10);
    fx.addItem(1, 1000, 1000, 20);
    fx.addItem(0, 1200, 1000, 30);
    fx.addItem(5, 1000, 1000, 40);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.QDelZak.paramByName("ZID").setAsInteger(0);
    data.QDelZak.execSQL();
    // The module is closed before the fixture looks, so the deletion is checked in the file and
    // not in the module's own view.
    data.CloseData();
    QCOMPARE(fx.rows("Davirid", {"ZID", "RPrice"}), QList<Row>({{1, 20.0}, {5, 40.0}}));
}

void TstData::itemStatements()
{
    BdFixture fx;
    // addItem returns the ID of the new row, which the two statements need to find it.
    const qint64 a = fx.addItem(0, 1000, 1000, 10);
    const qint64 b = fx.addItem(0, 1000, 1000, 20);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.QChenge.paramByName("Price").setAsCurrency(Currency::fromDouble(1234.56));
    data.QChenge.paramByName("ID").setAsInteger(int(b));
    data.QChenge.execSQL();
    // Item a is deleted and b repriced, so the single row left shows that each statement touched
    // just its own item.
    data.QDelRol.paramByName("ID").setAsInteger(int(a));
    data.QDelRol.execSQL();
    QCOMPARE(fx.rows("Davirid", {"ID", "RPrice"}), QList<Row>({{b, 1234.56}}));
    // SQLite keeps a type with each value, so an equal number alone would not prove that the price
    // went in as a floating point value.
    QCOMPARE(fx.value("Davirid", b, "RPrice").typeId(), QMetaType::Double); // stored as an amount
}

void TstData::declaredParameters_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    // The expected values are given with their types: 0.0 stands for a floating point parameter, 0
    // and 1 for integer ones.
    QTest::newRow("QProfil") << "QProfil" << QStringList({"Width", "Sq"}) << QVariantList({0.0, 0.0});
    QTest::newRow("QMexanizm") << "QMexanizm" << QStringList({"Mass"}) << QVariantList({0.0});
    QTest::newRow("QDavirid") << "QDavirid" << QStringList({"ZID"}) << QVariantList({1});
    QTest::newRow("QDelZak") << "QDelZak" << QStringList({"ZID"}) << QVariantList({1});
    QTest::newRow("QDelRol") << "QDelRol" << QStringList({"ID"}) << QVariantList({0});
    QTest::newRow("QChenge") << "QChenge" << QStringList({"Price", "ID"}) << QVariantList({0.0, 0});
    // A query without parameters; its empty list makes the loop over values run zero times.
    QTest::newRow("QLock") << "QLock" << QStringList() << QVariantList();
}

void TstData::declaredParameters()
{
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    // No folder is set and nothing is opened: the parameters and their starting values exist as
    // soon as the module does.
    TData data;
    // Gives null when the dataset found is a table and not a query.
    auto *q = qobject_cast<Query *>(datasetByName(data, query));
    QVERIFY(q);
    QCOMPARE(q->paramNames(), names);
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(q->param(i).value, values.at(i));
        // QVariant compares 0.0 and 0 as equal, so the types are compared separately.
        QCOMPARE(q->param(i).value.typeId(), values.at(i).typeId());
    }
    QCOMPARE(errorOf([&] { q->paramByName("Nope"); }), query + ": Parameter 'Nope' not found");
}

void TstData::queryFetchesOnDemand()
{
    BdFixture fx;
    QList<QVariantList> rows;
    // The widths rise from 0 to 299 with the names. As the query sorts by width, row n is "pn",
    // which the checks on rows 100 and 299 use. Both filter parameters are still 0, so all 300
    // rows pass.
    for (int i = 0; i < 300; ++i)
        rows.append({QStringLiteral("p%1").arg(i), 10.0, double(i), 1.0});
    fx.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, rows);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Query &q = data.QProfil;
    QCOMPARE(q.fetchedCount(), 1); // opening fetches the first row only
    QVERIFY(q.canFetchMore());
    QSignalSpy fetched(&q, &Dataset::rowsFetched);
    q.fetchMore(100);
    // The 100 rows asked for come on top of the one fetched at opening.
    QCOMPARE(q.fetchedCount(), 101);
    QCOMPARE(fetched.size(), 1);
    // One signal for the whole batch: the first new row is 1 and 101 rows are fetched now.
    QCOMPARE(fetched.at(0), QVariantList({1, 101}));
    // Row 100 is the last of the 101 rows fetched so far.
    QCOMPARE(q.displayTextAt(100, q.fieldIndex("PName")), QStringLiteral("p100"));
    // Counting has to fetch what is left, which is why nothing remains to be fetched afterwards.
    QCOMPARE(q.recordCount(), 300);
    QVERIFY(!q.canFetchMore());
    q.last();
    QCOMPARE(q.fieldByName("PMaxWidth").asInteger(), 299);
}

// A catalog editor stores a row while the calculator's query has rows still to fetch.
void TstData::writeWhileQueryPending()
{
    BdFixture fx;
    QList<QVariantList> rows;
    for (int i = 0; i < 50; ++i)
        rows.append({QStringLiteral("p%1").arg(i), 10.0, 0.0, 0.0});
    fx.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, rows);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // The case depends on this: if the query had already been read to its end, no read would be
    // pending while the row is posted.
    QVERIFY(data.QProfil.canFetchMore());
    data.Profil.insert();
    data.Profil.fieldByName("PName").setAsString("new");
    data.Profil.fieldByName("PPrice").setAsInteger(5);
    data.Profil.post();
    // 50 rows plus the new one. A row still inside an open transaction would not be visible here
    // and the count would be 50.
    QCOMPARE(fx.count("Profil"), 51); // committed to the file, seen by another connection
}

void TstData::cursorEndOfData()
{
    BdFixture fx;
    fx.addLock("A", 1);
    fx.addLock("B", 2);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Query &q = data.QLock;
    // Standing on the last row is not yet the end of data; it takes a further step. Loops of the
    // form first, until eof, next depend on this to visit the last row.
    QVERIFY(!q.eof());
    q.next();
    QCOMPARE(q.fieldByName("LName").asString(), QStringLiteral("B"));
    QVERIFY(!q.eof());
    q.next(); // past the last row: the cursor stays, end-of-data is set
    QVERIFY(q.eof());
    QCOMPARE(q.fieldByName("LName").asString(), QStringLiteral("B"));

    // No mechanism was added, so the reopened query has no rows, and reading a field gives null
    // and no error.
    data.QMexanizm.close();
    data.QMexanizm.open(); // an empty result is at its end at once
    QVERIFY(data.QMexanizm.eof());
    QVERIFY(data.QMexanizm.fieldValue("MName").isNull());
}

// --- editing -----------------------------------------------------------------------------------

void TstData::requiredFields_data()
{
    QTest::addColumn<QString>("omitted");
    QTest::newRow("price") << "RPrice";
    QTest::newRow("width") << "RWidth";
    QTest::newRow("height") << "RHeigth";
}

void TstData::requiredFields()
{
    QFETCH(QString, omitted);
    BdFixture fx;
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Davirid;
    t.insert();
    // Fills the two required fields that this row of the test does not leave out, so the error can
    // only be about the omitted one.
    for (const char *f : {"RWidth", "RHeigth", "RPrice"})
        if (omitted != QLatin1String(f))
            t.fieldByName(f).setAsString("100");
    // The check happens before anything reaches the file, and the message names the field.
    QCOMPARE(errorOf([&] { t.post(); }), QStringLiteral("Field '%1' must have a value").arg(omitted));
    QCOMPARE(t.state(), DatasetState::Insert); // the row stays in editing with its contents
    QCOMPARE(fx.count("Davirid"), 0);

    // Supplying the missing value is enough: the failed post lost nothing that was entered, so the
    // same row can be posted again.
    t.fieldByName(omitted).setAsInteger(7); // ZID, RColor and PSelfPrice may stay empty
    t.post();
    QCOMPARE(t.state(), DatasetState::Browse);
    // The empty braces are null values: fields left alone are stored as null and not as 0 or an
    // empty text.
    QCOMPARE(fx.rows("Davirid", {"ZID", "RColor", "PSelfPrice", omitted}), QList<Row>({{{}, {}, {}, 7}}));
}

void TstData::insertAndEditStoreRows()
{
    BdFixture fx;
    fx.addProfil("first", 10, 8, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Profil;
    QSignalSpy moved(&t, &Dataset::currentChanged);
    // The new row is put in at the cursor, row 0, and counts as fetched at once. "first" moves
    // down to 1, which makes two rows.
    t.insert();
    QCOMPARE(t.insertPosition(), 0);
    QCOMPARE(t.cursorRow(), 0);
    QCOMPARE(t.fetchedCount(), 2);
    t.fieldByName("PName").setAsString("second");
    // The text follows the Russian locale set by init, so the decimal separator is a comma.
    t.fieldByName("PPrice").setAsString("12,5");
    t.fieldByName("PMas").setAsCurrency(Currency::fromDouble(3.25));
    t.post();
    // Stored with its auto-increment, the cursor on the posted row (primary-key order: last).
    QCOMPARE(t.currentRow(), 1);
    QCOMPARE(moved.last(), QVariantList({1}));
    QCOMPARE(t.fieldByName("ID").asInteger(), 2);
    QCOMPARE(fx.rows("Profil", {"ID", "PName", "PPrice", "PPrice2", "PMas"}),
             QList<Row>({{1, "first", 10.0, 8.0, 4.0}, {2, "second", 12.5, {}, 3.25}}));

    t.first();
    t.edit();
    // Clearing stores null, which the file check below tells apart from a price of 0.
    t.fieldByName("PPrice2").clear();
    t.next(); // moving off a changed row posts it
    QCOMPARE(t.state(), DatasetState::Browse);
    QCOMPARE(fx.value("Profil", 1, "PPrice2"), QVariant());

    t.first();
    t.edit();
    t.fieldByName("PName").setAsString("changed");
    // Cancel brings back the stored values; unlike the move above, it writes nothing.
    t.cancel();
    QCOMPARE(t.fieldByName("PName").asString(), QStringLiteral("first"));
    // The cursor passes to the row that follows the deleted one, so no extra move is needed before
    // reading the field.
    t.remove();
    QCOMPARE(fx.rows("Profil", {"PName"}), QList<Row>({{"second"}}));
    QCOMPARE(t.fieldByName("PName").asString(), QStringLiteral("second"));
}

void TstData::unchangedNewRowIsDropped()
{
    BdFixture fx;
    fx.addLock("A", 1);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.Lock.insert();
    // -1 means that the cursor stands on no stored row while the new one is being entered.
    QCOMPARE(data.Lock.currentRow(), -1);
    data.Lock.first(); // never changed: dropped, not posted (it would fail the required fields)
    QCOMPARE(data.Lock.state(), DatasetState::Browse);
    QCOMPARE(data.Lock.recordCount(), 1);
    QCOMPARE(fx.count("Lock"), 1);

    data.Lock.insert();
    data.Lock.fieldByName("LName").setAsString("B");
    // Closing differs from moving away: a changed row is posted by a move but given up by a close.
    data.CloseData(); // an unposted row is not stored
    QCOMPARE(fx.count("Lock"), 1);
}

void TstData::moveToGridRow_data()
{
    // Rows A, B, C; the cursor on B. Inserting there, a grid shows A, the new row, B, C.
    QTest::addColumn<bool>("inserting"); // else B is being edited
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("current");
    QTest::addColumn<DatasetState>("state");
    QTest::addColumn<QStringList>("stored");
    const QStringList abc{"A", "B", "C"};
    // The target counts grid rows with the new row included: A is 0, the new row 1, B 2, C 3.
    // Target 2 is therefore B, although B is row 1 once the new row has been dropped.
    QTest::newRow("unchanged new row, to the row before it")
        << true << false << 0 << "A" << DatasetState::Browse << abc;
    QTest::newRow("unchanged new row, to the row after it")
        << true << false << 2 << "B" << DatasetState::Browse << abc;
    QTest::newRow("unchanged new row, to the last row")
        << true << false << 3 << "C" << DatasetState::Browse << abc;
    // Here the new row is posted first. It gets the highest ID and goes to the end, so the target
    // must still be found as B and not by its old number.
    QTest::newRow("changed new row, to the row after it")
        << true << true << 2 << "B" << DatasetState::Browse << QStringList{"A", "B", "C", "D"};
    // Moving onto the row being edited is no move: nothing is posted and editing goes on.
    QTest::newRow("onto the new row itself")
        << true << true << 1 << "D" << DatasetState::Insert << abc;
    // An edited row is already one of the three, so the grid numbers are the stored ones and 2 is
    // C.
    QTest::newRow("edited row, to another row")
        << false << true << 2 << "C" << DatasetState::Browse << QStringList{"A", "D", "C"};
    QTest::newRow("edited row, onto itself")
        << false << true << 1 << "D" << DatasetState::Edit << abc;
}

void TstData::moveToGridRow()
{
    QFETCH(bool, inserting);
    QFETCH(bool, changed);
    QFETCH(int, target);
    QFETCH(QString, current);
    QFETCH(DatasetState, state);
    QFETCH(QStringList, stored);
    BdFixture fx;
    for (const char *name : {"A", "B", "C"})
        fx.addLock(name, 1);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Table &t = data.Lock;
    // Puts the cursor on B, where the row is then inserted or edited.
    t.moveTo(1);
    if (inserting)
        t.insert();
    else
        t.edit();
    if (changed) {
        // LName and LPrice are both required, so both are set and the post that the move brings
        // about can succeed.
        t.fieldByName("LName").setAsString("D");
        t.fieldByName("LPrice").setAsString("4");
    }
    t.moveToGridRow(target);
    QCOMPARE(t.state(), state);
    QCOMPARE(t.fieldByName("LName").asString(), current);
    QStringList names;
    // The names are read from the file, which shows whether the move posted the row and where it
    // ended up.
    for (const Row &row : fx.rows("Lock", {"LName"}))
        names.append(row.value(0).toString());
    QCOMPARE(names, stored);
}

void TstData::writeNeedsEditMode()
{
    BdFixture fx;
    fx.addLock("A", 1);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // Assigning a field does not start editing by itself; edit() or insert() has to come first.
    QCOMPARE(errorOf([&] { data.Lock.fieldByName("LName").setAsString("B"); }),
             QStringLiteral("Lock: Dataset not in edit or insert mode"));
    QCOMPARE(data.Lock.fieldByName("LName").asString(), QStringLiteral("A"));
}

void TstData::queryIsReadOnly()
{
    BdFixture fx;
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // A query refuses as soon as editing is asked for, not only when a row is posted.
    QCOMPARE(errorOf([&] { data.QProfil.insert(); }), QStringLiteral("QProfil: Cannot modify a read-only dataset"));
    QCOMPARE(errorOf([&] { data.QProfil.edit(); }), QStringLiteral("QProfil: Cannot modify a read-only dataset"));
}

// --- field values ------------------------------------------------------------------------------

void TstData::conversionErrors_data()
{
    QTest::addColumn<QString>("table"); // component of the data module
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // "12.5" fails because the locale is Russian and its decimal separator is a comma; the point
    // is no part of a number there.
    QTest::newRow("money") << "Profil" << "PPrice" << "12.5" << "'12.5' is not a valid floating point value for field 'PPrice'";
    QTest::newRow("float") << "Profil" << "PMaxSq" << "abc" << "'abc' is not a valid floating point value for field 'PMaxSq'";
    QTest::newRow("small int text") << "Mexanizm" << "MMass" << "2,5" << "'2,5' is not a valid integer value for field 'MMass'";
    // 40000 is a proper integer, so the text converts and the range check refuses it. The message
    // then gives the number without quotes and names the limits.
    QTest::newRow("small int above") << "Mexanizm" << "MMass" << "40000" << "40000 is not a valid value for field 'MMass'. The allowed range is -32768 to 32767";
    QTest::newRow("small int below") << "Mexanizm" << "MMass" << "-32769" << "-32769 is not a valid value for field 'MMass'. The allowed range is -32768 to 32767";
    QTest::newRow("integer") << "Davirid" << "RWidth" << "12x" << "'12x' is not a valid integer value for field 'RWidth'";
}

void TstData::conversionErrors()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    BdFixture fx;
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    fx.addMex("m", 10, 20);
    fx.addItem(0, 1500, 1200, 99);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Dataset *t = datasetByName(data, table);
    QVERIFY(t);
    // Editing starts first; otherwise the assignment would fail for want of edit mode and not for
    // its text.
    t->edit();
    Field f = t->fieldByName(field);
    const QString before = f.asString();
    QCOMPARE(errorOf([&] { f.setAsString(text); }), error);
    QCOMPARE(f.asString(), before); // the field keeps its previous value
    // A refused value does not count as a change, so moving off the row afterwards has nothing to
    // post.
    QVERIFY(!t->isModified());
}

void TstData::stringFieldIsTruncated_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // LName holds 50 characters
    const QString x49(49, QLatin1Char('x'));
    const QString emoji = QString::fromUtf8("😀"); // two UTF-16 units
    QTest::newRow("Latin, cut at 50") << QString(60, QLatin1Char('x')) << QString(50, QLatin1Char('x'));
    // The limit counts characters and not bytes: this letter takes two bytes in UTF-8, yet 50 of
    // them are kept.
    QTest::newRow("Cyrillic, cut at 50") << QString(60, QChar(0x0416)) << QString(50, QChar(0x0416));
    QTest::newRow("exactly 50 kept") << QString(x49 + "y") << QString(x49 + "y");
    // The pair would take places 50 and 51. Cutting after 50 would leave half of it, so the text
    // ends at 49.
    QTest::newRow("pair across the cut goes whole") << QString(x49 + emoji + "z") << x49;
    // With 48 letters in front the pair fills places 49 and 50 exactly and stays; only the "z"
    // goes.
    QTest::newRow("pair ending at the cut kept") << QString(x49.left(48) + emoji + "z") << QString(x49.left(48) + emoji);
}

void TstData::stringFieldIsTruncated()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    BdFixture fx;
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.Lock.insert();
    // Text that is too long is shortened without an error, unlike the numbers in conversionErrors,
    // which are refused.
    data.Lock.fieldByName("LName").setAsString(text);
    data.Lock.fieldByName("LPrice").setAsInteger(5);
    data.Lock.post();
    QCOMPARE(fx.rows("Lock", {"LName"}), QList<Row>({{stored}}));
}

void TstData::fieldNotFound_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::newRow("table") << "Profil";
    QTest::newRow("query") << "QProfil";
    QTest::newRow("closed dataset") << "QDavirid";
}

void TstData::fieldNotFound()
{
    QFETCH(QString, dataset);
    // Nothing is opened in this test, so the lookup also has to work on a closed dataset.
    TData data;
    Dataset *ds = datasetByName(data, dataset);
    QVERIFY(ds);
    QCOMPARE(errorOf([&] { ds->fieldByName("X"); }), dataset + ": Field 'X' not found");
}

void TstData::nullVariantConversion()
{
    BdFixture fx;
    // The empty braces leave the second price null.
    fx.addProfil("p", 10, {}, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    const QVariant empty = data.Profil.fieldValue("PPrice2");
    QVERIFY(empty.isNull());
    // A raw value from fieldValue is strict: converting null is an error. Reading the same field
    // through Field gives 0 or an empty text, as emptyMoneyReadsZero shows.
    QCOMPARE(errorOf([&] { variantToText(empty); }), QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    QCOMPARE(errorOf([&] { variantToInteger(empty); }), QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    // No rows: every value is null.
    QVERIFY(data.QDavirid.fieldValue("ID").isNull());
    QCOMPARE(errorOf([&] { variantToInteger(data.QDavirid.fieldValue("ID")); }),
             QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    QCOMPARE(variantToText(data.Profil.fieldValue("PName")), QStringLiteral("p"));
}

void TstData::moneyTextForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("floatText"); // PMaxSq = 2.75
    const QString nb(QChar(0x00A0));
    // Three forms of one amount: the plain text keeps only the digits needed, the display form has
    // two decimals, grouping and the currency, and the edit form has two decimals but neither of
    // the others.
    QTest::newRow("ru_RU") << "ru_RU" << 12.5 << "12,5" << QString("12,50" + nb + "р.") << "12,50" << "2,75";
    QTest::newRow("ru_RU grouping only on display")
        << "ru_RU" << 1234567.5 << "1234567,5" << QString("1" + nb + "234" + nb + "567,50" + nb + "р.")
        << "1234567,50" << "2,75";
    QTest::newRow("en_US") << "en_US" << 1234.5 << "1234.5" << "р.1,234.50" << "1234.50" << "2.75";
    // The display form follows the locale's own style for negative amounts, here parentheses; the
    // two other forms keep the minus sign.
    QTest::newRow("en_US negative") << "en_US" << -12.5 << "-12.5" << "(р.12.50)" << "-12.50" << "2.75";
    QTest::newRow("C") << "C" << 12.5 << "12.5" << "12.50р." << "12.50" << "2.75";
}

void TstData::moneyTextForms()
{
    QFETCH(QString, locale);
    QFETCH(double, price);
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    QFETCH(QString, floatText);
    // Replaces the locale that init has set; it must be in force before the texts are produced.
    QLocale::setDefault(QLocale(locale));
    BdFixture fx;
    fx.addProfil("p", price, 8, 2000, 2.75, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // The table and the query must show the same amount alike. The casts give the list a single
    // element type.
    for (Dataset *ds : {static_cast<Dataset *>(&data.Profil), static_cast<Dataset *>(&data.QProfil)}) {
        Field f = ds->fieldByName("PPrice");
        QCOMPARE(f.asString(), text);
        QCOMPARE(f.displayText(), display);
        QCOMPARE(f.editText(), edit);
        QCOMPARE(f.asCurrency(), Currency::fromDouble(price));
        // displayTextAt takes a row and a field number, and for row 0 must agree with the field's
        // own text.
        QCOMPARE(ds->displayTextAt(0, f.index()), display);
        // a float field has no currency form
        QCOMPARE(ds->fieldByName("PMaxSq").displayText(), floatText);
        QCOMPARE(ds->fieldByName("PMaxSq").editText(), floatText);
    }
}

void TstData::emptyMoneyReadsZero()
{
    BdFixture fx;
    fx.addProfil("p", 10, {}, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Field f = data.QProfil.fieldByName("PPrice2");
    // Null stays recognizable: the numbers below read as 0, but isNull and the empty texts still
    // tell a missing price from a price of 0.
    QVERIFY(f.isNull());
    QCOMPARE(f.asFloat(), 0.0);
    QCOMPARE(f.asCurrency(), Currency{});
    QCOMPARE(f.asInteger(), 0);
    QCOMPARE(f.asString(), QString());
    QCOMPARE(f.displayText(), QString());
}

// --- attribute hook ----------------------------------------------------------------------------

void TstData::attributeLists_data()
{
    QTest::addColumn<QList<Row>>("rows"); // AName, APrice, APercent
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("prices");
    QTest::newRow("empty table") << QList<Row>() << "р." << QStringList() << QStringList();
    // A set percent flag gives the price and "%", a clear one the price and the currency text. The
    // price has no trailing zeros: 2.5 becomes "2,5".
    QTest::newRow("percent and money")
        << QList<Row>({{"Покраска", 10.0, 1}, {"Уголок декоративный", 2.5, 0}, {"Ручка", 15.0, 0}}) << "р."
        << QStringList({"Покраска", "Уголок декоративный", "Ручка"}) << QStringList({"10 %", "2,5 р.", "15 р."});
    // A flag that is null counts as not set, so the price is shown as money.
    QTest::newRow("no percent flag") << QList<Row>({{"A", 3.0, {}}}) << "р." << QStringList({"A"}) << QStringList({"3 р."});
    // A missing price leaves its place blank, while the space and the sign remain.
    QTest::newRow("no price, percent") << QList<Row>({{"A", {}, 1}}) << "р." << QStringList({"A"}) << QStringList({" %"});
    QTest::newRow("no price, money") << QList<Row>({{"A", {}, 0}}) << "р." << QStringList({"A"}) << QStringList({" р."});
    QTest::newRow("empty suffix") << QList<Row>({{"A", 15.0, 0}}) << "" << QStringList({"A"}) << QStringList({"15 "});
    QTest::newRow("other suffix") << QList<Row>({{"A", 0.5, 0}}) << "€" << QStringList({"A"}) << QStringList({"0,5 €"});
}

void TstData::attributeLists()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QString, currency);
    QFETCH(QStringList, names);
    QFETCH(QStringList, prices);
    BdFixture fx;
    for (const Row &r : rows)
        fx.addAttr(r.at(0).toString(), r.at(1), r.at(2), "comment");
    // Has to come before OpenData, which builds the price texts while it opens the attribute
    // query.
    CurrencyString() = currency;
    FakeAttributeLists lists;
    // Old entries must disappear, even when the table is empty and nothing new is added.
    lists.names = {"old"};
    lists.prices = {"old"};
    TData data;
    data.setAttributeLists(&lists);
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(lists.names, names);
    QCOMPARE(lists.prices, prices);
    QVERIFY(data.QAtributs.eof()); // the cursor is left at the end
    // The marker would be replaced if the lists were built again, so it shows that the second
    // OpenData did not touch them.
    lists.names = {"untouched"};
    data.OpenData(); // a second run leaves the open datasets, and so the lists, alone
    QCOMPARE(lists.names, QStringList({"untouched"}));
    // The table delivers the attributes in the query's order.
    QCOMPARE(column(data.Atributs, "AName"), names);
}

// A row that cannot be read ends the lists with the entries built so far, and the error is
// not swallowed: it reaches whoever opened the query.
void TstData::attributeReadFailure()
{
    // No folder is needed: the handler that runs after the attribute query opens is called
    // directly, with the failing dataset in its place.
    TData data;
    FakeAttributeLists lists;
    data.setAttributeLists(&lists);
    BrokenAttributes ds;
    ds.open();
    QCOMPARE(errorOf([&] { data.QAtributsAfterOpen(ds); }), QStringLiteral("QAtributs: disk I/O error"));
    // The two rows read before the failure stay in the lists, and both lists keep the same length.
    QCOMPARE(lists.names, QStringList({"A0", "A1"}));
    QCOMPARE(lists.prices, QStringList({"5 р.", "5 р."}));
}

// --- opening and connecting --------------------------------------------------------------------

void TstData::openDataStopsAtMissingFile()
{
    BdFixture fx;
    fx.addAttr("A", 1, 0);
    // Lock comes third in the opening order, after Profil and Mexanizm, so there are datasets
    // before it and behind it to check.
    fx.removeTableFile("Lock");
    FakeAttributeLists lists;
    lists.names = {"kept"};
    TData data;
    data.setAttributeLists(&lists);
    data.setExecutableFile(fx.exeFile());
    const QString error = errorOf([&] { data.OpenData(); });
    QCOMPARE(error, QStringLiteral("The table file \"%1\" does not exist").arg(fx.bdFolder() + "/Lock.db"));
    // What was opened before the error stays open; OpenData does not undo it.
    QVERIFY(data.Profil.isActive());
    QVERIFY(data.Mexanizm.isActive());
    // The element type is written out because the list mixes pointers to tables and to queries.
    for (Dataset *ds : std::initializer_list<Dataset *>{&data.Lock, &data.Atributs, &data.QProfil, &data.QMexanizm,
                                                      &data.QLock, &data.QAtributs, &data.QDavirid, &data.Davirid})
        QVERIFY2(!ds->isActive(), qPrintable(ds->name()));
    // The attribute query was not reached, so the lists are as they were, although the attribute
    // table has a row.
    QCOMPARE(lists.names, QStringList({"kept"}));
}

void TstData::missingIndexIsAnError()
{
    BdFixture fx;
    // The data itself stays complete; only the index that the Davirid table needs is taken away.
    fx.exec("Davirid", "DROP INDEX \"_tamzid\"");
    TData data;
    data.setExecutableFile(fx.exeFile());
    const QString error = errorOf([&] { data.OpenData(); });
    QCOMPARE(error, QStringLiteral("Davirid: Index '_tamzid' not found in the table file \"%1\"").arg(fx.tableFile("Davirid")));
    // The query on the same file opens before the table does and works without the index.
    QVERIFY(data.QDavirid.isActive());
    QVERIFY(!data.Davirid.isActive());
}

void TstData::fileNamesMatchWithoutCase_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("lower case") << "profil.db";
    QTest::newRow("upper case") << "PROFIL.DB";
}

void TstData::fileNamesMatchWithoutCase()
{
    QFETCH(QString, fileName);
    BdFixture fx;
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    fx.renameTableFile("Profil", fileName);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // The path carries the name as it is on the disk, not the one the program uses for the table.
    QCOMPARE(data.Db.tableFilePath("Profil"), fx.bdFolder() + "/" + fileName);
    QCOMPARE(column(data.Profil, "PName"), QStringList({"p"}));
    // There are six table files. A seventh would mean that a new file had been made under the
    // expected name beside the renamed one.
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files).size(), 6);
}

void TstData::connectCreatesNothing()
{
    BdFixture fx;
    fx.removeTableFile("Zakaz"); // not read by the calculator
    // SQLite by default creates a database file that is missing when it is opened. Comparing the
    // listings shows that this does not happen here, neither on connecting nor on a failed open.
    const QStringList before = QDir(fx.bdFolder()).entryList(QDir::Files);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.CloseData();
    // Compared after closing, so a file left over from the session would show as well.
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files), before);
    QCOMPARE(errorOf([&] { data.Zakaz.open(); }),
             QStringLiteral("The table file \"%1\" does not exist").arg(fx.bdFolder() + "/Zakaz.DB"));
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files), before);

    // A missing folder is not created either.
    data.CloseData();
    // The whole folder goes, so the next error has to name the folder and not one of its files.
    QVERIFY(QDir(fx.bdFolder()).removeRecursively());
    QCOMPARE(errorOf([&] { data.OpenData(); }),
             QStringLiteral("The database folder \"%1\" does not exist").arg(fx.bdFolder()));
    QVERIFY(!QFile::exists(fx.bdFolder()));
}

namespace {

// A Paradox table header as the old program wrote it: record size, header size, file type 0
// (an indexed table), version byte 12 (Paradox 7).
QByteArray paradoxHeader()
{
    // The array starts filled with zeros, so the file type 0 needs no line of its own.
    QByteArray header(2048, '\0');
    header[0] = 0x2a;
    header[3] = 0x08;
    header[0x05] = 2;
    header[0x39] = 12;
    return header;
}

// QVERIFY contains a bare return, so this helper has to be void. A failed open ends the helper and
// is recorded as a failure of the running test.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// A BD folder that the calculator cannot use as it is: start-up says what is wrong and with
// which folder or file, instead of hanging, misleading or failing later.
void TstData::startUpNamesWhatIsWrong_data()
{
    // The setup text has parts separated by colons: what to do, then a table or BD for the folder
    // itself, then the octal mode or the column to drop.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("error"); // %bd: the BD folder, %file: the changed table file
    QTest::addColumn<bool>("opened");   // the tables are open all the same

    // 0311 lets the owner enter the folder and write in it, but not list it.
    QTest::newRow("folder that can be entered but not listed")
        << "mode:BD:0311"
        << "Список файлов папки базы данных «%bd» нельзя прочитать: нет права чтения папки" << false;
    // 0600 lacks the right to enter, so the files in the folder cannot be reached even though it
    // can be listed.
    QTest::newRow("folder that cannot be entered")
        << "mode:BD:0600" << "Папка базы данных «%bd» недоступна: нет права входа в неё" << false;
    // Opening a FIFO for reading waits until somebody writes to it, so the kind of file has to be
    // checked before it is opened.
    QTest::newRow("FIFO in place of a table file")
        << "fifo:Profil" << "«%file» — не обычный файл, а канал, устройство или сокет; файл таблицы должен быть обычным файлом"
        << false;
    QTest::newRow("text file in place of a table file")
        << "text:Lock" << "Файл «%file» — не файл таблицы: в нём нет ни таблицы SQLite, ни таблицы Paradox" << false;
    // Zakaz is not opened by OpenData, so this row shows that its file is examined at start-up all
    // the same.
    QTest::newRow("zero-filled file in place of a table file")
        << "zeros:Zakaz" << "Файл «%file» — не файл таблицы: в нём нет ни таблицы SQLite, ни таблицы Paradox" << false;
    QTest::newRow("Paradox table")
        << "paradox:Profil"
        << "Папка «%bd» содержит таблицы в старом формате Paradox. Переименуйте её, например в «%bd.old», и "
           "преобразуйте таблицы командой:\nbuild/tools/dbtool import --force \"%bd.old\" \"%bd\""
        << false;
    QTest::newRow("item table lacking a column")
        << "drop:Davirid:RColor" << "Davirid: В файле таблицы «%file» нет поля RColor" << false;
    QTest::newRow("catalog lacking a column")
        << "drop:Profil:PMas" << "Profil: В файле таблицы «%file» нет поля PMas" << false;
    // arg fills in %1 and leaves %bd and %file, which have no digit, for the test to replace.
    const QString readOnly = QStringLiteral(
        "Таблицы в папке «%bd» нельзя изменить: запись %1 невозможна (нет права записи или диск только для "
        "чтения). Цены считаются, но позиции заказа, заказы и правки каталогов не сохранятся");
    // This row and the next are warnings in effect: OpenData throws, but only after the tables are
    // open for reading.
    QTest::newRow("read-only table file") << "mode:Davirid:0444" << readOnly.arg("в файл «%file»") << true;
    QTest::newRow("read-only folder") << "mode:BD:0555" << readOnly.arg("в папку") << true;
}

void TstData::startUpNamesWhatIsWrong()
{
    QFETCH(QString, setup);
    QFETCH(QString, error);
    QFETCH(bool, opened);
    const QStringList step = setup.split(QLatin1Char(':'));
    // Permission bits do not hold root back, so rows that depend on them are handed to
    // OrdinaryUser where that is necessary. The other rows run here in any case.
    if (step.at(0) == QLatin1String("mode") && OrdinaryUser::mustRerun()) {
        OrdinaryUser::rerunCurrentRow();
        return;
    }

    BdFixture fx;
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    const QString file = step.at(1) == QLatin1String("BD") ? fx.bdFolder() : fx.tableFile(step.at(1));
    // Only the mode rows need this object. It is declared after fx, so it is destroyed before the
    // fixture is.
    std::unique_ptr<ModeChange> mode;
    if (step.at(0) == QLatin1String("fifo")) {
        // mkfifo fails when the path is already taken, so the table file is removed first.
        QVERIFY(QFile::remove(file));
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (step.at(0) == QLatin1String("text")) {
        replaceFile(file, "Профиль;Цена\nА;10\n");
    } else if (step.at(0) == QLatin1String("zeros")) {
        replaceFile(file, QByteArray(4096, '\0'));
    } else if (step.at(0) == QLatin1String("paradox")) {
        replaceFile(file, paradoxHeader());
    } else if (step.at(0) == QLatin1String("drop")) {
        // The result is still a sound SQLite file, so only a comparison with the expected columns
        // can find what is lacking.
        fx.exec(step.at(1), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(step.at(1), step.at(2)));
    } else if (step.at(0) == QLatin1String("mode")) {
        // The digits are read in base 8, as modes are written: "0444" is read-only for everybody.
        mode = std::make_unique<ModeChange>(file, step.at(2).toUInt(nullptr, 8));
        QVERIFY(mode->ok());
    }

    TData data;
    data.setExecutableFile(fx.exeFile());
    // Done after the setup, when both paths are known. In the Paradox message "%bd.old" becomes
    // the folder's path followed by ".old".
    error.replace(QLatin1String("%file"), file).replace(QLatin1String("%bd"), fx.bdFolder());
    QCOMPARE(errorOf([&] { data.OpenData(); }), error);
    // For the read-only rows this holds although OpenData has thrown.
    QCOMPARE(data.Davirid.isActive(), opened);
    if (opened) // the catalog reads as usual
        QCOMPARE(column(data.QProfil, "PName"), QStringList({"p"}));
    data.CloseData();
}

// Whether the tables can be written is checked afresh: a folder that turns read-only while the
// program runs is seen, as the engine sees it.
void TstData::writeProblemFollowsTheFolder()
{
    // The test takes away the right to write, which root would not notice.
    if (OrdinaryUser::mustRerun()) {
        OrdinaryUser::rerunCurrentRow();
        return;
    }
    BdFixture fx;
    fx.addItem(0, 1000, 1000, 10);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // An empty text means that the tables can be written.
    QCOMPARE(data.Db.writeProblem(), QString());
    {
        // The mode change is limited to this block, while the module stays open throughout, so the
        // answer has to differ from the one just given without a new connect.
        ModeChange folder(fx.bdFolder(), 0555);
        QVERIFY(folder.ok());
        QVERIFY(!data.Db.writeProblem().isEmpty());
        // Order 0 has one item, so the statement has something to delete and must really write.
        data.QDelZak.paramByName("ZID").setAsInteger(0);
        QVERIFY(!errorOf([&] { data.QDelZak.execSQL(); }).isEmpty()); // the engine cannot write
    }
    // The refused deletion has left the item in place.
    QCOMPARE(fx.count("Davirid"), 1);
}

// --- stored schema -------------------------------------------------------------------------------

void TstData::storedSchema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("indexes"); // must be there; others may be added for speed

    // Appended to the columns that hold 32-bit integers; SQLite's own INTEGER would take up to 64
    // bits.
    const QString int32 = " range -2147483648..2147483647";
    // The texts are in the form storedColumns builds, with columns in stored order and the notes
    // of one column in a fixed order: size or range before "required". NOCASE makes the name index
    // ignore case for ASCII letters.
    QTest::newRow("Profil") << "Profil"
        << QStringList{"ID INTEGER key", "PName TEXT size 50 required", "PPrice REAL required", "PPrice2 REAL",
                       "PMaxSq REAL", "PMaxWidth REAL", "PMas REAL"}
        << QStringList{"ProfilIndex1 unique (ID)", "INDName (PName NOCASE)"};
    // The table name is spelled differently from the component Mexanizm. Its ID stands last and is
    // still the key.
    QTest::newRow("Mexanixm") << "Mexanixm"
        << QStringList{"MName TEXT size 50", "MPrice REAL", "MMass INTEGER range -32768..32767", "ID INTEGER key"}
        << QStringList{};
    QTest::newRow("Lock") << "Lock"
        << QStringList{"LName TEXT size 50 required", "LPrice REAL required", "LComent TEXT", "ID INTEGER key"}
        << QStringList{};
    QTest::newRow("Atribute") << "Atribute"
        << QStringList{"AName TEXT size 50", "APrice REAL", "AComent TEXT", "APercent INTEGER 0/1", "ID INTEGER key"}
        << QStringList{};
    // RWidth, RHeigth and RPrice are the fields that requiredFields finds refused when empty, and
    // _tamzid is the index whose absence missingIndexIsAnError checks.
    QTest::newRow("Davirid") << "Davirid"
        << QStringList{"ID INTEGER key", "ZID INTEGER" + int32, "RWidth INTEGER" + int32 + " required",
                       "RHeigth INTEGER" + int32 + " required", "RProfil TEXT size 255", "RMexanizm TEXT size 255",
                       "RLock TEXT size 255", "RAtributs TEXT size 255", "RPrice REAL required",
                       "RColor TEXT size 255", "PSelfPrice REAL"}
        << QStringList{"_tamzid (ZID)"};
    // No column is marked as required, so an order may be stored with most of its fields still
    // empty.
    QTest::newRow("Zakaz") << "Zakaz"
        << QStringList{"ZID INTEGER key", "ZNumber REAL", "ZName TEXT size 255", "ZAdres TEXT size 255",
                       "ZTelephone TEXT size 50", "ZDateIn TEXT", "ZDateOut TEXT", "ZPrice REAL", "ZAvans REAL",
                       "ZOstatok REAL", "ZSelfPrice REAL", "ZDostavka REAL"}
        << QStringList{};
}

void TstData::storedSchema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, indexes);

    BdFixture fx; // a fresh BD folder
    // Columns must agree exactly, in number, order and limits; an additional column fails the
    // test, while an additional index does not.
    QCOMPARE(storedColumns(fx, table), columns);
    const QStringList stored = storedIndexes(fx, table);
    for (const QString &ix : indexes)
        QVERIFY2(stored.contains(ix), qPrintable(ix + " not among: " + stored.join("; ")));
}

// Supplies a main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TstData)
#include "tst_data.moc"
