/*
 * Checks that a catalog table survives a trip out to CSV and back, and that an import is planned
 * before anything is written. Test rows run once on a folder store and once on a PostgreSQL
 * server; a missing server program skips the row instead of failing it. Each test fills a fresh
 * fixture, attaches a TData to it, then passes file bytes to CatalogFile::plan. The resulting Plan
 * sorts lines into add, change and same, or carries errors, and only CatalogFile::apply writes it.
 * Stored rows are read back through the fixture and compared with a copy taken earlier or with
 * literal values.
 */
#include "catalogs/CatalogFile.h"
#include "common/ErrorOf.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "sheet/Csv.h"

#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// The UTF-8 byte order mark. The export is compared byte for byte with it in front, and the
// imported files here start with it too, so the plan has to read past it before matching the first
// column name.
const QByteArray kBom("\xEF\xBB\xBF");
// The order of these columns is the order of the values in each expected row below.
const QStringList kProfileColumns{"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq", "PMas"};

void fillProfiles(StoreFixture &s)
{
    s.insert("Profil",
             {{"PName", "Алюминий 55"},
              {"PPrice", 1000.5},
              {"PPrice2", 800.0},
              {"PMaxWidth", 2000.0},
              {"PMaxSq", 4.25},
              {"PMas", 3.0}});
    // This row holds the awkward values: a name with the separator in it, which the export has to
    // quote, a null wholesale price, which becomes an empty field, and a price with three
    // decimals, which must not be cut to two.
    s.insert("Profil",
             {{"PName", "Сталь; «усиленная»"},
              {"PPrice", 2000.125},
              {"PPrice2", QVariant()},
              {"PMaxWidth", 3000.0},
              {"PMaxSq", 6.0},
              {"PMas", 7.5}});
}

QByteArray csv(const QString &text)
{
    return kBom + text.toUtf8();
}

// Gives one text per line of the plan, with the changed columns in brackets when there are any, as
// in "алюминий 55 [Наименование, Цена опт.]". A line with no changed columns gives the bare name.
QStringList names(const QList<CatalogFile::Change> &list)
{
    QStringList out;
    for (const CatalogFile::Change &c : list)
        out.append(c.name + (c.changed.isEmpty() ? QString() : " [" + c.changed.join(", ") + "]"));
    return out;
}

} // namespace

class TstCatalogFile : public QObject
{
    Q_OBJECT
private slots:
    // The expected texts have decimal commas, as in 1000,5. The default locale belongs to the
    // whole process, so cleanupTestCase puts the C locale back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void stores_data();
    void exportAndImportAgain();
    // Qt Test finds the rows of a test by its name plus _data, so each test that runs on both
    // stores needs its own forwarder to stores_data.
    void exportAndImportAgain_data() { stores_data(); }
    void importChanges();
    void importChanges_data() { stores_data(); }
    void refusedImport_data();
    void refusedImport();
    void ruleNameRenamed();
    void ruleNameRenamed_data() { stores_data(); }

private:
    std::unique_ptr<StoreFixture> store(Kind kind);
    // Handed to StoreFixture::make for every row. As a member it outlives the fixtures, which are
    // local to the tests.
    std::unique_ptr<PgServer> m_server;
};

void TstCatalogFile::stores_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

// Passes on a null from make without filling it; each caller has to test for null before use and
// skip.
std::unique_ptr<StoreFixture> TstCatalogFile::store(Kind kind)
{
    auto s = StoreFixture::make(kind, m_server);
    if (s)
        fillProfiles(*s);
    return s;
}

void TstCatalogFile::exportAndImportAgain()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    const QByteArray bytes = Csv::write(CatalogFile::table(data.Db, "Profil"));
    // Lines end in CRLF, and only the name containing a semicolon is quoted. The null price shows
    // as two separators in a row.
    QCOMPARE(bytes,
             csv("Наименование;Цена розн.;Цена опт.;Макс. ширина;Макс. площадь;Масса\r\n"
                 "Алюминий 55;1000,5;800;2000;4,25;3\r\n"
                 "\"Сталь; «усиленная»\";2000,125;;3000;6;7,5\r\n"));
    // Imported again: nothing to add or change, nothing written.
    const CatalogFile::Plan p = CatalogFile::plan(data.Db, "Profil", bytes);
    QCOMPARE(p.errors, QStringList());
    QCOMPARE(names(p.same), (QStringList{"Алюминий 55", "Сталь; «усиленная»"}));
    QVERIFY(p.add.isEmpty() && p.change.isEmpty());
    // A plan without errors is still not applicable when it has nothing to add or change.
    QVERIFY(!p.canApply());
}

void TstCatalogFile::importChanges()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    // Columns in another order, a name in other letter case, a decimal point, a new row.
    const QByteArray file = csv(
        "Цена опт.;Наименование;Цена розн.;Макс. ширина;Макс. площадь;Масса\n"
        "850;алюминий 55;1000.5;2000;4,25;3\n"
        ";\"Сталь; «усиленная»\";2000,125;3000;6;7,5\n"
        "90;Пластик;95;1500;2;1,5\n");
    const QList<QVariantList> before = s->rows("Profil", kProfileColumns);
    const CatalogFile::Plan p = CatalogFile::plan(data.Db, "Profil", file);
    QCOMPARE(p.errors, QStringList());
    // The row is found although the letter case differs, and the new spelling then counts as a
    // change of the name. 1000.5 equals the stored 1000,5, so the retail price is not listed; 850
    // against 800 is.
    QCOMPARE(names(p.change), QStringList{"алюминий 55 [Наименование, Цена опт.]"});
    // The old values stand in the same order as the changed columns.
    QCOMPARE(p.change.first().before, (QStringList{"Алюминий 55", "800"}));
    QCOMPARE(names(p.add), QStringList{"Пластик"});
    QCOMPARE(names(p.same), QStringList{"Сталь; «усиленная»"});
    QCOMPARE(s->rows("Profil", kProfileColumns), before); // the plan writes nothing
    // The result counts the rows written: one changed and one added. The unchanged row is not
    // counted.
    QCOMPARE(CatalogFile::apply(data.Db, "Profil", p), 2);
    QCOMPARE(s->rows("Profil", kProfileColumns),
             (QList<QVariantList>{{"алюминий 55", 1000.5, 850.0, 2000.0, 4.25, 3.0},
                                  {"Сталь; «усиленная»", 2000.125, QVariant(), 3000.0, 6.0, 7.5},
                                  {"Пластик", 95.0, 90.0, 1500.0, 2.0, 1.5}}));
}

void TstCatalogFile::refusedImport_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("errors");
    const QString head = "Наименование;Цена розн.;Цена опт.;Макс. ширина;Макс. площадь;Масса\n";
    for (const Kind kind : {Kind::Folder, Kind::Server}) {
        const char *k = kind == Kind::Folder ? "folder" : "server";
        QTest::addRow("%s: not a number, a good line before it", k)
            << kind << head + "Новый;10;11;1;1;1\nАлюминий 55;1000;12,5,0;2000;4;3\n"
            << QStringList{"строка 3: «12,5,0» — не число в поле «Цена опт.»"};
        QTest::addRow("%s: every bad line named", k)
            << kind
            << head
                   + ";10;11;1;1;1\n\n\"Длинное\nимя\";abc;1;1;1;1\nА;1;1;1;1;1;лишнее\nБ;1;1;1;1;"
                     "1\nб;2;2;2;2;2\n"
            << QStringList{"строка 2: пусто в обязательном поле «Наименование»",
                           "строка 4: «abc» — не число в поле «Цена розн.»",
                           "строка 6: «лишнее» — лишнее поле, без столбца",
                           "строка 8: «б» уже есть в строке 7"};
        QTest::addRow("%s: a missing and an unknown column", k)
            << kind << "Наименование;Цена;Цена опт.;Макс. ширина;Макс. площадь;Масса\nА;1;1;1;1;1\n"
            << QStringList{"строка 1: неизвестный столбец «Цена»",
                           "строка 1: нет столбца «Цена розн.»"};
        // One character over the limit of 50. Each «я» takes two bytes in UTF-8, but the limit is
        // in characters.
        QTest::addRow("%s: too long a name", k)
            << kind << head + QString(51, QChar(u'я')) + ";1;1;1;1;1\n"
            << QStringList{"строка 2: «" + QString(51, QChar(u'я'))
                           + "» — длиннее 50 знаков в поле «Наименование»"};
        // The open quote takes in the separators and the line end after it, so this one error is
        // reported rather than a wrong number of fields.
        QTest::addRow("%s: quotes never closed", k)
            << kind << head + "А;\"1;1;1;1;1\n"
            << QStringList{"строка 2: кавычки поля не закрыты до конца файла"};
    }
}

void TstCatalogFile::refusedImport()
{
    QFETCH(Kind, kind);
    QFETCH(QString, file);
    QFETCH(QStringList, errors);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    const QList<QVariantList> before = s->rows("Profil", kProfileColumns);
    const CatalogFile::Plan p = CatalogFile::plan(data.Db, "Profil", csv(file));
    QCOMPARE(p.errors, errors);
    QVERIFY(!p.canApply());
    // apply has to refuse such a plan by itself, not rely on the caller having asked canApply
    // first.
    QCOMPARE(errorOf([&] { CatalogFile::apply(data.Db, "Profil", p); }),
             QStringLiteral("Каталог не загружен: в файле есть ошибки"));
    QCOMPARE(s->rows("Profil", kProfileColumns), before);
}

void TstCatalogFile::ruleNameRenamed()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    s->insert("Atribute",
              {{"AName", "Уголок декоративный"}, {"APrice", 150.0}, {"APercent", false}});
    s->insert("Atribute", {{"AName", "Сетка"}, {"APrice", 5.0}, {"APercent", true}});
    TData data;
    s->attach(data);
    // Yes/no columns are written as «да» and «нет», and the note that was never set as an empty
    // field.
    QCOMPARE(Csv::write(CatalogFile::table(data.Db, "Atribute")),
             csv("Наименование;Цена;Примечание;В процентах\r\nУголок "
                 "декоративный;150;;нет\r\nСетка;5;;да\r\n"));
    const CatalogFile::Plan p
        = CatalogFile::plan(data.Db,
                            "Atribute",
                            csv("Наименование;Цена;Примечание;В процентах\nуголок "
                                "Декоративный;150;;нет\nСЕТКА;5;;да\n"));
    QCOMPARE(p.errors, QStringList());
    // Both names change only in letter case, yet just one warning comes: the price rule hangs on
    // the exact name «Уголок декоративный», and «Сетка» has no such rule. Warnings are kept apart
    // from errors, which stay empty here.
    QCOMPARE(p.warnings,
             QStringList{"строка 2: «Уголок декоративный» станет «уголок Декоративный»; по имени "
                         "«Уголок декоративный» "
                         "считается цена этого аксессуара, после переименования его цена будет "
                         "считаться как у обычного"});
    QCOMPARE(names(p.change),
             (QStringList{"уголок Декоративный [Наименование]", "СЕТКА [Наименование]"}));
}

QTEST_GUILESS_MAIN(TstCatalogFile)
#include "tst_catalogfile.moc"
