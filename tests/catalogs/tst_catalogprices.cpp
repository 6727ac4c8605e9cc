/*
 * Checks bulk price changes on a catalog table: rounding alone, the preview of a rule, applying it
 * with a backup, and undoing it. A PriceRule goes into CatalogPrices::preview, which returns the
 * rows that would change and writes nothing; apply takes those rows, and undo reverts them through
 * the same CatalogPrices object. Apart from the rounding test, every row runs on a folder store
 * and on a PostgreSQL server, or is skipped when the server programs are absent. Each test works
 * on the same four profiles, whose order the expected texts and row numbers rely on.
 */
#include "base/AppError.h"
#include "catalogs/CatalogPrices.h"
#include "common/ErrorOf.h"
#include "common/StoreFixture.h"
#include "data/TData.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)
Q_DECLARE_METATYPE(PriceRule)

namespace {

// Four profiles: (retail, wholesale).
void fillProfiles(StoreFixture &s)
{
    // Only name and prices differ between the rows; the other values are the same throughout, as
    // no rule reads them.
    const auto profile = [&](const QString &name, double retail, double wholesale) {
        s.insert("Profil",
                 {{"PName", name},
                  {"PPrice", retail},
                  {"PPrice2", wholesale},
                  {"PMaxWidth", 2000},
                  {"PMaxSq", 4},
                  {"PMas", 3}});
    };
    profile("Алюминий 55", 1000, 800);
    profile("АЛЮМИНИЙ 77", 1250, 1000);
    profile("Сталь", 2000, 1500.5);
    profile("Пластик", 95, 90);
}

// Arguments left out mean no limit: an empty list of fields takes both price columns, an empty
// name takes all names, and an unset bound leaves that side open.
PriceRule rule(PriceRule::Mode mode,
               double value,
               int roundTo,
               QStringList fields = {},
               QString name = {},
               std::optional<double> min = {},
               std::optional<double> max = {})
{
    PriceRule r;
    r.mode = mode;
    r.value = value;
    r.roundTo = roundTo;
    r.fields = fields;
    r.nameContains = name;
    r.minPrice = min;
    r.maxPrice = max;
    return r;
}

// Puts the rows into one line, such as "Сталь PPrice 2000→2140", so a failed comparison shows the
// whole preview. No rows give an empty text.
QString rowsText(const QList<PriceChangeRow> &rows)
{
    QStringList out;
    for (const PriceChangeRow &r : rows)
        out.append(
            QStringLiteral("%1 %2 %3→%4").arg(r.name, r.field).arg(r.oldPrice).arg(r.newPrice));
    return out.join(QStringLiteral("; "));
}

} // namespace

class TstCatalogPrices : public QObject
{
    Q_OBJECT
private slots:
    void rounding_data();
    void rounding();
    void preview_data();
    void preview();
    void applyAndUndo_data();
    void applyAndUndo();
    void refusedWritesNothing_data();
    void refusedWritesNothing();

private:
    std::unique_ptr<StoreFixture> store(Kind kind);
    std::unique_ptr<PgServer> m_server;
};

std::unique_ptr<StoreFixture> TstCatalogPrices::store(Kind kind)
{
    auto s = StoreFixture::make(kind, m_server);
    if (s)
        fillProfiles(*s);
    return s;
}

void TstCatalogPrices::rounding_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("rounded");
    QTest::newRow("half up to 1") << 12.5 << 1 << 13.0;
    QTest::newRow("below half to 1") << 12.4999 << 1 << 12.0;
    QTest::newRow("half to 10") << 125.0 << 10 << 130.0;
    QTest::newRow("below half to 10") << 124.99 << 10 << 120.0;
    QTest::newRow("half to 100") << 1050.0 << 100 << 1100.0;
    QTest::newRow("a half below zero goes away from it") << -12.5 << 1 << -13.0;
    // A step of 0 means two decimals. As doubles, 2.675 and 1.005 lie slightly below the written
    // value, so simply scaling and cutting at the half could give 2.67 and 1.00; the rounding has
    // to allow for that.
    QTest::newRow("binary 2.675 to kopecks") << 2.675 << 0 << 2.68;
    QTest::newRow("1.005 to kopecks") << 1.005 << 0 << 1.01;
    // Less than half a step goes down to zero, so a coarse step can wipe out a small price.
    QTest::newRow("small to 100") << 49.99 << 100 << 0.0;
}

void TstCatalogPrices::rounding()
{
    QFETCH(double, price);
    QFETCH(int, to);
    QFETCH(double, rounded);
    QCOMPARE(CatalogPrices::rounded(price, to), rounded);
}

void TstCatalogPrices::preview_data()
{
    using M = PriceRule::Mode;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<PriceRule>("rule");
    QTest::addColumn<QString>("rows");
    for (const Kind kind : {Kind::Folder, Kind::Server}) {
        const char *k = kind == Kind::Folder ? "folder" : "server";
        // The percent sign is doubled because addRow takes a printf format. 1250 + 7 % is 1337.5,
        // which goes to 1340, and 95 + 7 % is 101.65, which goes to 100.
        QTest::addRow("%s: +7 %% retail, to 10", k)
            << kind << rule(M::Percent, 7, 10, {"PPrice"})
            << "Алюминий 55 PPrice 1000→1070; АЛЮМИНИЙ 77 PPrice 1250→1340; Сталь PPrice "
               "2000→2140; Пластик PPrice 95→100";
        // The amount added is 5.5: 800 gives 805.5 and so 806, 1000 gives 1006. The name filter
        // ignores letter case, as it also finds «АЛЮМИНИЙ 77».
        QTest::addRow("%s: +5 wholesale of names holding «алюм», to 1", k)
            << kind << rule(M::Amount, 5.5, 1, {"PPrice2"}, "алюм")
            << "Алюминий 55 PPrice2 800→806; АЛЮМИНИЙ 77 PPrice2 1000→1006";
        // The bounds are tested against each old price, not against the row: of «Алюминий 55» the
        // retail 1000 is taken and the wholesale 800 is not. 1500.5 is just outside. 1250 less 10
        // % is 1125, which goes to 1100.
        QTest::addRow("%s: −10 %% both prices from 900 to 1500, to 100", k)
            << kind << rule(M::Percent, -10, 100, {}, {}, 900, 1500)
            << "Алюминий 55 PPrice 1000→900; АЛЮМИНИЙ 77 PPrice 1250→1100; АЛЮМИНИЙ 77 PPrice2 "
               "1000→900";
        // 1000.4 goes back to 1000 and 95.4 to 95, and likewise for the others, so the preview is
        // empty.
        QTest::addRow("%s: a change rounding back to the same price is left out", k)
            << kind << rule(M::Amount, 0.4, 1, {"PPrice"}) << "";
    }
}

void TstCatalogPrices::preview()
{
    QFETCH(Kind, kind);
    QFETCH(PriceRule, rule);
    QFETCH(QString, rows);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    const QList<QVariantList> before = s->rows("Profil", {"PName", "PPrice", "PPrice2"});
    CatalogPrices prices(data.Db, "Profil");
    QCOMPARE(rowsText(prices.preview(rule)), rows);
    QCOMPARE(s->rows("Profil", {"PName", "PPrice", "PPrice2"}), before); // nothing written
}

void TstCatalogPrices::applyAndUndo_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstCatalogPrices::applyAndUndo()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    QTemporaryDir backups;
    const QList<QVariantList> before = s->rows("Profil", {"PName", "PPrice", "PPrice2"});
    CatalogPrices prices(data.Db, "Profil");
    // 800 + 12.5 % is exactly 900; 1000 + 12.5 % is 1125, half way between tens, and goes up to
    // 1130.
    const QList<PriceChangeRow> rows = prices.preview(
        rule(PriceRule::Mode::Percent, 12.5, 10, {"PPrice2"}, "алюм"));
    QCOMPARE(rows.size(), 2);
    // The returned text tells the user where the old prices are kept: a path for a folder store,
    // the number of a snapshot for a server.
    const QString kept = prices.apply(rows, backups.path());
    QVERIFY(prices.canUndo());
    QCOMPARE(s->rows("Profil", {"PName", "PPrice", "PPrice2"}),
             (QList<QVariantList>{{"Алюминий 55", 1000.0, 900.0},
                                  {"АЛЮМИНИЙ 77", 1250.0, 1130.0},
                                  {"Сталь", 2000.0, 1500.5},
                                  {"Пластик", 95.0, 90.0}}));
    if (kind == Kind::Folder) {
        // The backup is a dated copy of the BD folder made before the change.
        QVERIFY2(kept.startsWith(QDir::toNativeSeparators(backups.path() + "/BD-")),
                 qPrintable(kept));
        // The copy has to hold the table's own file, not just be a folder with the right name.
        QVERIFY(QFileInfo(kept + "/Profil.DB").isFile());
    } else {
        QCOMPARE(kept, QStringLiteral("снимок № 1 (таблица price_snapshot на сервере)"));
    }
    // A row edited elsewhere after the change keeps its other fields when the change is undone.
    s->exec("UPDATE Profil SET PMas = 9 WHERE PName = ?", {"Сталь"});
    // Two rows are put back, the same number that was applied, and after that there is nothing
    // left to undo.
    QCOMPARE(prices.undo(), 2);
    QVERIFY(!prices.canUndo());
    QCOMPARE(s->rows("Profil", {"PName", "PPrice", "PPrice2"}), before);
    // Row 2 is «Сталь», whose mass was 3 before the edit. Restoring the whole backup would bring
    // the 3 back, so undo has to write the old prices only.
    QCOMPARE(s->rows("Profil", {"PMas"}).at(2), QVariantList{9.0});
    // A second undo is refused with a message rather than quietly doing nothing.
    QCOMPARE(errorOf([&] { prices.undo(); }),
             QStringLiteral("Изменение цен не отменено: цены в этом окне ещё не менялись"));
}

void TstCatalogPrices::refusedWritesNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstCatalogPrices::refusedWritesNothing()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    TData data;
    s->attach(data);
    QTemporaryDir backups;
    const QList<QVariantList> before = s->rows("Profil", {"PName", "PPrice", "PPrice2"});
    CatalogPrices prices(data.Db, "Profil");
    QList<PriceChangeRow> rows = prices.preview(rule(PriceRule::Mode::Amount, -100, 1, {"PPrice"}));
    QCOMPARE(rows.size(), 4);
    // The preview does show a price below zero, 95 − 100 = −5; it is apply that refuses it. One
    // such row stops the change for all four.
    QCOMPARE(rows.last().newPrice, -5.0);
    QCOMPARE(errorOf([&] { prices.apply(rows, backups.path()); }),
             QStringLiteral("Цены не изменены: цена «Пластик» (Цена розн.) стала бы меньше нуля"));
    // A row gone meanwhile: the whole change is rolled back.
    rows = prices.preview(rule(PriceRule::Mode::Amount, 10, 1, {"PPrice"}));
    // Deleted after the preview, so the list given to apply names a row that no longer exists.
    s->exec("DELETE FROM Profil WHERE PName = ?", {"Пластик"});
    QCOMPARE(errorOf([&] { prices.apply(rows, backups.path()); }),
             QStringLiteral("Цены не изменены: строки «Пластик» больше нет в каталоге"));
    // «Пластик» is last in the list, with three rows ahead of it that could have been updated.
    // Their old prices show that none of the change was kept.
    QCOMPARE(s->rows("Profil", {"PName", "PPrice", "PPrice2"}), before.mid(0, 3));
    // A refused change must not leave anything for undo to act on.
    QVERIFY(!prices.canUndo());
}

QTEST_GUILESS_MAIN(TstCatalogPrices)
#include "tst_catalogprices.moc"
