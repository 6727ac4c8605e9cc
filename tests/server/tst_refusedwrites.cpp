// A write that the store refuses, on both stores: the failure reaches the caller with the
// table named, nothing is stored, and the row being typed stays as it was so that it can be
// stored again once the cause is gone.
//
// The folder's refusal is the one of its commit: another connection holds a read transaction on
// the table file past the wait of the writer. The server's is a deferred trigger that raises.

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"

#include "data/TData.h"
#include "orders/OrderRegister.h"
#include "store/Connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <optional>

using Kind = StoreFixture::Kind;
// Makes the fixture's enumeration known to Qt's meta-type system, through which addColumn<Kind>()
// and QFETCH carry it in the data tables.
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// The way a test changes the item row: Insert and Edit end in post(), Delete in remove() with
// nothing typed beforehand.
enum class Write { Insert, Edit, Delete };

// Why the store turns the writes of the item table away.
enum class Cause {
    Refused, // the folder's commit waits for a reader too long; the server's deferred trigger raises
    ReadOnly, // the connection may only read
    Full,     // no room for the row
    Locked,   // another connection holds the table
};

// A reason the store turns every write to the item table away, for the life of the object.
class Refusal
{
public:
    // Sets up one cause on one store. A failed QVERIFY returns from the constructor at once and
    // leaves m_ready false, so a test has to check ready() before it relies on the refusal.
    Refusal(StoreFixture &store, TData &data, Cause cause)
        : m_store(store)
        , m_data(data)
        , m_cause(cause)
    {
        const bool folder = store.kind() == Kind::Folder;
        QSqlQuery q(data.Db.sql());
        // Prints the failing SQL with the driver's text, which the QVERIFY around the call would
        // not show, and passes the result on.
        const auto run = [&q](const QString &sql) {
            const bool ok = q.exec(sql);
            if (!ok)
                qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return ok;
        };
        // Refused and Locked are set up alike on the folder: the foreign reader is what stops the
        // writer's commit in both.
        if (folder && (cause == Cause::Refused || cause == Cause::Locked)) {
            // The program's wait for the file, short for the test.
            QVERIFY(run(QStringLiteral("PRAGMA busy_timeout = 100")));
            // The reader needs a connection of its own, because SQLite's file locks do not set a
            // connection against itself.
            QVERIFY(openOther(QStringLiteral("QSQLITE"),
                              data.Db.tableFilePath(QStringLiteral("Davirid"))));
            QSqlQuery other(QSqlDatabase::database(m_other, false));
            QVERIFY(other.exec(QStringLiteral("BEGIN")));
            // A plain BEGIN takes no lock in SQLite. The first read does, and the open transaction
            // keeps it after this query object is gone.
            QVERIFY(other.exec(QStringLiteral("SELECT COUNT(*) FROM Davirid")) && other.next());
        } else if (folder && cause == Cause::ReadOnly) {
            // SQLite then rejects changes on this connection only; the file itself and its
            // permissions stay as they are.
            QVERIFY(run(QStringLiteral("PRAGMA query_only = 1")));
        } else if (folder && cause == Cause::Full) {
            // Caps the file at its present size: if it has 3 pages, the limit becomes 3. Rows that
            // still fit into those pages are accepted, so the first write need not be the one that
            // fails.
            QVERIFY(run(QStringLiteral("PRAGMA \"Davirid\".page_count")) && q.next());
            QVERIFY(run(
                QStringLiteral("PRAGMA \"Davirid\".max_page_count = %1").arg(q.value(0).toInt())));
        } else if (cause == Cause::Refused || cause == Cause::Full) {
            // Gives the exception the condition code of a full disk, so that the server reports
            // one without its disk being filled. For Refused the clause is left out and the
            // exception keeps its ordinary code.
            const QString code = cause == Cause::Full
                                     ? QStringLiteral(" USING ERRCODE = 'disk_full'")
                                     : QString();
            QVERIFY(run(QStringLiteral(
                            "CREATE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN RAISE EXCEPTION 'refused by the test'%1; END $$")
                            .arg(code)));
            // Being deferred, the trigger lets the statement itself succeed and raises only at
            // commit, so the failure arrives at the last step of the write.
            QVERIFY(run(QStringLiteral(
                "CREATE CONSTRAINT TRIGGER refuse_write AFTER INSERT OR UPDATE OR DELETE "
                "ON \"Davirid\" DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                "EXECUTE FUNCTION refuse_write()")));
        } else if (cause == Cause::ReadOnly) {
            // Applies to the transactions this session starts from now on; other sessions can
            // still write.
            QVERIFY(run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")));
        } else if (cause == Cause::Locked) {
            // Without a limit the server would let the writer wait for as long as the other
            // session holds the lock.
            QVERIFY(run(QStringLiteral("SET lock_timeout = '100ms'")));
            QVERIFY(openOther(QStringLiteral("QPSQL"), QString()));
            QSqlQuery other(QSqlDatabase::database(m_other, false));
            QVERIFY(other.exec(QStringLiteral("BEGIN")));
            // EXCLUSIVE mode conflicts with the lock that INSERT, UPDATE and DELETE take but lets
            // a plain SELECT through, so the table stays readable. The lock lasts until the other
            // session's transaction ends.
            QVERIFY(other.exec(QStringLiteral("LOCK TABLE \"Davirid\" IN EXCLUSIVE MODE")));
        }
        // Set last, so that it is true only when every step for the cause has succeeded.
        m_ready = true;
    }
    ~Refusal() { lift(); }
    bool ready() const { return m_ready; }

    // Undoes what the constructor did for this cause. Clearing m_ready first makes a second call
    // do nothing, so a test may lift the refusal early and leave the destructor to run as usual.
    void lift()
    {
        if (!m_ready)
            return;
        m_ready = false;
        const bool folder = m_store.kind() == Kind::Folder;
        QSqlQuery q(m_data.Db.sql());
        // A name in m_other means that another connection does the blocking, whichever store it
        // is; the branches below undo settings and objects made through the data module's own
        // connection.
        if (!m_other.isEmpty()) {
            {
                // The inner block ends the life of this handle before removeDatabase(), which
                // expects no handle or query of the connection to be in use. Passing false keeps
                // database() from opening the connection again.
                QSqlDatabase db = QSqlDatabase::database(m_other, false);
                // Ends the transaction that holds the read lock or the table lock, and with it the
                // refusal.
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            QSqlDatabase::removeDatabase(m_other);
            m_other.clear();
        } else if (folder && m_cause == Cause::ReadOnly) {
            q.exec(QStringLiteral("PRAGMA query_only = 0"));
        } else if (folder && m_cause == Cause::Full) {
            // Lifts the cap far above the size recorded at the start, so that the file can grow
            // again.
            q.exec(QStringLiteral("PRAGMA \"Davirid\".max_page_count = 1073741823"));
        } else if (m_cause == Cause::ReadOnly) {
            q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"));
        } else if (!folder) {
            // The trigger goes first, since the server will not drop a function that a trigger
            // still depends on.
            q.exec(QStringLiteral("DROP TRIGGER refuse_write ON \"Davirid\""));
            q.exec(QStringLiteral("DROP FUNCTION refuse_write()"));
        }
    }

private:
    // Opens the blocking connection under a fixed name, so only one Refusal at a time may hold
    // one. The server driver gets its whole address through the connect options, while SQLite
    // takes the file as the database name.
    bool openOther(const QString &driver, const QString &file)
    {
        m_other = QStringLiteral("refusal-other");
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_other);
        if (driver == QLatin1String("QPSQL"))
            db.setConnectOptions(m_store.connInfo());
        else
            db.setDatabaseName(file);
        return db.open();
    }

    // Both references must outlive the object, because lift() still uses them from the destructor.
    StoreFixture &m_store;
    TData &m_data;
    Cause m_cause;
    // Name of the blocking connection; empty for the causes that need none.
    QString m_other;
    bool m_ready = false;
};

// One inner list per stored row, with a single column: {{500}, {700}} means two rows.
QList<QVariantList> widths(StoreFixture &s)
{
    return s.rows(QStringLiteral("Davirid"), {QStringLiteral("RWidth")});
}

} // namespace

class TstRefusedWrites : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWriteIsReported_data();
    void refusedWriteIsReported();
    void refusalNamesItsCause_data();
    void refusalNamesItsCause();
    void refusedOrderIsReported_data();
    void refusedOrderIsReported();
    // Runs over the same stores and expected reasons as the order test, since both meet
    // Cause::Locked.
    void refusedStatementIsReported_data() { refusedOrderIsReported_data(); }
    void refusedStatementIsReported();

private:
    std::unique_ptr<PgServer> m_server;
};

void TstRefusedWrites::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    // Missing server programs are no failure here: the server rows skip themselves and the folder
    // rows still run.
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstRefusedWrites::cleanupTestCase()
{
    m_server.reset();
}

void TstRefusedWrites::refusedWriteIsReported_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("message"); // how the error begins
    const QString stored = QStringLiteral("Davirid: Запись не сохранена в таблице Davirid: ");
    const QString deleted = QStringLiteral("Davirid: Запись не удалена из таблицы Davirid: ");
    // Two stores with three writes each give six rows. Only the start of the message is compared,
    // as the reason after it differs between the stores.
    for (const auto &[kind, store] :
         {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}}) {
        QTest::addRow("%s, new row", store) << kind << Write::Insert << stored;
        QTest::addRow("%s, edited row", store) << kind << Write::Edit << stored;
        QTest::addRow("%s, deleted row", store) << kind << Write::Delete << deleted;
    }
}

// Types a change, tries to store it under the refusal, then stores it again without retyping. The
// second attempt can succeed only if the failed one left the dataset's state and values alone.
void TstRefusedWrites::refusedWriteIsReported()
{
    QFETCH(Kind, kind);
    QFETCH(Write, write);
    QFETCH(QString, message);
    if (kind == Kind::Server && !m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    s.insert(QStringLiteral("Davirid"),
             {{"ZID", 0}, {"RWidth", 500}, {"RHeigth", 1}, {"RPrice", 1.0}});
    TData data;
    s.attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    Table &items = data.Davirid;
    // Edit and Delete act on the current row, so the dataset is placed on the stored one with
    // width 500.
    items.first();

    const auto begin = [&] {
        if (write == Write::Insert) {
            items.insert();
            items.fieldByName("ZID").setAsInteger(0);
            items.fieldByName("RHeigth").setAsInteger(1);
            items.fieldByName("RPrice").setAsFloat(2.0);
        } else if (write == Write::Edit) {
            items.edit();
        }
        if (write != Write::Delete)
            items.fieldByName("RWidth").setAsInteger(700);
    };
    // Called twice, first under the refusal and then after it, so it must contain nothing but the
    // storing step.
    const auto finish = [&] {
        if (write == Write::Delete)
            items.remove();
        else
            items.post();
    };
    // Starting from one row of width 500: an insert leaves 500 and 700, an edit turns 500 into
    // 700, a delete leaves no rows.
    const QList<QVariantList> expected = write == Write::Insert ? QList<QVariantList>{{500}, {700}}
                                         : write == Write::Edit ? QList<QVariantList>{{700}}
                                                                : QList<QVariantList>{};

    // The typing comes before the refusal, so that only the storing step meets it.
    begin();
    {
        Refusal refusal(s, data, Cause::Refused);
        QVERIFY(refusal.ready());
        const QString error = errorOf(finish);
        QVERIFY2(error.startsWith(message), qPrintable(error));
        refusal.lift();
        // Read after the lift, so a write that was merely held back and landed late would show up
        // too.
        QCOMPARE(widths(s), QList<QVariantList>{{500}});
        // What was typed is still there, to be stored again.
        if (write != Write::Delete) {
            QCOMPARE(items.state(),
                     write == Write::Insert ? DatasetState::Insert : DatasetState::Edit);
            QCOMPARE(items.fieldByName("RWidth").asInteger(), 700);
        }
    }
    // begin() is not repeated: the 700 now stored is the value typed before the refusal.
    QCOMPARE(errorOf(finish), QString());
    QCOMPARE(widths(s), expected);
}

// Each known cause of a refused write is said in Russian, the driver's text kept below it.
void TstRefusedWrites::refusalNamesItsCause_data()
{
    // The reasons are full texts, compared word for word between the fixed opening and the
    // driver's part.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Cause>("cause");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder, file held by another program")
        << Kind::Folder << Cause::Locked
        << "файл таблицы занят другой программой (вторая копия программы на той же папке, "
           "резервное копирование "
           "или просмотр таблиц) и не освободился вовремя; повторите немного позже";
    QTest::newRow("folder, read-only") << Kind::Folder << Cause::ReadOnly
                                       << "файл таблицы открыт только для чтения: нет права записи "
                                          "в файл или в его папку, или диск только для "
                                          "чтения";
    QTest::newRow("folder, disk full")
        << Kind::Folder << Cause::Full
        << "на диске не осталось места; освободите место и повторите";
    QTest::newRow("server, table held by another seat")
        << Kind::Server << Cause::Locked
        << "таблица на сервере занята другим рабочим местом и не освободилась вовремя; повторите "
           "немного позже";
    QTest::newRow("server, read-only") << Kind::Server << Cause::ReadOnly
                                       << "сервер сейчас принимает только чтение (резервный сервер "
                                          "или база только для чтения); сообщите "
                                          "администратору сервера";
    QTest::newRow("server, disk full")
        << Kind::Server << Cause::Full
        << "на диске сервера не осталось места; сообщите администратору сервера";
}

void TstRefusedWrites::refusalNamesItsCause()
{
    QFETCH(Kind, kind);
    QFETCH(Cause, cause);
    QFETCH(QString, reason);
    if (kind == Kind::Server && !m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    TData data;
    s.attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    Table &items = data.Davirid;
    Refusal refusal(s, data, cause);
    QVERIFY(refusal.ready());
    // Rows until one is turned away (on a full disk, the first that needs a new page).
    QString error;
    // Locked and read-only stores turn away the first row. On the capped folder file each row adds
    // 250 characters of attributes, up to 25,000 in 100 rows, until one needs a page beyond the
    // cap.
    for (int i = 0; i < 100 && error.isEmpty(); ++i) {
        items.insert();
        items.fieldByName("ZID").setAsInteger(0);
        items.fieldByName("RWidth").setAsInteger(700);
        items.fieldByName("RHeigth").setAsInteger(1);
        items.fieldByName("RPrice").setAsFloat(2.0);
        items.fieldByName("RAtributs").setAsString(QString(250, QLatin1Char('a')));
        error = errorOf([&] { items.post(); });
    }
    const QString expected = QStringLiteral("Davirid: Запись не сохранена в таблице Davirid: ")
                             + reason + QStringLiteral("\nТекст ошибки: ");
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    // The error must go on after its "Текст ошибки: " label; matching the start alone would accept
    // an empty driver text.
    QVERIFY2(error.size() > expected.size(), "the driver's text is kept");
}

// Storing an order (its items and its row in one transaction) that the store turns away says
// why, stores neither, and succeeds once the cause is gone.
void TstRefusedWrites::refusedOrderIsReported_data()
{
    // Only the opening words of each reason are given, because the tests that use these rows
    // compare with startsWith().
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << Kind::Folder << "файл таблицы занят другой программой";
    QTest::newRow("server") << Kind::Server << "таблица на сервере занята другим рабочим местом";
}

void TstRefusedWrites::refusedOrderIsReported()
{
    QFETCH(Kind, kind);
    QFETCH(QString, reason);
    if (kind == Kind::Server && !m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    TData data;
    s.attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    // Items of an order not yet stored carry the session's mark in ZID instead of an order number,
    // so the row inserted next counts as part of the order being collected.
    const qint32 mark = data.Db.connection().sessionOrderMark();
    s.insert(QStringLiteral("Davirid"),
             {{"ZID", mark}, {"RWidth", 500}, {"RHeigth", 1}, {"RPrice", 1.0}});
    OrderRegister reg(data.Db);
    OrderHeader order;
    order.number = 7;
    order.name = QStringLiteral("Иванов");
    {
        // The closing brace of this block destroys the refusal and so lifts it before the tables
        // are read.
        Refusal refusal(s, data, Cause::Locked);
        QVERIFY(refusal.ready());
        const QString error = errorOf([&] { reg.storeOrder(order); });
        QVERIFY2(error.startsWith(QStringLiteral("Заказ не сохранён: ") + reason),
                 qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("\nТекст ошибки: ")), qPrintable(error));
    }
    QCOMPARE(s.rows(QStringLiteral("Zakaz"), {QStringLiteral("ZNumber")}), QList<QVariantList>{});
    // The item still has the mark, not 7: its renumbering was undone together with the order row.
    QCOMPARE(s.rows(QStringLiteral("Davirid"), {QStringLiteral("ZID")}),
             QList<QVariantList>{{mark}});
    // The same call now goes through, and the item's ZID changes from the mark to the order number
    // 7.
    QCOMPARE(errorOf([&] { reg.storeOrder(order); }), QString());
    QCOMPARE(s.rows(QStringLiteral("Davirid"), {QStringLiteral("ZID")}), QList<QVariantList>{{7}});
}

// A statement of the data module (a new price of an item) that the store turns away names the
// table it changes and why, and changes nothing.
void TstRefusedWrites::refusedStatementIsReported()
{
    QFETCH(Kind, kind);
    QFETCH(QString, reason);
    if (kind == Kind::Server && !m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    // The returned ID is what the price statement uses below to find this row.
    const qint64 id = s.insert(QStringLiteral("Davirid"),
                               {{"ZID", 0}, {"RWidth", 500}, {"RHeigth", 1}, {"RPrice", 1.0}});
    TData data;
    s.attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    // The parameters are set before the table is locked, leaving execSQL() as the only step under
    // the refusal.
    data.QChenge.paramByName("Price").setAsFloat(9.0);
    data.QChenge.paramByName("ID").setAsInteger(int(id));
    Refusal refusal(s, data, Cause::Locked);
    QVERIFY(refusal.ready());
    const QString error = errorOf([&] { data.QChenge.execSQL(); });
    QVERIFY2(error.startsWith(QStringLiteral("QChenge: Изменение не записано в таблицу Davirid: ")
                              + reason),
             qPrintable(error));
    refusal.lift();
    // The price is still the inserted 1.0, not the 9.0 given to the statement.
    QCOMPARE(s.rows(QStringLiteral("Davirid"), {QStringLiteral("RPrice")}),
             QList<QVariantList>{{1.0}});
}

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstRefusedWrites)
#include "tst_refusedwrites.moc"
