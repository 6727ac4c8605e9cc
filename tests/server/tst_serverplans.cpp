// Every statement the program runs on a server while a seat works is served by an index: the
// server writes each plan to its log (auto_explain), with sequential scans priced out, and no
// plan may read a table from end to end or filter an index it walks whole. Each is planned for
// the values it runs with: a plan made for any value ("$1") reads a range such as "ZID < $1" as
// a third of the table, and with a long history scans it all.
#include "common/PgServer.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "dataset/Query.h"
#include "dataset/Table.h"
#include "orders/OrderRegister.h"
#include "store/Connection.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

struct Plan
{
    QString query;
    QString plan;
};

// The plans auto_explain wrote: "LOG:  duration: … plan:" then "Query Text: …" and the plan.
QList<Plan> plansIn(const QString &log)
{
    QList<Plan> plans;
    const QStringList entries = log.split(
        QRegularExpression(QStringLiteral("(?m)^[^\\n]*LOG:\\s+duration: [^\\n]*plan:\\n")));
    for (int i = 1; i < entries.size(); ++i) {
        QString e = entries.at(i);
        const qsizetype end = e.indexOf(QRegularExpression(
            QStringLiteral("(?m)^\\S[^\\n]*(LOG|ERROR|STATEMENT|WARNING|FATAL):")));
        if (end >= 0)
            e.truncate(end);
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("Query Text: ([^\\n]*)\\n")).match(e);
        plans.append({m.hasMatch() ? m.captured(1).trimmed() : QString(), e});
    }
    return plans;
}

void addItem(TData &data, int zid, int width)
{
    Table &items = data.Davirid;
    items.insert();
    items.fieldByName(QStringLiteral("ZID")).setAsInteger(zid);
    items.fieldByName(QStringLiteral("RWidth")).setAsInteger(width);
    items.fieldByName(QStringLiteral("RHeigth")).setAsInteger(1000);
    items.fieldByName(QStringLiteral("RProfil")).setAsString(QStringLiteral("Профиль"));
    items.fieldByName(QStringLiteral("RPrice")).setAsFloat(100);
    items.post();
}

// As the server's administrator: fresh statistics, then every later session of the database
// logs its plans and prices sequential scans out. Empty, or what failed.
QString logPlans(const StoreFixture &store)
{
    QString failed;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                       QStringLiteral("plans-admin"));
        admin.setConnectOptions(store.connInfo());
        if (!admin.open())
            failed = admin.lastError().text();
        QSqlQuery q(admin);
        if (failed.isEmpty() && (!q.exec(QStringLiteral("SELECT current_database()")) || !q.next()))
            failed = q.lastError().text();
        const QString db = failed.isEmpty() ? q.value(0).toString() : QString();
        if (failed.isEmpty() && !q.exec(QStringLiteral("ANALYZE")))
            failed = q.lastError().text();
        // The tables here are small, so that reading one whole is cheap to the planner; reading
        // whole and joining whole are priced out, as a history of years prices them.
        for (const char *sql :
             {"ALTER DATABASE \"%1\" SET session_preload_libraries = 'auto_explain'",
              "ALTER DATABASE \"%1\" SET auto_explain.log_min_duration = 0",
              "ALTER DATABASE \"%1\" SET enable_seqscan = off",
              "ALTER DATABASE \"%1\" SET enable_hashjoin = off",
              "ALTER DATABASE \"%1\" SET enable_mergejoin = off"})
            if (failed.isEmpty() && !q.exec(QString::fromLatin1(sql).arg(db)))
                failed = q.lastError().text();
        q.finish();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plans-admin"));
    return failed;
}

} // namespace

class TstServerPlans : public QObject
{
    Q_OBJECT
private slots:
    void itemStatementsUseIndexes();
    void registerSearchUsesTrigramIndexes_data();
    void registerSearchUsesTrigramIndexes();
};

void TstServerPlans::itemStatementsUseIndexes()
{
    PgServer pg;
    if (!pg.binariesFound())
        QSKIP("no PostgreSQL server programs installed");
    QVERIFY2(pg.isRunning(), qPrintable(pg.error()));
    StoreFixture store(StoreFixture::Kind::Server, &pg);
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));

    // History under many order numbers, some rows without one.
    QList<QVariantList> rows;
    for (int i = 0; i < 3000; ++i)
        rows.append({i % 7 == 0 ? QVariant() : QVariant(i / 10),
                     1000 + i,
                     1000,
                     10.0,
                     QStringLiteral("Профиль")});
    store.insertRows("Davirid", {"ZID", "RWidth", "RHeigth", "RPrice", "RProfil"}, rows);
    {
        // As the server's administrator: fresh statistics, then every later session of the
        // database logs its plans and prices sequential scans out.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"),
                                                       QStringLiteral("plans-admin"));
        admin.setConnectOptions(store.connInfo());
        QVERIFY2(admin.open(), qPrintable(admin.lastError().text()));
        QSqlQuery q(admin);
        QVERIFY2(q.exec(QStringLiteral("ANALYZE")), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("SELECT current_database()")) && q.next());
        const QString db = q.value(0).toString();
        for (const char *setting : {"session_preload_libraries = 'auto_explain'",
                                    "auto_explain.log_min_duration = 0",
                                    "enable_seqscan = off"})
            QVERIFY2(q.exec(QStringLiteral("ALTER DATABASE \"%1\" SET %2")
                                .arg(db, QString::fromLatin1(setting))),
                     qPrintable(q.lastError().text()));
        q.finish();
        admin.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plans-admin"));
    pg.log(); // what came before the seat

    {
        TData data;
        store.attach(data);
        data.OpenData();
        const int mark = data.Db.connection().sessionOrderMark();
        // A seat stores items into its order, among the history.
        for (int i = 0; i < 3; ++i)
            addItem(data, mark, 2000 + i);
        addItem(data, 150, 3000);
        data.QDavirid.close();
        data.QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(mark);
        data.QDavirid.open();
        QCOMPARE(data.QDavirid.recordCount(), 3);
    }

    const QString log = pg.log();
    if (qEnvironmentVariableIsSet("PLANS_LOG"))
        qDebug().noquote() << log;
    QStringList wholeScans;
    int davirid = 0;
    for (const Plan &p : plansIn(log)) {
        if (!p.query.contains(QStringLiteral("\"Davirid\"")))
            continue;
        ++davirid;
        const bool seqScan = p.plan.contains(QStringLiteral("Seq Scan on \"Davirid\""));
        // An index walked whole: the comparison is a filter instead of a condition of the index.
        const bool filtered = p.plan.contains(
            QRegularExpression(QStringLiteral("Filter: [^\\n]*\"ZID\"")));
        // Planned for its values: no condition of the plan is left with a parameter.
        const bool generic = p.plan.contains(
            QRegularExpression(QStringLiteral("(Cond|Filter): [^\\n]*\\$\\d")));
        if (seqScan || filtered || generic)
            wholeScans.append(p.query + QLatin1Char('\n') + p.plan);
    }
    QVERIFY2(davirid > 0, "no plan of the item table was logged");
    QVERIFY2(wholeScans.isEmpty(), qPrintable(wholeScans.join(QStringLiteral("\n----\n"))));
}

void TstServerPlans::registerSearchUsesTrigramIndexes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("part of a name") << QStringLiteral("знецо");
    QTest::newRow("a name no order has") << QStringLiteral("щъщ");
    QTest::newRow("telephone digits") << QStringLiteral("8-900-12");
}

// A search of the register finds the orders through the trigram indexes over the whole
// history: it never reads the order table from end to end, nor walks its number index from
// the newest order down comparing each.
void TstServerPlans::registerSearchUsesTrigramIndexes()
{
    QFETCH(QString, text);
    PgServer pg;
    if (!pg.binariesFound())
        QSKIP("no PostgreSQL server programs installed");
    QVERIFY2(pg.isRunning(), qPrintable(pg.error()));
    StoreFixture store(StoreFixture::Kind::Server, &pg);
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
    QList<QVariantList> rows;
    for (int n = 1; n <= 3000; ++n)
        rows.append({double(n),
                     (n % 3 ? QStringLiteral("Петров %1") : QStringLiteral("Кузнецов %1")).arg(n),
                     QStringLiteral("8-900-%1").arg(n, 7, 10, QLatin1Char('0'))});
    store.insertRows("Zakaz", {"ZNumber", "ZName", "ZTelephone"}, rows);
    {
        TData data;
        store.attach(data);
        data.Db.open();
        OrderRegister(data.Db).ensureIndexes();
    }
    QString failed = logPlans(store);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    pg.log(); // what came before the seat
    {
        TData data;
        store.attach(data);
        data.Db.open();
        OrderRegister reg(data.Db);
        reg.search(text);
    }
    QStringList scans;
    int searches = 0;
    for (const Plan &p : plansIn(pg.log())) {
        if (!p.query.contains(QStringLiteral("\"ZName\" ~")))
            continue;
        ++searches;
        if (p.plan.contains(QStringLiteral("Seq Scan on \"Zakaz\""))
            || p.plan.contains(
                QRegularExpression(QStringLiteral("Scan Backward using [^\n]* on \"Zakaz\""))))
            scans.append(p.plan);
    }
    if (qEnvironmentVariableIsSet("PLANS_LOG"))
        qDebug().noquote() << scans.join(QStringLiteral("\n----\n"));
    QVERIFY2(searches > 0, "no plan of the search was logged");
    QVERIFY2(scans.isEmpty(), qPrintable(scans.join(QStringLiteral("\n----\n"))));
}

QTEST_GUILESS_MAIN(TstServerPlans)
#include "tst_serverplans.moc"
