// The data layer on both stores: a BD folder and a PostgreSQL server that the test starts for
// itself. Every case runs once per store ("folder", "server"), the same code and the same
// expectations.

#include "common/ErrorOf.h"
#include "common/FakeAttributeLists.h"
#include "common/StoreFixture.h"

#include "data/TData.h"
#include "orders/OrderRegister.h"
#include "store/Connection.h"
#include "store/Schema.h"

#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

// What one seat does to a catalog row that the other seat has just deleted.
enum class LateStep { EditAfterDelete, PostAfterDelete, DeleteAfterDelete };
Q_DECLARE_METATYPE(LateStep)

namespace {

QStringList column(Dataset &ds, const QString &field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out.append(ds.fieldByName(field).asString());
    return out;
}

void addItem(TData &data, int width, double price, const QString &profile)
{
    Table &items = data.Davirid;
    items.insert();
    items.fieldByName(QStringLiteral("ZID")).setAsInteger(data.Db.connection().sessionOrderMark());
    items.fieldByName(QStringLiteral("RWidth")).setAsInteger(width);
    items.fieldByName(QStringLiteral("RHeigth")).setAsInteger(1000);
    items.fieldByName(QStringLiteral("RProfil")).setAsString(profile);
    items.fieldByName(QStringLiteral("RPrice")).setAsFloat(price);
    items.post();
}

QStringList listItems(TData &data)
{
    Query &list = data.QDavirid;
    list.close();
    list.paramByName(QStringLiteral("ZID")).setAsInteger(data.Db.connection().sessionOrderMark());
    list.open();
    return column(list, QStringLiteral("RProfil"));
}

} // namespace

class TstStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void catalogQueries_data() { stores(); }
    void catalogQueries();
    void longLists_data();
    void longLists();
    void listBetweenReads();
    void tableWrites_data() { stores(); }
    void tableWrites();
    void valuesRoundTrip_data() { stores(); }
    void valuesRoundTrip();
    void itemStatements_data() { stores(); }
    void itemStatements();
    void storingOrders_data() { stores(); }
    void storingOrders();
    void registerOfOrders_data() { stores(); }
    void registerOfOrders();
    void halfDoneOrders_data() { stores(); }
    void halfDoneOrders();
    void editsBetweenSeats();
    void editBegunBeforeOtherChange_data() { stores(); }
    void editBegunBeforeOtherChange();
    void addedTablesOnOlderStore_data() { stores(); }
    void addedTablesOnOlderStore();
    void rowDeletedElsewhere_data();
    void rowDeletedElsewhere();

private:
    void stores();
    std::unique_ptr<StoreFixture> store();
    std::unique_ptr<PgServer> m_server;
};

void TstStorage::initTestCase()
{
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")),
             "the QPSQL driver (libqt6sql6-psql) is missing");
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstStorage::cleanupTestCase()
{
    m_server.reset();
}

void TstStorage::stores()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

std::unique_ptr<StoreFixture> TstStorage::store()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Server && !m_server->binariesFound())
        return nullptr;
    auto s = std::make_unique<StoreFixture>(kind, m_server.get());
    if (!s->problem().isEmpty())
        qWarning("store not ready: %s", qPrintable(s->problem()));
    return s;
}

#define STORE(name) \
    const std::unique_ptr<StoreFixture> name = store(); \
    if (!name) \
        QSKIP("no PostgreSQL server programs (postgresql-15) installed"); \
    QVERIFY2(name->problem().isEmpty(), qPrintable(name->problem()))

// The statements of the data module, written for the table files, read the server alike:
// filters, their ORDER BY, the attribute hook.
void TstStorage::catalogQueries()
{
    STORE(s);
    s->insert("Profil",
              {{"PName", "Широкий"},
               {"PPrice", 30.0},
               {"PMaxWidth", 4000.0},
               {"PMaxSq", 12.0},
               {"PMas", 4.0}});
    s->insert("Profil",
              {{"PName", "Узкий"},
               {"PPrice", 10.0},
               {"PMaxWidth", 1200.0},
               {"PMaxSq", 2.0},
               {"PMas", 2.0}});
    s->insert("Profil",
              {{"PName", "Без предела"},
               {"PPrice", 20.0},
               {"PMaxWidth", 0.0},
               {"PMaxSq", 0.0},
               {"PMas", 3.0}});
    s->insert("Profil",
              {{"PName", "Средний"},
               {"PPrice", 15.0},
               {"PMaxWidth", 2500.0},
               {"PMaxSq", 6.0},
               {"PMas", 3.0}});
    // No width at all: NULL comes before every value of the ORDER BY, in either store.
    s->insert("Profil",
              {{"PName", "Без ширины"},
               {"PPrice", 25.0},
               {"PMaxWidth", QVariant()},
               {"PMaxSq", 0.0}});
    s->insert("Mexanixm", {{"MName", "Дорогой"}, {"MPrice", 900.0}, {"MMass", 50}});
    s->insert("Mexanixm", {{"MName", "Дешёвый"}, {"MPrice", 100.0}, {"MMass", 10}});
    s->insert("Mexanixm", {{"MName", "Любой"}, {"MPrice", 500.0}, {"MMass", 0}});
    s->insert("Mexanixm", {{"MName", "Без цены"}, {"MPrice", QVariant()}, {"MMass", 0}});
    s->insert("Atribute", {{"AName", "Покраска"}, {"APrice", 10.0}, {"APercent", true}});
    s->insert("Atribute", {{"AName", "Сетка"}, {"APrice", 950.5}, {"APercent", false}});

    TData data;
    FakeAttributeLists lists;
    data.setAttributeLists(&lists);
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());

    QCOMPARE(column(data.QProfil, "PName"),
             QStringList({"Без ширины", "Без предела", "Узкий", "Средний", "Широкий"}));
    data.QProfil.close();
    data.QProfil.paramByName("Width").setAsFloat(2000.0);
    data.QProfil.paramByName("Sq").setAsFloat(3.0);
    data.QProfil.open();
    QCOMPARE(column(data.QProfil, "PName"),
             QStringList({"Без ширины", "Без предела", "Средний", "Широкий"}));

    data.QMexanizm.close();
    data.QMexanizm.paramByName("Mass").setAsFloat(20.0);
    data.QMexanizm.open();
    QCOMPARE(column(data.QMexanizm, "MName"), QStringList({"Без цены", "Любой", "Дорогой"}));

    // Rows the ORDER BY ranks equal come as stored, also after one of them was changed.
    for (const char *name : {"Равный 1", "Равный 2", "Равный 3", "Равный 4"})
        s->insert("Profil",
                  {{"PName", name}, {"PPrice", 5.0}, {"PMaxWidth", 900.0}, {"PMaxSq", 1.0}});
    s->exec("UPDATE Profil SET PPrice = 6 WHERE PName = ?", {"Равный 1"});
    s->exec("UPDATE Profil SET PPrice = 7 WHERE PName = ?", {"Равный 2"});
    data.QProfil.close();
    data.QProfil.paramByName("Width").setAsFloat(500.0);
    data.QProfil.paramByName("Sq").setAsFloat(0.5);
    data.QProfil.open();
    QCOMPARE(column(data.QProfil, "PName"),
             QStringList({"Без ширины",
                          "Без предела",
                          "Равный 1",
                          "Равный 2",
                          "Равный 3",
                          "Равный 4",
                          "Узкий",
                          "Средний",
                          "Широкий"}));

    QCOMPARE(lists.names, QStringList({"Покраска", "Сетка"}));
    QCOMPARE(lists.prices.size(), 2);
    QVERIFY(lists.prices.at(0).endsWith(" %"));
}

namespace {

// A catalog longer than a list reads at once: rows that rank equal in one column or two, NULL
// among them, values that a decimal text gives only with every digit.
struct LongRow
{
    QString name;
    double price;
    QVariant width;
    double sq;
};

QList<LongRow> longCatalog()
{
    QList<LongRow> rows;
    for (int i = 0; i < 700; ++i)
        rows.append({QStringLiteral("П%1").arg(i, 3, 10, QLatin1Char('0')),
                     double(1 + i % 4),
                     i % 7 == 0 ? QVariant() : QVariant((i * 37) % 5 / 3.0 * 1000),
                     double(i % 10)});
    return rows;
}

void insertCatalog(StoreFixture &s, const QList<LongRow> &catalog)
{
    QList<QVariantList> rows;
    for (const LongRow &r : catalog)
        rows.append({r.name, r.price, r.width, r.sq});
    s.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, rows);
}

QVariant longValue(const LongRow &r, const QString &column)
{
    return column == "PPrice"      ? QVariant(r.price)
           : column == "PMaxWidth" ? r.width
                                   : QVariant(r.name);
}

// The names in the order of ORDER BY `terms` ("PMaxWidth", "PPrice DESC"): NULL first in an
// ascending term, last in a descending one; rows that rank equal as stored.
QStringList longOrder(QList<LongRow> rows, const QStringList &terms)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const LongRow &a, const LongRow &b) {
        for (const QString &t : terms) {
            const bool desc = t.endsWith(" DESC");
            const QString column = t.section(' ', 0, 0);
            const QVariant x = longValue(desc ? b : a, column);
            const QVariant y = longValue(desc ? a : b, column);
            if (x.isNull() != y.isNull())
                return x.isNull();
            if (x.isNull())
                continue;
            const QPartialOrdering o = QVariant::compare(x, y);
            if (o != QPartialOrdering::Equivalent)
                return o == QPartialOrdering::Less;
        }
        return false;
    });
    QStringList names;
    for (const LongRow &r : rows)
        names.append(r.name);
    return names;
}

} // namespace

void TstStorage::longLists_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("order");
    // The parameters of two runs of the list, by name, and which rows each lets through.
    QTest::addColumn<QVariantMap>("firstRun");
    QTest::addColumn<QVariantMap>("secondRun");
    const QVariantMap none;
    for (const auto &[kind, store] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}}) {
        const auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(QString("%1: %2").arg(store, name)));
        };
        *row("profile filter") << kind << QString(StoredNames::Sql::profileFilter)
                               << QStringList{"PMaxWidth"}
                               << QVariantMap{{"Width", 0.0}, {"Sq", 0.0}}
                               << QVariantMap{{"Width", 500.0}, {"Sq", 3.0}};
        *row("NULL first") << kind << QString("SELECT PName FROM Profil ORDER BY PMaxWidth")
                           << QStringList{"PMaxWidth"} << none << none;
        *row("two columns, a parameter")
            << kind
            << QString(
                   "SELECT PName, PPrice FROM Profil WHERE PMaxSq>=:Sq\nORDER BY PPrice, PMaxWidth")
            << QStringList{"PPrice", "PMaxWidth"} << QVariantMap{{"Sq", 0.0}}
            << QVariantMap{{"Sq", 6.0}};
        *row("text column") << kind << QString("SELECT PName FROM Profil ORDER BY PName")
                            << QStringList{"PName"} << none << none;
        *row("every column, as stored")
            << kind << QString("SELECT * FROM Profil") << QStringList{} << none << none;
        // Not a range of an index: read as one result. (Rows that rank equal in a descending
        // order come in another order in a BD folder, hence a column without such rows.)
        *row("descending") << kind << QString("SELECT PName FROM Profil ORDER BY PName DESC")
                           << QStringList{"PName DESC"} << none << none;
        *row("an expression")
            << kind << QString("SELECT PName, PPrice * 2 AS Twice FROM Profil ORDER BY PPrice")
            << QStringList{"PPrice"} << none << none;
    }
}

// A list longer than one read of rows gives every row once, in its order, in either store:
// read to a part and closed, run again with other parameters, counted before it is walked.
void TstStorage::longLists()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, order);
    QFETCH(QVariantMap, firstRun);
    QFETCH(QVariantMap, secondRun);
    STORE(s);
    const QList<LongRow> catalog = longCatalog();
    insertCatalog(*s, catalog);
    TData data;
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    Query list(&data.Db, "QLong", sql.split('\n'), {FieldDef{"PName", FieldType::String, 50}});

    const auto expected = [&](const QVariantMap &params) {
        QList<LongRow> rows;
        for (const LongRow &r : catalog) {
            const double width = r.width.isNull() ? 0.0 : r.width.toDouble();
            const bool profile = !params.contains("Width")
                                 || (!r.width.isNull() && width >= params["Width"].toDouble()
                                     && r.sq >= params["Sq"].toDouble())
                                 || r.sq == 0 || (!r.width.isNull() && width == 0);
            if (profile && (params.contains("Width") || r.sq >= params.value("Sq", 0.0).toDouble()))
                rows.append(r);
        }
        return longOrder(rows, order);
    };
    const auto run = [&](const QVariantMap &params) {
        list.close();
        for (auto p = params.begin(); p != params.end(); ++p)
            list.paramByName(p.key()).setValue(p.value());
        list.open();
    };

    run(firstRun);
    for (int i = 0; i < 5; ++i)
        list.next();
    QCOMPARE(list.fieldByName("PName").asString(), expected(firstRun).at(5));
    run(secondRun);
    QCOMPARE(column(list, "PName"), expected(secondRun));
    QVERIFY(list.eof());
    run(firstRun);
    QCOMPARE(list.recordCount(), expected(firstRun).size());
    QCOMPARE(column(list, "PName"), expected(firstRun));
    run(firstRun);
    QCOMPARE(column(list, "PName"), expected(firstRun));
}

// Rows stored and deleted by another seat while a list is being read: those far after the rows
// read so far come as they now are, as stepping through a table file gives them; none twice.
void TstStorage::listBetweenReads()
{
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    const auto s = std::make_unique<StoreFixture>(Kind::Server, m_server.get());
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    QList<LongRow> catalog = longCatalog();
    insertCatalog(*s, catalog);
    TData data;
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    Query list(&data.Db,
               "QLong",
               {"SELECT PName FROM Profil ORDER BY PMaxWidth"},
               {FieldDef{"PName", FieldType::String, 50}});
    list.open();
    QStringList read;
    for (int i = 0; i < 10; ++i, list.next())
        read.append(list.fieldByName("PName").asString());

    const QString gone = longOrder(catalog, {"PMaxWidth"}).at(690);
    s->exec("DELETE FROM Profil WHERE PName = ?", {gone});
    s->insert("Profil",
              {{"PName", "Новый последний"},
               {"PPrice", 1.0},
               {"PMaxWidth", 99999.0},
               {"PMaxSq", 0.0}});
    catalog.removeIf([&](const LongRow &r) { return r.name == gone; });
    catalog.append({"Новый последний", 1.0, 99999.0, 0.0});

    for (; !list.eof(); list.next())
        read.append(list.fieldByName("PName").asString());
    QCOMPARE(read, longOrder(catalog, {"PMaxWidth"}));
}

// Posting through a table: the new row's key, an edit, a deletion, a text cut to its size,
// a required field left empty; the item table in the order of its index.
void TstStorage::tableWrites()
{
    STORE(s);
    // An item without an order number, stored after another: the index puts it first, in
    // either store.
    s->insert("Davirid", {{"ZID", 3}, {"RWidth", 600}, {"RHeigth", 1}, {"RPrice", 1.0}});
    s->insert("Davirid", {{"ZID", QVariant()}, {"RWidth", 500}, {"RHeigth", 1}, {"RPrice", 1.0}});
    TData data;
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());

    Table &p = data.Profil;
    p.insert();
    p.fieldByName("PName").setAsString(QString(60, QChar(0x0416))); // 60 × «Ж», the field holds 50
    p.fieldByName("PPrice").setAsFloat(12.5);
    p.post();
    const int first = p.fieldByName("ID").asInteger();
    QVERIFY(first > 0);
    p.insert();
    p.fieldByName("PName").setAsString("Второй");
    p.fieldByName("PPrice").setAsFloat(7.0);
    p.post();
    QCOMPARE(p.fieldByName("ID").asInteger(), first + 1);

    p.first();
    p.edit();
    p.fieldByName("PPrice").setAsFloat(13.75);
    p.post();
    p.insert();
    QCOMPARE(errorOf([&] { p.post(); }), QString("Field 'PName' must have a value"));
    p.cancel();
    p.last();
    p.remove();

    QCOMPARE(s->rows("Profil", {"ID", "PName", "PPrice"}),
             QList<QVariantList>({{first, QString(50, QChar(0x0416)), 13.75}}));

    // Items come in the order of _tamzid (ZID, none before any), then as stored.
    for (const auto &[zid, width] :
         QList<std::pair<int, int>>{{5, 100}, {2, 200}, {5, 300}, {-1, 400}}) {
        Table &items = data.Davirid;
        items.insert();
        items.fieldByName("ZID").setAsInteger(zid);
        items.fieldByName("RWidth").setAsInteger(width);
        items.fieldByName("RHeigth").setAsInteger(1);
        items.fieldByName("RPrice").setAsFloat(1.0);
        items.post();
    }
    QCOMPARE(column(data.Davirid, "RWidth"),
             QStringList({"500", "400", "200", "600", "100", "300"}));
}

// Every type of field reads back as it was posted, NULL as NULL, through a second connection.
void TstStorage::valuesRoundTrip()
{
    STORE(s);
    {
        TData data;
        s->attach(data);
        QCOMPARE(errorOf([&] {
                     data.OpenData();
                     data.Zakaz.open();
                 }),
                 QString());
        Table &z = data.Zakaz;
        z.insert();
        z.fieldByName("ZNumber").setAsFloat(41.0);
        z.fieldByName("ZName").setAsString("Иванов «О'Брайен»");
        z.fieldByName("ZDateIn").setValue(QDate(2024, 2, 29));
        z.fieldByName("ZPrice").setAsCurrency(Currency::fromDouble(12345.6789));
        z.post();
        Table &a = data.Atributs;
        a.insert();
        a.fieldByName("AName").setAsString("Флаг");
        a.fieldByName("APercent").setAsBoolean(true);
        a.fieldByName("AComent").setAsString(QStringLiteral("строка 1\nстрока 2"));
        a.post();
    }
    TData other;
    s->attach(other);
    QCOMPARE(errorOf([&] {
                 other.OpenData();
                 other.Zakaz.open();
             }),
             QString());
    Table &z = other.Zakaz;
    z.first();
    QCOMPARE(z.fieldByName("ZNumber").asFloat(), 41.0);
    QCOMPARE(z.fieldByName("ZName").asString(), QString("Иванов «О'Брайен»"));
    QCOMPARE(z.fieldByName("ZDateIn").value(), QVariant(QDate(2024, 2, 29)));
    QVERIFY(z.fieldByName("ZDateOut").isNull());
    QCOMPARE(z.fieldByName("ZPrice").asCurrency(), Currency::fromDouble(12345.6789));
    QVERIFY(z.fieldByName("ZAvans").isNull());
    Table &a = other.Atributs;
    a.first();
    QCOMPARE(a.fieldByName("APercent").asBoolean(), true);
    QCOMPARE(a.fieldByName("AComent").asString(), QStringLiteral("строка 1\nстрока 2"));
    QVERIFY(a.fieldByName("APrice").isNull());
}

// The item statements of the data module: list, price change, one deletion, the order's deletion.
void TstStorage::itemStatements()
{
    STORE(s);
    TData data;
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    addItem(data, 1000, 100.0, "A");
    addItem(data, 2000, 200.0, "B");
    addItem(data, 3000, 300.0, "C");
    const qint64 foreignItem = s->insert("Davirid",
                                         {{"ZID", 77},
                                          {"RWidth", 1},
                                          {"RHeigth", 1},
                                          {"RPrice", 1.0},
                                          {"RProfil", "stored order"}});
    QVERIFY(foreignItem > 0);
    QCOMPARE(listItems(data), QStringList({"A", "B", "C"}));

    // A changed item keeps its place in the list.
    data.QDavirid.first();
    data.QChenge.paramByName("Price").setAsCurrency(Currency::fromDouble(150.5));
    data.QChenge.paramByName("ID").setAsInteger(data.QDavirid.fieldByName("ID").asInteger());
    data.QChenge.execSQL();
    QCOMPARE(listItems(data), QStringList({"A", "B", "C"}));
    data.QDavirid.first();
    data.QDavirid.next();
    data.QChenge.paramByName("Price").setAsCurrency(Currency::fromDouble(250.5));
    data.QChenge.paramByName("ID").setAsInteger(data.QDavirid.fieldByName("ID").asInteger());
    data.QChenge.execSQL();
    data.QDavirid.first();
    data.QDelRol.paramByName("ID").setAsInteger(data.QDavirid.fieldByName("ID").asInteger());
    data.QDelRol.execSQL();
    QCOMPARE(listItems(data), QStringList({"B", "C"}));
    QCOMPARE(column(data.QDavirid, "RPrice"), QStringList({"250.5", "300"}));

    data.QDelZak.paramByName("ZID").setAsInteger(data.Db.connection().sessionOrderMark());
    data.QDelZak.execSQL();
    QCOMPARE(listItems(data), QStringList());
    QCOMPARE(s->rows("Davirid", {"RProfil"}), QList<QVariantList>({{QString("stored order")}}));
}

// Storing an order: the next free number comes after the highest stored, the order gets the
// session's unsaved items and only those; a number another order holds is refused, or given
// up for the next free one where that is asked for.
void TstStorage::storingOrders()
{
    STORE(s);
    s->insert("Zakaz", {{"ZNumber", 40.0}, {"ZName", "Старый"}});
    s->insert("Davirid", {{"ZID", 40}, {"RWidth", 1}, {"RHeigth", 1}, {"RPrice", 1.0}});
    s->insert("Davirid", {{"ZID", -12345}, {"RWidth", 2}, {"RHeigth", 1}, {"RPrice", 1.0}});
    TData data;
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    const qint32 mark = data.Db.connection().sessionOrderMark();
    OrderRegister reg(data.Db);
    QCOMPARE(reg.currentOrder(), qint64(mark));
    addItem(data, 1000, 100.0, "A");
    addItem(data, 1001, 100.0, "B");
    QCOMPARE(reg.items(OrderRegister::kCurrentOrder).size(), 2);
    QCOMPARE(reg.nextFreeNumber(), 41);
    OrderHeader order;
    order.number = reg.nextFreeNumber();
    order.name = "Петров";
    order.taken = QDate(2024, 5, 6);
    order.price = 200.0;
    QCOMPARE(reg.storeOrder(order, mark), 41);
    QCOMPARE(listItems(data), QStringList());
    addItem(data, 1002, 100.0, "C");
    OrderHeader next;
    next.number = 41; // proposed before the order above took it
    QCOMPARE(errorOf([&] { reg.storeOrder(next, mark); }),
             QString("Номер заказа 41 уже занят другим заказом. Введите другой номер"));
    QCOMPARE(reg.storeOrder(next, mark, OrderRegister::TakenNumber::TakeNext), 42);
    QCOMPARE(s->rows("Zakaz", {"ZNumber", "ZName", "ZDateIn", "ZPrice"}),
             QList<QVariantList>({{40.0, QString("Старый"), QVariant(), QVariant()},
                                  {41.0, QString("Петров"), QDate(2024, 5, 6), 200.0},
                                  {42.0, QVariant(), QVariant(), 0.0}}));
    QCOMPARE(s->rows("Davirid", {"ZID", "RWidth"}),
             QList<QVariantList>({{40, 1}, {-12345, 2}, {41, 1000}, {41, 1001}, {42, 1002}}));
    QCOMPARE(reg.items(42).size(), 1);
}

// The register's reading and changing of stored orders: found by part of the name in either
// letter case, by telephone or by number; earlier customers by the start of the name; a
// payment; a copy into the session's own order; a deletion with the items.
void TstStorage::registerOfOrders()
{
    STORE(s);
    TData data;
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    OrderRegister reg(data.Db);
    const struct
    {
        int number;
        const char *name, *telephone;
    } orders[] = {{1, "Иванова Анна", "111-22"},
                  {2, "Петров Пётр", "222-33"},
                  {3, "ИВАНОВ Олег", "333*"}};
    for (const auto &o : orders) {
        addItem(data, 100 * o.number, 10.0, QString::number(o.number));
        OrderHeader h;
        h.number = o.number;
        h.name = QString::fromUtf8(o.name);
        h.telephone = QString::fromUtf8(o.telephone);
        h.price = 10.0;
        h.remainder = 10.0;
        QCOMPARE(reg.storeOrder(h), qint64(o.number));
    }
    auto numbers = [&](const QString &text) {
        QList<qint64> out;
        for (const OrderSummary &o : reg.search(text))
            out.append(o.header.number);
        return out;
    };
    QCOMPARE(numbers(""), QList<qint64>({3, 2, 1}));
    QCOMPARE(numbers("иванов"), QList<qint64>({3, 1}));
    QCOMPARE(numbers("ПЁТР"), QList<qint64>({2}));
    QCOMPARE(numbers("33"), QList<qint64>({3, 2}));
    QCOMPARE(numbers("*"), QList<qint64>({3}));
    QCOMPARE(numbers("1"), QList<qint64>({1}));
    QStringList customers;
    for (const OrderHeader &h : reg.customers("ив"))
        customers.append(h.name);
    QCOMPARE(customers, QStringList({"ИВАНОВ Олег", "Иванова Анна"}));
    QVERIFY(reg.customers("олег").isEmpty()); // names are offered by their start

    QCOMPARE(reg.recordPayment(2, 2.5).header.remainder, 7.5);
    QCOMPARE(reg.copyIntoCurrent(1), 1);
    QCOMPARE(listItems(data), QStringList({"1"}));
    reg.deleteOrder(3);
    QCOMPARE(numbers(""), QList<qint64>({2, 1}));
    QVERIFY(reg.items(3).isEmpty());
    QCOMPARE(s->rows("Davirid", {"ZID", "RWidth"}),
             QList<QVariantList>(
                 {{1, 100}, {2, 200}, {data.Db.connection().sessionOrderMark(), 100}}));
}

// What a store or delete cut off between the two tables left (by an earlier version, which
// committed each table file on its own): items under a number without an order row, below and
// above every order, and an order row without items. The register shows each, in number order
// and in every window of its search, as an order left half-done; it opens and deletes them.
void TstStorage::halfDoneOrders()
{
    STORE(s);
    TData data;
    s->attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    OrderRegister reg(data.Db);
    for (int number : {2, 3}) {
        addItem(data, 100 * number, 10.0, QString::number(number));
        OrderHeader h;
        h.number = number;
        h.name = QStringLiteral("Заказчик %1").arg(number);
        h.price = 10.0;
        h.remainder = 10.0;
        QCOMPARE(reg.storeOrder(h), qint64(number));
    }
    s->exec(QStringLiteral("DELETE FROM Davirid WHERE ZID = 3"));
    for (const QVariantList &item : QList<QVariantList>{{1, 15.5}, {5, 7.0}, {5, 8.0}})
        s->exec(QStringLiteral(
                    "INSERT INTO Davirid (ZID, RWidth, RHeigth, RPrice) VALUES (?, 500, 500, ?)"),
                item);

    using M = OrderSummary::Missing;
    using Found = QList<std::pair<qint64, M>>;
    const auto found = [](const QList<OrderSummary> &orders) {
        Found out;
        for (const OrderSummary &o : orders)
            out.append({o.header.number, o.missing});
        return out;
    };
    const Found all{{5, M::Row}, {3, M::Items}, {2, M::Nothing}, {1, M::Row}};
    QCOMPARE(found(reg.search(QString())), all);
    // Window after window of a single order each, and windows of two rows.
    for (const auto &[scan, limit] : {std::pair{1, 100}, std::pair{10, 2}, std::pair{1, 1}}) {
        QList<OrderSummary> walked;
        qint64 below = 0;
        do {
            const OrderRegister::Window w = reg.searchWindow(QString(), {}, {}, limit, below, scan);
            walked.append(w.orders);
            below = w.continueBelow;
        } while (below > 0 && walked.size() < 10);
        QCOMPARE(found(walked), all);
    }
    QCOMPARE(found(reg.search(QStringLiteral("5"))), Found({{5, M::Row}}));
    QCOMPARE(found(reg.search(QStringLiteral("Заказчик"))), Found({{3, M::Items}, {2, M::Nothing}}));
    QCOMPARE(found(reg.search(QString(), QDate(2000, 1, 1))), Found());

    const OrderSummary rowless = reg.order(5);
    QCOMPARE(rowless.missing, M::Row);
    QCOMPARE(rowless.header.price, 15.0);
    QCOMPARE(reg.items(5).size(), 2);
    QCOMPARE(reg.order(3).missing, M::Items);
    QVERIFY(errorOf([&] { reg.recordPayment(5, 1.0); }).contains(QStringLiteral("неполный")));
    reg.deleteOrder(5);
    reg.deleteOrder(3);
    QCOMPARE(found(reg.search(QString())), Found({{2, M::Nothing}, {1, M::Row}}));
    QCOMPARE(errorOf([&] { reg.deleteOrder(5); }), QStringLiteral("Заказ № 5 не найден"));
}

// Two seats on the server: an edit posted by one is seen by the other at its next re-run; the
// same row posted by both: the second is refused, shown the current values, and nothing is
// overwritten. (A BD folder serves one seat.)
void TstStorage::editsBetweenSeats()
{
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    const auto s = std::make_unique<StoreFixture>(Kind::Server, m_server.get());
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    s->insert("Profil", {{"PName", "Общий"}, {"PPrice", 10.0}, {"PMaxWidth", 0.0}, {"PMaxSq", 0.0}});
    TData first, second;
    s->attach(first);
    s->attach(second);
    QCOMPARE(errorOf([&] {
                 first.OpenData();
                 second.OpenData();
             }),
             QString());
    QCOMPARE(column(second.Profil, "PPrice"), QStringList({"10"}));

    first.Profil.first();
    first.Profil.edit();
    first.Profil.fieldByName("PPrice").setAsFloat(11.0);
    first.Profil.post();

    second.QProfil.close();
    second.QProfil.open();
    QCOMPARE(column(second.QProfil, "PPrice"), QStringList({"11"}));

    second.Profil.first();
    second.Profil.edit();
    second.Profil.fieldByName("PPrice").setAsFloat(99.0);
    const QString refused = errorOf([&] { second.Profil.post(); });
    QVERIFY2(refused.contains("изменена на другом рабочем месте"), qPrintable(refused));
    QVERIFY2(refused.contains("PPrice = «11"), qPrintable(refused));
    QCOMPARE(s->rows("Profil", {"PPrice"}), QList<QVariantList>({{11.0}}));
    second.Profil.cancel();
    QCOMPARE(second.Profil.fieldByName("PPrice").asFloat(), 11.0);

    // Then the seat's own edit of what it now sees goes through.
    second.Profil.edit();
    second.Profil.fieldByName("PPrice").setAsFloat(12.0);
    QCOMPARE(errorOf([&] { second.Profil.post(); }), QString());
    QCOMPARE(s->rows("Profil", {"PPrice"}), QList<QVariantList>({{12.0}}));

    // A row deleted by the other seat is not brought back by an edit.
    second.Profil.edit();
    second.Profil.fieldByName("PPrice").setAsFloat(13.0);
    first.Profil.refresh();
    first.Profil.first();
    first.Profil.remove();
    const QString gone = errorOf([&] { second.Profil.post(); });
    QVERIFY2(gone.contains("удалена на другом рабочем месте"), qPrintable(gone));
    QCOMPARE(s->rows("Profil", {"PPrice"}), QList<QVariantList>());
}

// This seat shows a row, the other seat changes one of its fields, then this seat reads the
// rest of a long list (scrolled through, its rows read from the store) and edits another field
// of the row it showed: the edit is refused with what the other seat stored, and the values
// shown before the change are not stored over it.
void TstStorage::editBegunBeforeOtherChange()
{
    STORE(s);
    QList<QVariantList> rows;
    for (int i = 0; i < 600; ++i)
        rows.append({QStringLiteral("П%1").arg(i, 3, 10, QLatin1Char('0')), 10.0, 0.0, 0.0});
    s->insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, rows);
    TData first, second;
    s->attach(first);
    s->attach(second);
    QCOMPARE(errorOf([&] {
                 first.Profil.open();
                 second.Profil.open();
             }),
             QString());
    Table &mine = second.Profil;
    mine.first();
    QCOMPARE(mine.fieldByName("PName").asString(), QString("П000"));
    QCOMPARE(errorOf([&] {
                 first.Profil.first();
                 first.Profil.edit();
                 first.Profil.fieldByName("PMaxWidth").setAsFloat(1500.0);
                 first.Profil.post();
             }),
             QString());
    const int name = mine.fieldIndex("PName");
    for (int row = 1; row < 600; ++row) {
        while (row >= mine.fetchedCount() && mine.canFetchMore())
            mine.fetchMore();
        QCOMPARE(mine.valueAt(row, name).toString(),
                 QStringLiteral("П%1").arg(row, 3, 10, QLatin1Char('0')));
    }
    const QString refused = errorOf([&] {
        mine.edit();
        mine.fieldByName("PPrice").setAsFloat(99.0);
        mine.post();
    });
    QVERIFY2(refused.contains("изменена на другом рабочем месте"), qPrintable(refused));
    QVERIFY2(refused.contains("PMaxWidth = «1500"), qPrintable(refused));
    QCOMPARE(s->rows("Profil", {"PPrice", "PMaxWidth"}).constFirst(), QVariantList({10.0, 1500.0}));
    QCOMPARE(mine.fieldByName("PMaxWidth").asFloat(), 1500.0);
}

void TstStorage::rowDeletedElsewhere_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<LateStep>("step");
    QTest::addColumn<QString>("message");
    const QString shown = "Список обновлён и показывает записи, которые есть сейчас";
    const struct
    {
        const char *name;
        LateStep step;
        QString message;
    } cases[] = {
        {"edit begun after the delete",
         LateStep::EditAfterDelete,
         "Profil: Запись удалена на другом рабочем месте и больше не существует; изменить её "
         "нельзя. "
             + shown},
        {"edit posted after the delete",
         LateStep::PostAfterDelete,
         "Profil: Запись удалена на другом рабочем месте, пока вы её правили, и больше не "
         "существует; правка не "
         "сохранена. "
             + shown},
        {"deleted again",
         LateStep::DeleteAfterDelete,
         "Profil: Запись уже удалена на другом рабочем месте. " + shown},
    };
    for (const auto &[store, kind] :
         {std::pair("folder", Kind::Folder), std::pair("server", Kind::Server)})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", store, c.name) << kind << c.step << c.message;
}

// A catalog row that one seat deleted, then edited, posted or deleted by the other: refused with
// a text that says so, nothing written, and the other seat's list read again, so that it shows
// the rows there are now and can be worked on at once. Two connections to one BD folder show it
// as two seats on a server do.
void TstStorage::rowDeletedElsewhere()
{
    STORE(s);
    QFETCH(LateStep, step);
    QFETCH(QString, message);
    s->insert("Profil",
              {{"PName", "Первый"}, {"PPrice", 10.0}, {"PMaxWidth", 0.0}, {"PMaxSq", 0.0}});
    s->insert("Profil",
              {{"PName", "Второй"}, {"PPrice", 20.0}, {"PMaxWidth", 0.0}, {"PMaxSq", 0.0}});
    TData first, second;
    s->attach(first);
    s->attach(second);
    // Each seat has the catalog table open, as its catalog window does (a query left part-read
    // would keep the other connection to a BD folder from writing).
    QCOMPARE(errorOf([&] {
                 first.Profil.open();
                 second.Profil.open();
             }),
             QString());
    Table &mine = second.Profil;
    mine.first();
    auto deleteElsewhere = [&] {
        QCOMPARE(errorOf([&] {
                     first.Profil.first();
                     first.Profil.remove();
                 }),
                 QString());
    };

    QString refused;
    switch (step) {
    case LateStep::EditAfterDelete:
        deleteElsewhere();
        refused = errorOf([&] {
            mine.edit();
            mine.fieldByName("PPrice").setAsFloat(99.0);
            mine.post();
        });
        break;
    case LateStep::PostAfterDelete:
        QCOMPARE(errorOf([&] {
                     mine.edit();
                     mine.fieldByName("PPrice").setAsFloat(99.0);
                 }),
                 QString());
        deleteElsewhere();
        refused = errorOf([&] { mine.post(); });
        break;
    case LateStep::DeleteAfterDelete:
        deleteElsewhere();
        refused = errorOf([&] { mine.remove(); });
        break;
    }
    QCOMPARE(refused, message);
    QCOMPARE(s->rows("Profil", {"PName", "PPrice"}),
             QList<QVariantList>({{QString("Второй"), 20.0}}));

    // The list was read again: the remaining row is the current one, not in editing.
    QCOMPARE(mine.state(), DatasetState::Browse);
    QCOMPARE(mine.fetchedCount(), 1);
    QCOMPARE(mine.currentRow(), 0);
    QCOMPARE(mine.fieldByName("PName").asString(), QString("Второй"));
    QCOMPARE(errorOf([&] {
                 mine.edit();
                 mine.fieldByName("PPrice").setAsFloat(21.0);
                 mine.post();
             }),
             QString());
    QCOMPARE(s->rows("Profil", {"PName", "PPrice"}),
             QList<QVariantList>({{QString("Второй"), 21.0}}));
}

// A store made before the workshop's tables were added gets them, empty, when the program
// opens it, and keeps what the profile editor's windows write there.
void TstStorage::addedTablesOnOlderStore()
{
    STORE(s);
    s->dropAddedTables();
    TData data;
    s->attach(data);
    data.OpenData();
    data.ProfilGeom.open();
    QVERIFY(data.ProfilGeom.eof());
    data.ProfilGeom.insert();
    data.ProfilGeom.fieldByName("GProfil").setAsString("Профиль");
    data.ProfilGeom.fieldByName("GSlat").setAsInteger(39);
    data.ProfilGeom.post();
    data.ProfilBox.open();
    for (const auto &[height, box] : {std::pair{2100, 180}, std::pair{1700, 165}}) {
        data.ProfilBox.insert();
        data.ProfilBox.fieldByName("BProfil").setAsString("Профиль");
        data.ProfilBox.fieldByName("BHeight").setAsInteger(height);
        data.ProfilBox.fieldByName("BBox").setAsInteger(box);
        data.ProfilBox.post();
    }
    data.CloseData();
    QCOMPARE(s->rows("ProfilGeom", {"GProfil", "GSlat", "GEndSlat"}),
             QList<QVariantList>({{"Профиль", 39, QVariant()}}));
    QCOMPARE(s->rows("ProfilBox", {"BHeight", "BBox"}),
             QList<QVariantList>({{2100, 180}, {1700, 165}}));
}

QTEST_GUILESS_MAIN(TstStorage)
#include "tst_storage.moc"
