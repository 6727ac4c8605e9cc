// The statements of the data module, each written for its store's dialect: run through the real
// connection on a BD folder and on a server holding the same rows, they give the same rows in
// the same order and leave the same tables. The rows are made so that a text that differs
// shows: NULL among the ordered values, values that rank equal, and rows updated after they
// were stored (a server returns those last where nothing orders them).

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"

#include "data/TData.h"
#include "store/SqlDialect.h"

#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;

namespace {

using Rows = QList<QVariantList>;

// The same rows in either store. Returns the keys of the item rows in the order stored.
QList<qint64> fill(StoreFixture &s)
{
    const QVariant null;
    for (const auto &[name, width, sq] : {std::tuple{"b", QVariant(2000.0), 0.0},
                                          std::tuple{"no width", null, 0.0},
                                          std::tuple{"a", QVariant(2000.0), 5.0},
                                          std::tuple{"wide", QVariant(3000.0), 6.0},
                                          std::tuple{"narrow", QVariant(500.0), 6.0}})
        s.insert("Profil",
                 {{"PName", name},
                  {"PPrice", 10.0},
                  {"PMaxWidth", width},
                  {"PMaxSq", sq},
                  {"PMas", 1.0}});
    for (const auto &[name, price, mass] : {std::tuple{"m1", QVariant(5.0), 0},
                                            std::tuple{"no price", null, 0},
                                            std::tuple{"m2", QVariant(5.0), 100},
                                            std::tuple{"light", QVariant(7.0), 50}})
        s.insert("Mexanixm", {{"MName", name}, {"MPrice", price}, {"MMass", mass}});
    for (const char *name : {"l1", "l2", "l3"})
        s.insert("Lock", {{"LName", name}, {"LPrice", 3.0}});
    for (const char *name : {"a1", "a2", "a3"})
        s.insert("Atribute", {{"AName", name}, {"APrice", 2.0}, {"APercent", 0}});
    QList<qint64> items;
    for (const auto &[zid, width] :
         {std::pair{1, 900}, std::pair{2, 800}, std::pair{1, 700}, std::pair{1, 600}})
        items.append(
            s.insert("Davirid",
                     {{"ZID", zid}, {"RWidth", width}, {"RHeigth", 1000}, {"RPrice", 1.5}}));
    for (const double number : {3.0, 1.0, 2.0})
        s.insert("Zakaz",
                 {{"ZNumber", number}, {"ZName", QString("n%1").arg(number)}, {"ZPrice", 4.0}});
    // The first rows changed after the others were stored.
    s.exec("UPDATE Profil SET PPrice = 11 WHERE PName = 'b'");
    s.exec("UPDATE Mexanixm SET MMass = 0 WHERE MName = 'm1'");
    s.exec("UPDATE Lock SET LComent = 'x' WHERE LName = 'l1'");
    s.exec("UPDATE Atribute SET AComent = 'x' WHERE AName = 'a1'");
    s.exec("UPDATE Davirid SET RHeigth = 1100 WHERE ID = ?", {items.first()});
    s.exec("UPDATE Zakaz SET ZName = 'first' WHERE ZNumber = 3");
    return items;
}

Rows readAll(Dataset &ds)
{
    Rows rows;
    for (ds.first(); !ds.eof(); ds.next()) {
        QVariantList row;
        for (int i = 0; i < ds.fieldCount(); ++i)
            row.append(ds.field(i).value());
        rows.append(row);
    }
    return rows;
}

} // namespace

class TstDialect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void statementsAgree_data();
    void statementsAgree();
    void textsPerDialect_data();
    void textsPerDialect();

private:
    // What the statement gives in the store: its rows (a query) or the item table after it.
    Rows run(Kind kind, const QString &query, const QVariantMap &params, bool *ok);
    std::unique_ptr<PgServer> m_server;
};

void TstDialect::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstDialect::statementsAgree_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QVariantMap>("params"); // by name; "item:N" the key of the N-th item stored
    QTest::addColumn<int>("rows");           // how many it gives (of the items left, for a change)
    QTest::newRow("profile filter")
        << "QProfil" << QVariantMap{{"Width", 1000.0}, {"Sq", 1.0}} << 4;
    QTest::newRow("mechanism filter") << "QMexanizm" << QVariantMap{{"Mass", 60.0}} << 3;
    QTest::newRow("locks") << "QLock" << QVariantMap{} << 3;
    QTest::newRow("attributes") << "QAtributs" << QVariantMap{} << 3;
    QTest::newRow("order items") << "QDavirid" << QVariantMap{{"ZID", 1}} << 3;
    QTest::newRow("orders") << "QKarta" << QVariantMap{} << 3;
    QTest::newRow("highest order number") << "QNZakaz" << QVariantMap{} << 1;
    QTest::newRow("delete an order's items") << "QDelZak" << QVariantMap{{"ZID", 1}} << 1;
    QTest::newRow("delete an item") << "QDelRol" << QVariantMap{{"ID", "item:1"}} << 3;
    QTest::newRow("change an item's price")
        << "QChenge" << QVariantMap{{"Price", 12.34}, {"ID", "item:0"}} << 4;
}

Rows TstDialect::run(Kind kind, const QString &query, const QVariantMap &params, bool *ok)
{
    *ok = false;
    StoreFixture s(kind, m_server.get());
    if (!s.problem().isEmpty()) {
        qWarning("%s", qPrintable(s.problem()));
        return {};
    }
    const QList<qint64> items = fill(s);
    TData data;
    s.attach(data);
    data.Db.open();
    Query *q = nullptr;
    for (Query *each : {&data.QProfil,
                        &data.QMexanizm,
                        &data.QLock,
                        &data.QAtributs,
                        &data.QDavirid,
                        &data.QDelZak,
                        &data.QDelRol,
                        &data.QChenge,
                        &data.QKarta,
                        &data.QNZakaz})
        if (each->name() == query)
            q = each;
    if (!q) {
        qWarning("no query %s", qPrintable(query));
        return {};
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString v = it.value().toString();
        q->paramByName(it.key()).setValue(
            v.startsWith("item:") ? QVariant(items.at(v.mid(5).toInt())) : it.value());
    }
    Rows rows;
    const QString error = errorOf([&] {
        if (q->fieldCount() == 0) {
            q->execSQL();
            data.Db.close();
            rows = s.rows("Davirid", {"ID", "ZID", "RWidth", "RHeigth", "RPrice"});
        } else {
            q->open();
            rows = readAll(*q);
        }
    });
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return {};
    }
    *ok = true;
    return rows;
}

// The same rows, in the same order, from the table files and from the server.
void TstDialect::statementsAgree()
{
    QFETCH(QString, query);
    QFETCH(QVariantMap, params);
    QFETCH(int, rows);
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    bool ok = false;
    const Rows folder = run(Kind::Folder, query, params, &ok);
    QVERIFY(ok);
    const Rows server = run(Kind::Server, query, params, &ok);
    QVERIFY(ok);
    QCOMPARE(folder.size(), rows);
    QCOMPARE(server, folder);
}

void TstDialect::textsPerDialect_data()
{
    QTest::addColumn<int>("statement");
    for (int i = 0; i <= int(SqlDialect::Statement::MaxOrderNumber); ++i)
        QTest::newRow(qPrintable(QString::number(i))) << i;
}

// Each statement is written for the server in its own spelling (no name left to fold to lower
// case) and takes the folder's parameters in the folder's order.
void TstDialect::textsPerDialect()
{
    QFETCH(int, statement);
    const auto st = SqlDialect::Statement(statement);
    const QString folder = SqlDialect::folder().statement(st);
    const QString server = SqlDialect::server().statement(st);
    QVERIFY(!folder.isEmpty());
    QCOMPARE(ServerSchema::quotedNames(server), server);
    static const QRegularExpression param(":[A-Za-z_]\\w*");
    const auto params = [](const QString &sql) {
        QStringList out;
        for (const QRegularExpressionMatch &m : param.globalMatch(sql))
            out.append(m.captured());
        return out;
    };
    QCOMPARE(params(server), params(folder));
}

QTEST_GUILESS_MAIN(TstDialect)
#include "tst_dialect.moc"
