/*
 * Builds a folder of old Paradox tables with known rows, imports it into a BD folder, and reads
 * the result back through TData or by plain SQL. The failing cases spoil one thing first (a cut
 * file, a changed header byte, a missing value, a pipe in place of a file) and then look for a
 * message naming the table and for no BD folder left behind. Each test works in its own temporary
 * folder, so the default locale set at the start is what they share. The expected texts, byte
 * offsets and record numbers follow from the rows and the field order of the fixture, so a change
 * there has to be carried into the tests.
 */
#include "common/ErrorOf.h"
#include "import/ParadoxWriter.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "store/SqliteFile.h"
#include "tools/ParadoxImport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <sys/stat.h>

namespace {

// How the written fixture differs from the usual one. NoPPriceField leaves a column out of the
// profile table, EmptyRPrice keeps the column but leaves one record without a value, and
// TimestampDateIn changes the type of one order field. The test data carries the value as an int,
// and the test casts it back.
enum class Variant { Normal, NoPPriceField, EmptyRPrice, TimestampDateIn };

// Longer than 2 kB, so that pxlib stores it in a block of its own in the memo file.
const QString kLongMemo = QStringLiteral("Ставится на нижнюю планку;\r\nключ в комплекте. ")
                          + QString(2100, QChar(0x0416));

// The six tables as a firm's old BD folder holds them: Cyrillic names, memos in the .MB files,
// an empty price, booleans, a date, record numbers with gaps. File names in mixed case and the
// profile fields in another order and case than ours, with one field ours does not have.
// TimestampDateIn: the order's ZDateIn is a timestamp field holding `dateInMs`.
void writeCatalog(const QString &dir,
                  int cp,
                  int headerCp = 0,
                  Variant variant = Variant::Normal,
                  double dateInMs = 0)
{
    {
        // The order matters beyond the import itself: removeAt(2) below and the byte offsets in
        // damagedHeaderRefused_data count on it. The lengths add up to the record size used there:
        // 50 + 4 + 5 * 8 + 20 = 114 bytes.
        QList<PxColumn> fields = {{"PName", pxfAlpha, 50},
                                  {"id", pxfAutoInc, 4},
                                  {"PPRICE", pxfCurrency, 8},
                                  {"PPrice2", pxfCurrency, 8},
                                  {"PMaxSq", pxfNumber, 8},
                                  {"PMaxWidth", pxfNumber, 8},
                                  {"PMas", pxfNumber, 8},
                                  {"PNote", pxfAlpha, 20}};
        // Index 2 is PPRICE. The rows below may still give it a value, because the writer goes
        // through its fields and looks each one up in the row; a value without a field is passed
        // over.
        if (variant == Variant::NoPPriceField)
            fields.removeAt(2);
        // The braces around each writer matter: its destructor closes the table, so the file is
        // finished before writeCatalog returns and a test reads, cuts or patches it.
        ParadoxWriter w(dir + "/PROFIL.DB", fields, cp, {}, headerCp);
        w.add({{"PName", "Профиль \"Стандарт\" 55"},
               {"id", 1},
               {"PPRICE", 1200.5},
               {"PPrice2", 1100.0},
               {"PMaxSq", 6.0},
               {"PMaxWidth", 3000.0},
               {"PMas", 4.5},
               {"PNote", "old"}});
        // PPrice2 is left out here, which the writer stores as zero bytes, meaning no value. It
        // must come back as NULL, unlike the 0.0 of the next record, which is a real price of
        // zero.
        w.add({{"PName", "Мини"},
               {"id", 4},
               {"PPRICE", 950.25},
               {"PMaxSq", 0.0},
               {"PMaxWidth", 0.0},
               {"PMas", 3.2}});
        // Ё stands apart from the run of the other Cyrillic letters in both code pages, so a
        // conversion that merely shifts the alphabet would spoil this name. The width limit of
        // 1500 equals the width the filter test asks for, so there it is the area of 2.25 that
        // rules the profile out.
        w.add({{"PName", "Ёлка-щит"},
               {"id", 10},
               {"PPRICE", 0.0},
               {"PPrice2", 0.0},
               {"PMaxSq", 2.25},
               {"PMaxWidth", 1500.0},
               {"PMas", 0.0}});
    }
    {
        // The file name differs in case from the Mexanixm.db of the new folder, so the importer
        // has to find its sources without regard to case.
        ParadoxWriter w(dir + "/mexanixm.DB",
                        {{"MName", pxfAlpha, 50},
                         {"MPrice", pxfCurrency, 8},
                         {"MMass", pxfShort, 2},
                         {"ID", pxfAutoInc, 4}},
                        cp,
                        {},
                        headerCp);
        w.add({{"MName", "Привод Ю-40"}, {"MPrice", 3500.0}, {"MMass", 40}, {"ID", 2}});
        w.add({{"MName", "Ручной"}, {"MPrice", 0.0}, {"MMass", 0}, {"ID", 3}});
        // MMass is missing here and 0 in the row before, so the two must stay apart as NULL and 0.
        // The record numbers 2, 3, 7 have a gap that the import has to keep.
        w.add({{"MName", "Пружинный"}, {"MPrice", 1800.75}, {"ID", 7}});
    }
    {
        // A memo field of 20 bytes keeps 10 bytes of text in the record. The 8 characters of "Для
        // дачи" fit there, while kLongMemo has to go to the memo file, and that is the memo the
        // cut-file tests lose.
        ParadoxWriter w(dir + "/Lock.db",
                        {{"LName", pxfAlpha, 50},
                         {"LPrice", pxfCurrency, 8},
                         {"LComent", pxfMemoBLOb, 20},
                         {"ID", pxfAutoInc, 4}},
                        cp,
                        dir + "/Lock.mb",
                        headerCp);
        w.add({{"LName", "Замок ригельный"}, {"LPrice", 450.0}, {"LComent", kLongMemo}, {"ID", 1}});
        w.add({{"LName", "Щеколда"}, {"LPrice", 120.0}, {"LComent", "Для дачи"}, {"ID", 5}});
        w.add({{"LName", "Без замка"}, {"LPrice", 0.0}, {"ID", 6}});
    }
    {
        // This memo field keeps 5 bytes in the record, so the 22 characters of the second row's
        // comment go to the memo file. The memo file's name is in capitals while the table's is
        // not, so the pair has to be matched without regard to case.
        ParadoxWriter w(dir + "/Atribute.db",
                        {{"AName", pxfAlpha, 50},
                         {"APrice", pxfCurrency, 8},
                         {"AComent", pxfMemoBLOb, 15},
                         {"APercent", pxfLogical, 1},
                         {"ID", pxfAutoInc, 4}},
                        cp,
                        dir + "/ATRIBUTE.MB",
                        headerCp);
        w.add({{"AName", "Уголок декоративный"}, {"APrice", 150.0}, {"APercent", false}, {"ID", 1}});
        w.add({{"AName", "Надбавка за цвет"},
               {"APrice", 12.5},
               {"AComent", "Процент к цене изделия"},
               {"APercent", true},
               {"ID", 2}});
        // No APercent at all, as against the false of the first row: the first must read back as
        // False and this one as NULL.
        w.add({{"AName", "Москитная сетка"}, {"APrice", 800.0}, {"ID", 9}});
    }
    {
        ParadoxWriter w(dir + "/Davirid.DB",
                        {{"ID", pxfAutoInc, 4},
                         {"ZID", pxfLong, 4},
                         {"RWidth", pxfLong, 4},
                         {"RHeigth", pxfLong, 4},
                         {"RProfil", pxfAlpha, 255},
                         {"RMexanizm", pxfAlpha, 255},
                         {"RLock", pxfAlpha, 255},
                         {"RAtributs", pxfAlpha, 255},
                         {"RPrice", pxfCurrency, 8},
                         {"RColor", pxfAlpha, 255},
                         {"PSelfPrice", pxfCurrency, 8}},
                        cp,
                        {},
                        headerCp);
        // The item with the higher ZID is written first, so reading in ZID order gives the rows
        // the other way round from the file, and the test can tell the two orders apart.
        w.add({{"ID", 3},
               {"ZID", 17},
               {"RWidth", 1500},
               {"RHeigth", 1200},
               {"RProfil", "Мини"},
               {"RMexanizm", "Ручной"},
               {"RLock", "Щеколда"},
               {"RAtributs", "Уголок декоративный, "},
               {"RPrice", 2160.6}});
        ParadoxWriter::Row second = {{"ID", 8},
                                     {"ZID", 0},
                                     {"RWidth", 900},
                                     {"RHeigth", 2100},
                                     {"RPrice", 4100.0},
                                     {"RColor", "белый"},
                                     {"PSelfPrice", 3000.0}};
        // Index 4 is RPrice, counted from ID at 0. The column stays in the table, so the fault
        // shows up in record 2 and not as a missing field.
        if (variant == Variant::EmptyRPrice)
            second.removeAt(4);
        w.add(second);
    }
    {
        ParadoxWriter w(dir + "/Zakaz.DB",
                        {{"ZID", pxfAutoInc, 4},
                         {"ZNumber", pxfNumber, 8},
                         {"ZName", pxfAlpha, 255},
                         {"ZAdres", pxfAlpha, 255},
                         {"ZTelephone", pxfAlpha, 50},
                         variant == Variant::TimestampDateIn ? PxColumn{"ZDateIn", pxfTimestamp, 8}
                                                             : PxColumn{"ZDateIn", pxfDate, 4},
                         {"ZDateOut", pxfDate, 4},
                         {"ZPrice", pxfCurrency, 8},
                         {"ZAvans", pxfCurrency, 8},
                         {"ZOstatok", pxfCurrency, 8},
                         {"ZSelfPrice", pxfCurrency, 8},
                         {"ZDostavka", pxfCurrency, 8}},
                        cp,
                        {},
                        headerCp);
        // For the timestamp variant the value goes in as a plain double, whose bits the writer
        // keeps even for a not-a-number or an infinity.
        const QVariant dateIn = variant == Variant::TimestampDateIn ? QVariant(dateInMs)
                                                                    : QVariant(QDate(2024, 3, 15));
        w.add({{"ZID", 17},
               {"ZNumber", 17.0},
               {"ZName", "Иванов Пётр"},
               {"ZAdres", "ул. Садовая, 5"},
               {"ZTelephone", "+7 900 000-00-00"},
               {"ZDateIn", dateIn},
               {"ZPrice", 2160.6},
               {"ZAvans", 1000.0},
               {"ZOstatok", 1160.6},
               {"ZDostavka", 0.0}});
    }
}

// A missing value gets a text of its own, so that the comparisons tell it from an empty text, a
// zero or False.
QString cell(Dataset &ds, const QString &field)
{
    const Field f = ds.fieldByName(field);
    return f.isNull() ? QStringLiteral("NULL") : f.asString();
}

// Every row of an open dataset, the given fields as text (NULL for no value).
QList<QStringList> rowsOf(Dataset &ds, const QStringList &fields)
{
    // The walk moves the dataset's own cursor and leaves it at the end. Callers that read a field
    // afterwards get the last row.
    QList<QStringList> out;
    for (ds.first(); !ds.eof(); ds.next()) {
        QStringList row;
        for (const QString &f : fields)
            row.append(cell(ds, f));
        out.append(row);
    }
    return out;
}

// One value for the names and contents of the files directly in a folder, to show that an import
// left its source alone. The listing is sorted by name, so the same files give the same digest
// whatever order the system returns them in.
QByteArray folderDigest(const QString &dir)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(fi.filePath());
        if (f.open(QIODevice::ReadOnly)) {
            h.addData(fi.fileName().toUtf8());
            h.addData(f.readAll());
        }
    }
    return h.result();
}

// Overwrites bytes of a file in place.
bool patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    // ReadWrite keeps the bytes around the patch, whereas opening for writing alone would empty
    // the file first. A write that starts at the end of the file makes it longer, which one of the
    // damage rows uses.
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

// Low byte first, as the table header keeps its numbers. Negative values come out in two's
// complement: -228 is 0xff1c and gives the bytes 1c ff.
QByteArray le16(int v)
{
    const char b[2] = {char(v & 0xff), char((v >> 8) & 0xff)};
    return QByteArray(b, 2);
}

// Returns 0 when the file can't be opened or is too short; the caller's check on the header size
// turns that into a test failure. The casts to uchar keep a byte above 0x7f from being extended
// with its sign.
quint16 readLe16(const QString &path, qint64 offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return 0;
    const QByteArray b = f.read(2);
    return b.size() == 2 ? quint16(uchar(b[0]) | (uchar(b[1]) << 8)) : 0;
}

// Hidden names are included, so a working folder whose name starts with a dot would be noticed
// too. Sorting makes the list comparable with a fixed one.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private slots:
    // The tests compare numbers as text, such as "1200.5", so the decimal sign must not depend on
    // the machine's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void importsCatalog_data();
    void importsCatalog();
    void storesValuesAsPlainSqlite();
    void existingDestination();
    void damagedFileNamed_data();
    void damagedFileNamed();
    void damagedHeaderRefused_data();
    void damagedHeaderRefused();
    void notARegularFileRefused();
    void everyCutRefusedOrLossless();
    void requiredValueMissing_data();
    void requiredValueMissing();
    void timestampWithoutDateRefused_data();
    void timestampWithoutDateRefused();
    void destinationInsideSourceRefused();
    void paradoxFolderPointsToImport();
};

void TestImport::importsCatalog_data()
{
    // textCp is the page the texts are really encoded in. A headerCp of 0 lets the header state
    // that same page, and an optionCp of 0 leaves the choice to the header. In the last row the
    // header is wrong, so the names come out right only if the option wins over it.
    QTest::addColumn<int>("textCp");
    QTest::addColumn<int>("headerCp");
    QTest::addColumn<int>("optionCp");
    QTest::newRow("Windows Cyrillic 1251") << 1251 << 0 << 0;
    QTest::newRow("DOS Cyrillic 866") << 866 << 0 << 0;
    QTest::newRow("header says 1252, --codepage 1251") << 1251 << 1252 << 1251;
}

void TestImport::importsCatalog()
{
    QFETCH(int, textCp);
    QFETCH(int, headerCp);
    QFETCH(int, optionCp);
    QTemporaryDir tmp;
    const QString old = tmp.filePath("old");
    QVERIFY(QDir().mkpath(old));
    QVERIFY(QDir().mkpath(tmp.filePath("app")));
    writeCatalog(old, textCp, headerCp);
    const QByteArray before = folderDigest(old);

    // The destination is named BD and lies beside app/calc because TData, given that program path
    // below, looks for its tables there.
    const QList<ParadoxTableResult> results = importParadoxFolder(
        {old, tmp.filePath("app/BD"), false, optionCp});
    QStringList counts;
    // Read count, stored count and code page are joined into one text per table, so a single
    // comparison covers the three together with the order of the tables.
    for (const ParadoxTableResult &r : results)
        counts.append(
            QStringLiteral("%1 %2/%3 cp%4").arg(r.table).arg(r.read).arg(r.stored).arg(r.codePage));
    QCOMPARE(counts,
             QStringList({"Profil 3/3 cp" + QString::number(textCp),
                          "Mexanixm 3/3 cp" + QString::number(textCp),
                          "Lock 3/3 cp" + QString::number(textCp),
                          "Atribute 3/3 cp" + QString::number(textCp),
                          "Davirid 2/2 cp" + QString::number(textCp),
                          "Zakaz 1/1 cp" + QString::number(textCp)}));
    // PNote has no counterpart in the new table. The import succeeds without it but has to report
    // it.
    QCOMPARE(results[0].ignoredFields, QStringList({"PNote"}));
    QCOMPARE(folderDigest(old), before); // the source folder is untouched
    // Nothing may remain beside the two folders, such as a working folder of the import.
    QCOMPARE(entries(tmp.path()), QStringList({"app", "old"}));

    TData data;
    // No file called calc is ever created; the path serves to tell TData which folder to look in.
    data.setExecutableFile(tmp.filePath("app/calc"));
    data.OpenData();
    // The source calls the price field PPRICE and puts the name before the record number, so
    // correct columns here show that fields are matched by name, without regard to case, and not
    // by position.
    QCOMPARE(rowsOf(data.Profil,
                    {"ID", "PName", "PPrice", "PPrice2", "PMaxSq", "PMaxWidth", "PMas"}),
             QList<QStringList>(
                 {{"1", "Профиль \"Стандарт\" 55", "1200.5", "1100", "6", "3000", "4.5"},
                  {"4", "Мини", "950.25", "NULL", "0", "0", "3.2"},
                  {"10", "Ёлка-щит", "0", "0", "2.25", "1500", "0"}}));
    // rowsOf has walked the table to its end, so this reads the last row, number 10, whose price
    // is 0. It checks the currency conversion on a stored zero.
    QCOMPARE(data.Profil.fieldByName("PPrice").asCurrency().raw, Currency::fromDouble(0.0).raw);
    // The calculator's profile filter runs on the imported catalog.
    data.QProfil.close();
    // With width 1500 and area 2.5, "Стандарт" passes on its limits of 3000 and 6. "Мини" passes
    // because its limits of 0 mean no limit, so importing them as anything else would change the
    // result. "Ёлка-щит" drops out, as its 2.25 is below 2.5.
    data.QProfil.paramByName("Width").setAsFloat(1500);
    data.QProfil.paramByName("Sq").setAsFloat(2.5);
    data.QProfil.open();
    QCOMPARE(rowsOf(data.QProfil, {"PName", "PPrice"}),
             QList<QStringList>({{"Мини", "950.25"}, {"Профиль \"Стандарт\" 55", "1200.5"}}));
    QCOMPARE(rowsOf(data.Mexanizm, {"ID", "MName", "MPrice", "MMass"}),
             QList<QStringList>({{"2", "Привод Ю-40", "3500", "40"},
                                 {"3", "Ручной", "0", "0"},
                                 {"7", "Пружинный", "1800.75", "NULL"}}));
    QCOMPARE(rowsOf(data.Lock, {"ID", "LName", "LPrice", "LComent"}),
             QList<QStringList>({{"1", "Замок ригельный", "450", kLongMemo},
                                 {"5", "Щеколда", "120", "Для дачи"},
                                 {"6", "Без замка", "0", "NULL"}}));
    QCOMPARE(rowsOf(data.Atributs, {"ID", "AName", "APrice", "AComent", "APercent"}),
             QList<QStringList>({{"1", "Уголок декоративный", "150", "NULL", "False"},
                                 {"2", "Надбавка за цвет", "12.5", "Процент к цене изделия", "True"},
                                 {"9", "Москитная сетка", "800", "NULL", "NULL"}}));
    // The item table reads in the order of its index on ZID.
    QCOMPARE(
        rowsOf(data.Davirid,
               {"ID",
                "ZID",
                "RWidth",
                "RHeigth",
                "RProfil",
                "RAtributs",
                "RPrice",
                "RColor",
                "PSelfPrice"}),
        QList<QStringList>(
            {{"8", "0", "900", "2100", "NULL", "NULL", "4100", "белый", "3000"},
             {"3", "17", "1500", "1200", "Мини", "Уголок декоративный, ", "2160.6", "NULL", "NULL"}}));
    // Unlike the tables read above, the order table is opened here before its rows are read.
    data.Zakaz.open();
    QCOMPARE(rowsOf(data.Zakaz,
                    {"ZID",
                     "ZNumber",
                     "ZName",
                     "ZAdres",
                     "ZAvans",
                     "ZOstatok",
                     "ZDostavka",
                     "ZSelfPrice"}),
             QList<QStringList>(
                 {{"17", "17", "Иванов Пётр", "ул. Садовая, 5", "1000", "1160.6", "0", "NULL"}}));
    // The cursor stands on the single order after rowsOf, so its fields can still be read.
    QCOMPARE(data.Zakaz.fieldByName("ZDateIn").value().toDate(), QDate(2024, 3, 15));
    QVERIFY(data.Zakaz.fieldByName("ZDateOut").isNull());
    data.CloseData();
}

// Checks the storage classes in the new files, which a reading through TData would hide by
// converting the values to the field's type.
void TestImport::storesValuesAsPlainSqlite()
{
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.filePath("old")));
    writeCatalog(tmp.filePath("old"), 1251);
    importParadoxFolder({tmp.filePath("old"), tmp.filePath("BD"), false, 0});

    // Gives the first row of a query as texts. A query that fails or finds nothing gives an empty
    // list, which can't equal the expected one, so no separate error check is needed.
    const auto probe = [&](const QString &file, const QString &sql) {
        QStringList out;
        SqliteFile db(tmp.filePath("BD/" + file));
        QSqlQuery q(db.db());
        if (q.exec(sql) && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                out.append(q.value(i).toString());
        return out;
    };
    // A price has to be stored as a number and a missing one as SQL NULL, not as a text or a zero.
    QCOMPARE(probe("Profil.DB",
                   "SELECT typeof(PPrice), PPrice, typeof(PPrice2) FROM Profil WHERE ID = 4"),
             QStringList({"real", "950.25", "null"}));
    // SQLite has no boolean type; true is kept as the integer 1.
    QCOMPARE(probe("Atribute.db",
                   "SELECT typeof(APercent), APercent, typeof(AComent) FROM Atribute WHERE ID = 2"),
             QStringList({"integer", "1", "text"}));
    // The date is kept as text in year-month-day form, with no time of day, so it sorts correctly
    // as plain text.
    QCOMPARE(probe("Zakaz.DB", "SELECT ZDateIn, typeof(ZDateOut), typeof(ZID) FROM Zakaz"),
             QStringList({"2024-03-15", "null", "integer"}));
    // A new row continues after the highest record number kept.
    QCOMPARE(probe("Mexanixm.db", "SELECT seq FROM sqlite_sequence WHERE name = 'Mexanixm'"),
             QStringList({"7"}));
}

void TestImport::existingDestination()
{
    QTemporaryDir tmp;
    const QString old = tmp.filePath("old");
    const QString bd = tmp.filePath("BD");
    QVERIFY(QDir().mkpath(old));
    QVERIFY(QDir().mkpath(bd));
    writeCatalog(old, 1251);
    // One foreign file is enough to make the destination count as occupied, and it shows
    // afterwards whether the folder was touched.
    QFile marker(bd + "/keep.txt");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();

    // Without --force the command ends with 1, and the folder keeps exactly what it had.
    QCOMPARE(runParadoxImport({old, bd}), 1);
    QCOMPARE(entries(bd), QStringList({"keep.txt"}));
    QCOMPARE(entries(tmp.path()), QStringList({"BD", "old"}));

    // With --force the old folder is replaced as a whole and not merged, so keep.txt is gone. The
    // new folder has nine tables: the six imported ones, under the new spelling of their names,
    // and three for which the source had no file.
    QCOMPARE(runParadoxImport({"--force", old, bd}), 0);
    QCOMPARE(entries(bd),
             QStringList({"Atribute.db",
                          "Davirid.DB",
                          "Lock.db",
                          "Mexanixm.db",
                          "Profil.DB",
                          "ProfilBox.db",
                          "ProfilGeom.db",
                          "Zakaz.DB",
                          "ZakazHistory.db"}));
    QCOMPARE(entries(tmp.path()), QStringList({"BD", "old"}));
}

void TestImport::damagedFileNamed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size"); // -1: half its size
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected"); // a part of the message
    // Half the file still holds a complete header, but what follows it is no longer a whole number
    // of blocks.
    QTest::newRow("item table cut in half") << "Davirid.DB" << qint64(-1) << "Davirid"
                                            << "не целое число блоков";
    // 1000 bytes are enough for the fixed part of the header but fewer than the length the header
    // states for itself, hence a different message from the two rows below.
    QTest::newRow("profile table cut inside its header") << "PROFIL.DB" << qint64(1000) << "Profil"
                                                         << "файл короче своего заголовка";
    QTest::newRow("order table empty") << "Zakaz.DB" << qint64(0) << "Zakaz"
                                       << "файл слишком короткий для таблицы Paradox";
    // 0x57 is 87 bytes. It gets the same message as an empty file, so the header fields are not
    // read from a piece this short.
    QTest::newRow("order table cut inside its fixed header")
        << "Zakaz.DB" << qint64(0x57) << "Zakaz"
        << "файл слишком короткий для таблицы Paradox";
    // 4096 and 4095 lie on either side of a limit: with 4096 bytes the memo file's header block is
    // whole and just the memo is missing, with one byte less the header block itself is cut.
    QTest::newRow("memo file cut before the memo")
        << "Lock.mb" << qint64(4096) << "Lock"
        << "лежит за пределами файла примечаний «Lock.mb»";
    QTest::newRow("memo file cut inside its header block")
        << "Lock.mb" << qint64(4095) << "Lock"
        << "файл примечаний «Lock.mb» обрезан или повреждён (4095 байт)";
}

void TestImport::damagedFileNamed()
{
    QFETCH(QString, file);
    QFETCH(qint64, size);
    QFETCH(QString, table);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString old = tmp.filePath("old");
    QVERIFY(QDir().mkpath(old));
    writeCatalog(old, 1251);
    QFile f(old + "/" + file);
    // The present size is read before resize changes it, so -1 gives half the original file.
    QVERIFY(f.resize(size < 0 ? f.size() / 2 : size));

    const QString error = errorOf([&] {
        importParadoxFolder({old, tmp.filePath("BD"), false, 0});
    });
    // The message must give the file as it is spelled in the old folder and the table as the
    // program calls it, so that a user can find the damaged file.
    QVERIFY2(error.contains(file) && error.contains("(таблица " + table + ")")
                 && error.contains(expected),
             qPrintable(error));
    QCOMPARE(entries(tmp.path()), QStringList({"old"})); // no BD folder, no working folder
}

void TestImport::damagedHeaderRefused_data()
{
    // What is changed in the profile table: where (in the header, or in the first data block),
    // the byte offset there, the new bytes, and a part of the expected message.
    QTest::addColumn<bool>("inBlock");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Offset 0x39 holds the format version. Changing it alone leaves the rest of the header as
    // written, so the importer has to check the header against the version it claims.
    QTest::newRow("old version points to a key it has no room for")
        << false << qint64(0x39) << QByteArray(1, '\x03') << "заголовок файла повреждён";
    // 0x7000 is 28672, far above the 3072 bytes of a block.
    QTest::newRow("record larger than a block")
        << false << qint64(0) << le16(0x7000) << "записи по 28672 байт";
    // The first two bytes of a block hold the number of the next one. The table has a single
    // block, so the value 1 makes an endless loop for a reader that just follows the chain.
    QTest::newRow("data block chained to itself")
        << true << qint64(0) << le16(1) << "цепочка блоков данных разорвана";
    // The number at offset 4 of a block is the size of its records less one record, so the
    // importer adds 114 to it. 0x7ff0 becomes 32866 bytes in a block of 3072.
    QTest::newRow("data block holds more records than fit")
        << true << qint64(4) << le16(0x7ff0) << "блок данных 1 указывает";
    // The profile table: records of 114 bytes in one block of 3 KB, of which 26 records fit.
    QTest::newRow("data block holds one record more than fits")
        << true << qint64(4) << le16(26 * 114) << "блок данных 1 указывает 3078 байт записей";
    QTest::newRow("blocks of 33 KB") << false << qint64(0x05) << QByteArray(1, '\x21')
                                     << "заголовок файла повреждён (блоки по 33 КБ)";
    // 0x10 and, in the next row, 0x02 lie just outside the accepted versions. Version 3 gets past
    // this check, as the first row shows by its other message.
    QTest::newRow("version after the last one known")
        << false << qint64(0x39) << QByteArray(1, '\x10') << "файл не является таблицей Paradox";
    QTest::newRow("version before the first one known")
        << false << qint64(0x39) << QByteArray(1, '\x02') << "файл не является таблицей Paradox";
    QTest::newRow("no fields") << false << qint64(0x21) << le16(0)
                               << "заголовок файла повреждён (полей: 0)";
    // 256 is stored as the bytes 00 01. The message has to say 256, which shows that both bytes of
    // the count are read.
    QTest::newRow("256 fields") << false << qint64(0x21) << le16(256)
                                << "заголовок файла повреждён (полей: 256)";
    // The length is given because the literal contains zero bytes, at which a QByteArray made from
    // the text alone would stop.
    QTest::newRow("password") << false << qint64(0x25) << QByteArray("\x01\0\0\0", 4)
                              << "защищена паролем";
    // The header still counts one block, so a first block of 0 contradicts it and the record would
    // be lost without notice if the table were taken as empty.
    QTest::newRow("blocks but no first block")
        << false << qint64(0x0e) << le16(0) << "цепочка блоков данных разорвана";
    QTest::newRow("data block chained to the block after the last")
        << true << qint64(0) << le16(2) << "цепочка блоков данных разорвана";
    // -2 * 114 plus one record gives -114. An empty block is one record less than nothing, -114,
    // so this is the first whole step below what is allowed.
    QTest::newRow("data block holding less than nothing")
        << true << qint64(4) << le16(-2 * 114) << "блок данных 1 указывает -114 байт записей";
    // 100 + 114 = 214 bytes, which is not a multiple of 114.
    QTest::newRow("data block holding part of a record")
        << true << qint64(4) << le16(100) << "блок данных 1 указывает 214 байт записей";
    // Offset 3 * 1024 from the block's start is the end of the file, so the patch adds a byte
    // instead of changing one: 3073 bytes of data.
    QTest::newRow("data not a whole number of blocks")
        << true << qint64(3 * 1024) << QByteArray(1, '\0')
        << "3073 байт, — не целое число блоков по 3072 байт";
    QTest::newRow("file of another Paradox type")
        << false << qint64(0x04) << QByteArray(1, '\x01') << "файл не является таблицей Paradox";
    QTest::newRow("header shorter than its fixed part")
        << false << qint64(2) << le16(0x50) << "файл короче своего заголовка";
    QTest::newRow("header longer than the file")
        << false << qint64(2) << le16(0xf000) << "файл короче своего заголовка";
    QTest::newRow("records of no bytes")
        << false << qint64(0) << le16(0) << "заголовок файла повреждён (записи по 0 байт)";
    // 0x80 is 128. The field descriptions start at 0x78, which is 120, and eight of them at two
    // bytes each need room up to 136.
    QTest::newRow("header with no room for its fields")
        << false << qint64(2) << le16(0x80)
        << "заголовок файла повреждён (описания 8 полей не помещаются в заголовок длиной 128 байт)";
    QTest::newRow("blocks of no size") << false << qint64(0x05) << QByteArray(1, '\0')
                                       << "заголовок файла повреждён (блоки по 0 КБ)";
    QTest::newRow("version 3.5 points to a key it has no room for")
        << false << qint64(0x39) << QByteArray(1, '\x04') << "он указывает на часть, которой нет";
    QTest::newRow("password in the second header part")
        << false << qint64(0x5c) << QByteArray("\x01\0\0\0", 4) << "защищена паролем";
    // A block has 3072 bytes and its first 6 are not for records, which leaves 3066. 3070 is
    // smaller than the block but larger than that room, so comparing with the block size alone
    // would let it through.
    QTest::newRow("record as large as a block less its chain bytes")
        << false << qint64(0) << le16(3070) << "записи по 3070 байт в блоках по 3072 байт";
    // The file holds one block. This row and the next two set the count, the first and the last
    // block to 2 in turn, so each of the three numbers needs a check of its own.
    QTest::newRow("more blocks than the file holds")
        << false << qint64(0x0c) << le16(2) << "файл короче, чем говорит его заголовок";
    QTest::newRow("first block after the last")
        << false << qint64(0x0e) << le16(2) << "файл короче, чем говорит его заголовок";
    QTest::newRow("last block after the last")
        << false << qint64(0x10) << le16(2) << "файл короче, чем говорит его заголовок";
    // 0x1b is 27, one more than the 26 records of 114 bytes that fit into 3066 bytes.
    QTest::newRow("one record more than the blocks hold")
        << false << qint64(0x06) << QByteArray("\x1b\0\0\0", 4)
        << "указано записей: 27, больше, чем вмещают блоки";
    // The count is taken as a signed number, so four bytes of ff are -1 and not some four thousand
    // million records.
    QTest::newRow("less than no records")
        << false << qint64(0x06) << QByteArray("\xff\xff\xff\xff", 4) << "указано записей: -1";
    // The block holds the three profiles. Trusting the header's 2 would lose the third one
    // silently.
    QTest::newRow("fewer records than the blocks hold")
        << false << qint64(0x06) << QByteArray("\x02\0\0\0", 4)
        << "указано записей: 2, а в блоках данных их 3";
    // The import is called with a code page option of 0, so nothing else says how to decode the
    // texts.
    QTest::newRow("no code page") << false << qint64(0x6a) << le16(0)
                                  << "не указана кодовая страница";
    // The fields, from 0x78: a type and a length byte each (PName alpha 50, id auto-increment 4,
    // PPRICE and PPrice2 money 8, PMaxSq, PMaxWidth and PMas number 8, PNote alpha 20).
    QTest::newRow("field of no length")
        << false << qint64(0x79) << QByteArray(1, '\0') << "неверная длина поля (";
    // 228 bytes fit into a block without trouble, so the size check doesn't catch this; adding up
    // the field lengths to 114 does.
    QTest::newRow("record size other than its fields'")
        << false << qint64(0) << le16(2 * 114) << "размер записи в заголовке не совпадает с полями";
    // Field number n, from 0, has its type byte at 0x78 + 2 * n. 0x7a is therefore the type of id,
    // whose length stays 4, less than the 10 bytes a memo field needs.
    QTest::newRow("memo of 4 bytes")
        << false << qint64(0x7a) << QByteArray(1, '\x0c') << "неверная длина поля «id»";
    // 0x86 is 0x78 + 2 * 7, the type byte of PNote, the last field; its length stays 20.
    QTest::newRow("short of 20 bytes")
        << false << qint64(0x86) << QByteArray(1, '\x03') << "неверная длина поля «PNote»";
    QTest::newRow("long integer of 8 bytes")
        << false << qint64(0x7c) << QByteArray(1, '\x04') << "неверная длина поля «PPRICE»";
    QTest::newRow("number of 50 bytes")
        << false << qint64(0x78) << QByteArray(1, '\x06') << "неверная длина поля «PName»";
    // 0x80 is 0x78 + 2 * 4, the type byte of PMaxSq.
    QTest::newRow("logical of 8 bytes")
        << false << qint64(0x80) << QByteArray(1, '\x09') << "неверная длина поля «PMaxSq»";
}

void TestImport::damagedHeaderRefused()
{
    // Files on which the reading library loops or reads memory it never filled are refused
    // before it sees them, with a message naming the file.
    QFETCH(bool, inBlock);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString old = tmp.filePath("old");
    QVERIFY(QDir().mkpath(old));
    writeCatalog(old, 1251);
    const QString file = old + "/PROFIL.DB";
    // Bytes 2 and 3 of the header hold its own length, and the first data block begins right after
    // it. It must be read before the patch, since some rows change this very number.
    const qint64 headerSize = readLe16(file, 2);
    // Also stops the test if the read failed and gave 0, when a patch meant for the block would
    // land in the header.
    QVERIFY(headerSize >= 0x800);
    QVERIFY(patch(file, (inBlock ? headerSize : 0) + offset, bytes));

    const QString error = errorOf([&] {
        importParadoxFolder({old, tmp.filePath("BD"), false, 0});
    });
    QVERIFY2(error.contains("PROFIL.DB (таблица Profil)") && error.contains(expected),
             qPrintable(error));
    QCOMPARE(entries(tmp.path()), QStringList({"old"}));
}

void TestImport::notARegularFileRefused()
{
    // A FIFO in place of a table or memo file is refused at once instead of waiting for a writer.
    QTemporaryDir tmp;
    const QString old = tmp.filePath("old");
    QVERIFY(QDir().mkpath(old));
    writeCatalog(old, 1251);
    for (const QString &file : {QStringLiteral("mexanixm.DB"), QStringLiteral("Lock.mb")}) {
        // The real file waits outside the source folder while the pipe has its name, and comes
        // back at the end of the pass, so the next pass has one pipe again and not two.
        QVERIFY(QFile::rename(old + "/" + file, tmp.filePath(file)));
        QCOMPARE(::mkfifo(QFile::encodeName(old + "/" + file).constData(), 0600), 0);
        const QString error = errorOf([&] {
            importParadoxFolder({old, tmp.filePath("BD"), false, 0});
        });
        QVERIFY2(error.contains(file) && error.contains("это не обычный файл"), qPrintable(error));
        QVERIFY(QFile::remove(old + "/" + file));
        QVERIFY(QFile::rename(tmp.filePath(file), old + "/" + file));
    }
    QCOMPARE(entries(tmp.path()), QStringList({"old"}));
}

void TestImport::everyCutRefusedOrLossless()
{
    // Wherever a table or memo file is cut, the import either fails naming the table, or (a memo
    // file cut after its last memo) stores exactly what the whole file gives; never less.
    QTemporaryDir tmp;
    const QString pristine = tmp.filePath("pristine");
    QVERIFY(QDir().mkpath(pristine));
    writeCatalog(pristine, 1251);
    const QString bd = tmp.filePath("BD");
    // The TData lives inside the call, so it is gone by the time the caller removes the BD folder
    // it was reading.
    const auto lockRows = [&] {
        TData data;
        data.setExecutableFile(tmp.filePath("calc"));
        data.OpenData();
        return rowsOf(data.Lock, {"ID", "LName", "LPrice", "LComent"});
    };
    importParadoxFolder({pristine, bd, false, 0});
    const QList<QStringList> whole = lockRows();
    // The loop imports into the same path without force, so the folder of the reference import has
    // to go first.
    QVERIFY(QDir(bd).removeRecursively());

    const QString old = tmp.filePath("old");
    int refused = 0;
    for (const QString &file : {QStringLiteral("Lock.db"), QStringLiteral("Lock.mb")}) {
        const qint64 full = QFileInfo(pristine + "/" + file).size();
        for (qint64 cut = 0; cut < full; cut += 256) {
            // Each cut starts from a fresh copy of the undamaged folder; otherwise the cuts of
            // Lock.db would still be there when Lock.mb has its turn.
            QDir(old).removeRecursively();
            QVERIFY(QDir().mkpath(old));
            for (const QString &name : QDir(pristine).entryList(QDir::Files))
                QVERIFY(QFile::copy(pristine + "/" + name, old + "/" + name));
            QVERIFY(QFile(old + "/" + file).resize(cut));
            const QString where = QStringLiteral("%1 cut at %2").arg(file).arg(cut);
            try {
                importParadoxFolder({old, bd, false, 0});
                QCOMPARE(lockRows(), whole);
                // Success is acceptable just for the memo file, and there only with its 4096-byte
                // header block whole. A cut table must fail even where the rows happen to compare
                // equal.
                QVERIFY2(file == "Lock.mb" && cut >= 4096, qPrintable(where));
                QVERIFY(QDir(bd).removeRecursively());
            } catch (const AppError &e) {
                QVERIFY2(e.text().contains("(таблица Lock)"), qPrintable(where + ": " + e.text()));
                // A refused import must leave no BD folder, which also keeps the way free for the
                // next cut.
                QVERIFY2(!QFileInfo::exists(bd), qPrintable(where));
                ++refused;
            }
        }
    }
    // Guards against a loop that proves nothing, for instance because the files became too small
    // to be cut often. The cuts of Lock.mb from 0 to 3840 already give 16 refusals.
    QVERIFY(refused > 30);
    QCOMPARE(entries(tmp.path()), QStringList({"old", "pristine"}));
}

void TestImport::requiredValueMissing_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("expected");
    QTest::newRow("profile table without PPrice")
        << int(Variant::NoPPriceField)
        << "(таблица Profil): в таблице нет поля «PPrice», которое нужно новой таблице";
    // The record is named by its place in the file, 2, and not by its ID, which is 8.
    QTest::newRow("item without RPrice")
        << int(Variant::EmptyRPrice)
        << "(таблица Davirid): запись 2: у обязательного поля «RPrice» нет значения";
}

void TestImport::requiredValueMissing()
{
    QFETCH(int, variant);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.filePath("old")));
    writeCatalog(tmp.filePath("old"), 1251, 0, Variant(variant));
    const QString error = errorOf([&] {
        importParadoxFolder({tmp.filePath("old"), tmp.filePath("BD"), false, 0});
    });
    // The whole end of the message is compared, so nothing may follow the reason given.
    QVERIFY2(error.endsWith(expected), qPrintable(error));
    QCOMPARE(entries(tmp.path()), QStringList({"old"}));
}

void TestImport::timestampWithoutDateRefused_data()
{
    QTest::addColumn<double>("milliseconds");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    // This one is finite, so a test for not-a-number and infinity doesn't catch it. Divided by the
    // 86400000 milliseconds of a day it still leaves about 1e292 days, far outside an integer, and
    // converting that is undefined in C++.
    QTest::newRow("more days than an integer holds") << 1e300;
}

void TestImport::timestampWithoutDateRefused()
{
    // A timestamp that is no count of milliseconds is refused before it is turned into days.
    QFETCH(double, milliseconds);
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.filePath("old")));
    writeCatalog(tmp.filePath("old"), 1251, 0, Variant::TimestampDateIn, milliseconds);
    const QString error = errorOf([&] {
        importParadoxFolder({tmp.filePath("old"), tmp.filePath("BD"), false, 0});
    });
    QVERIFY2(error.contains("Zakaz.DB (таблица Zakaz)")
                 && error.endsWith("запись 1: в поле «ZDateIn» нет правильной даты"),
             qPrintable(error));
    QCOMPARE(entries(tmp.path()), QStringList({"old"}));
}

void TestImport::destinationInsideSourceRefused()
{
    QTemporaryDir tmp;
    const QString old = tmp.filePath("old");
    QVERIFY(QDir().mkpath(old));
    writeCatalog(old, 1251);
    const QStringList before = entries(old);
    // Replacing the destination would here remove the source itself, so even --force must not get
    // past the refusal.
    QCOMPARE(runParadoxImport({"--force", old, old}), 1);
    // A destination below the source is refused as well, though BD does not exist there yet; it
    // must not be created either, as the unchanged list of entries shows.
    QCOMPARE(runParadoxImport({old, old + "/BD"}), 1);
    QCOMPARE(entries(old), before);
}

void TestImport::paradoxFolderPointsToImport()
{
    // The program started beside a BD folder that still holds the Paradox files.
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.filePath("BD")));
    writeCatalog(tmp.filePath("BD"), 1251);
    TData data;
    data.setExecutableFile(tmp.filePath("calc"));
    const QString error = errorOf([&] { data.OpenData(); });
    // The message has to say what the files are and name the command that converts them, since the
    // user meets it on starting the program.
    QVERIFY2(error.contains("Paradox") && error.contains("dbtool import"), qPrintable(error));
    // The failed opening must not leave a connection behind on files that are not SQLite
    // databases.
    QVERIFY(!data.Db.isConnected());
}

// The tests need no windows, so this main creates a QCoreApplication and runs without a display.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
