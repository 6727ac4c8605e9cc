// A write that the store refuses, on both stores: the failure reaches the caller with the
// table named, nothing is stored, and the row being typed stays as it was so that it can be
// stored again once the cause is gone.
//
// The folder's refusal is the one of its commit: another connection holds a read transaction on
// the table file past the wait of the writer. The server's is a deferred trigger that raises.

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"

#include "data/Connection.h"
#include "data/TData.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>
#include <optional>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

enum class Write { Insert, Edit, Delete };

// A reason the store turns every write to the item table away, for the life of the object.
class Refusal
{
public:
    Refusal(StoreFixture &store, TData &data) : m_data(data)
    {
        if (store.kind() == Kind::Folder) {
            // The program's wait for the file, short for the test.
            QSqlQuery(data.Db.sql()).exec(QStringLiteral("PRAGMA busy_timeout = 100"));
            m_reader = QStringLiteral("refusal-reader");
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_reader);
            db.setDatabaseName(data.Db.tableFilePath(QStringLiteral("Davirid")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Davirid")));
            QVERIFY(q.next());
            m_ready = true;
            return;
        }
        QSqlQuery q(data.Db.sql());
        QVERIFY2(q.exec(QStringLiteral("CREATE FUNCTION refuse_write() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                       "BEGIN RAISE EXCEPTION 'refused by the test'; END $$")),
                 qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_write AFTER INSERT OR UPDATE OR DELETE "
                                       "ON \"Davirid\" DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                                       "EXECUTE FUNCTION refuse_write()")),
                 qPrintable(q.lastError().text()));
        m_ready = true;
    }
    ~Refusal() { lift(); }
    bool ready() const { return m_ready; }

    void lift()
    {
        if (!m_ready)
            return;
        m_ready = false;
        if (!m_reader.isEmpty()) {
            {
                QSqlDatabase db = QSqlDatabase::database(m_reader, false);
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
            QSqlDatabase::removeDatabase(m_reader);
            m_reader.clear();
            return;
        }
        QSqlQuery q(m_data.Db.sql());
        q.exec(QStringLiteral("DROP TRIGGER refuse_write ON \"Davirid\""));
        q.exec(QStringLiteral("DROP FUNCTION refuse_write()"));
    }

private:
    TData &m_data;
    QString m_reader;
    bool m_ready = false;
};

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

private:
    std::unique_ptr<PgServer> m_server;
};

void TstRefusedWrites::initTestCase()
{
    m_server = std::make_unique<PgServer>();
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
    for (const auto &[kind, store] : {std::pair{Kind::Folder, "folder"}, std::pair{Kind::Server, "server"}}) {
        QTest::addRow("%s, new row", store) << kind << Write::Insert << stored;
        QTest::addRow("%s, edited row", store) << kind << Write::Edit << stored;
        QTest::addRow("%s, deleted row", store) << kind << Write::Delete << deleted;
    }
}

void TstRefusedWrites::refusedWriteIsReported()
{
    QFETCH(Kind, kind);
    QFETCH(Write, write);
    QFETCH(QString, message);
    if (kind == Kind::Server && !m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    s.insert(QStringLiteral("Davirid"), {{"ZID", 0}, {"RWidth", 500}, {"RHeigth", 1}, {"RPrice", 1.0}});
    TData data;
    s.attach(data);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    Table &items = data.Davirid;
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
    const auto finish = [&] {
        if (write == Write::Delete)
            items.remove();
        else
            items.post();
    };
    const QList<QVariantList> expected = write == Write::Insert ? QList<QVariantList>{{500}, {700}}
                                         : write == Write::Edit ? QList<QVariantList>{{700}}
                                                                : QList<QVariantList>{};

    begin();
    {
        Refusal refusal(s, data);
        QVERIFY(refusal.ready());
        const QString error = errorOf(finish);
        QVERIFY2(error.startsWith(message), qPrintable(error));
        refusal.lift();
        QCOMPARE(widths(s), QList<QVariantList>{{500}});
        // What was typed is still there, to be stored again.
        if (write != Write::Delete) {
            QCOMPARE(items.state(), write == Write::Insert ? DatasetState::Insert : DatasetState::Edit);
            QCOMPARE(items.fieldByName("RWidth").asInteger(), 700);
        }
    }
    QCOMPARE(errorOf(finish), QString());
    QCOMPARE(widths(s), expected);
}

QTEST_GUILESS_MAIN(TstRefusedWrites)
#include "tst_refusedwrites.moc"
