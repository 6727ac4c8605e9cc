#include "common/BdFixture.h"
#include "common/ErrorOf.h"

#include "data/Database.h"
#include "data/SqliteFolderConnection.h"
#include "data/TData.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The database and the connection it keeps its tables on.
class TstConnection : public QObject
{
    Q_OBJECT
private slots:
    void replacedConnectionServesTheSameTables();
    void folderTableNames();
};

namespace {

QStringList names(Dataset &ds)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out.append(ds.fieldByName(QStringLiteral("PName")).asString());
    return out;
}

} // namespace

// A connection set while the database is open closes its datasets first and takes over every
// table the database serves: the next open reads them through the new one.
void TstConnection::replacedConnectionServesTheSameTables()
{
    BdFixture fx;
    fx.addProfil(QStringLiteral("первый"), 10, 8, 2000, 2.0, 4);
    fx.addLock(QStringLiteral("замок"), 5);
    TData data;
    data.setExecutableFile(fx.exeFile());
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QCOMPARE(names(data.Profil), QStringList({QStringLiteral("первый")}));
    const QString before = data.Db.sql().connectionName();

    QSignalSpy changed(&data.Db, &Database::connectedChanged);
    data.Db.setConnection(std::make_unique<SqliteFolderConnection>(QStringLiteral("Davirid")));
    QVERIFY(!data.Db.isConnected());
    QVERIFY(!data.Profil.isActive());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QSqlDatabase::connectionNames().contains(before));

    fx.addProfil(QStringLiteral("второй"), 10, 8, 2000, 2.0, 4);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QVERIFY(data.Db.sql().connectionName() != before);
    QCOMPARE(names(data.Profil), QStringList({QStringLiteral("первый"), QStringLiteral("второй")}));
    QCOMPARE(data.Db.tableFilePath(QStringLiteral("Lock")), fx.tableFile(QStringLiteral("Lock")));
    QCOMPARE(data.QLock.recordCount(), 1);
}

// How the folder connection names a table and a row in SQL, and where it finds the table.
void TstConnection::folderTableNames()
{
    BdFixture fx;
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.Db.open();
    const Connection &c = data.Db.connection();
    QCOMPARE(c.tableRef(QStringLiteral("Profil")), QStringLiteral("\"Profil\".\"Profil\""));
    QCOMPARE(c.rowKey(QStringLiteral("Profil")), QStringLiteral("rowid"));
    QCOMPARE(c.tableLocation(QStringLiteral("profil")), fx.tableFile(QStringLiteral("Profil")));
    QCOMPARE(c.indexColumns(QStringLiteral("Davirid"), QStringLiteral("_TAMZID")), QStringList({QStringLiteral("ZID")}));
    QCOMPARE(errorOf([&] { c.indexColumns(QStringLiteral("Lock"), QStringLiteral("_tamzid")); }),
             QStringLiteral("Index '_tamzid' not found in the table file \"%1\"").arg(fx.tableFile(QStringLiteral("Lock"))));
    data.Db.close();
    QCOMPARE(c.tableLocation(QStringLiteral("Profil")), QString());
}

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
