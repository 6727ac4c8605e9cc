#include "store/SqliteFile.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// A one-file connection: what it leaves behind when its scope ends.
class TstSqliteFile : public QObject
{
    Q_OBJECT
private slots:
    void scopeEndKeepsCommittedDropsTheRest();
    void connectionGoesWithTheScope();
    void openFailureIsReported();
};

namespace {

// Counts through a connection of its own, so it sees only what has reached the file. A failed
// query gives -1, which cannot be mistaken for an empty table.
int rowsOf(const QString &path)
{
    SqliteFile file(path);
    QSqlQuery q(file.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM t")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

void TstSqliteFile::scopeEndKeepsCommittedDropsTheRest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.db"));
    {
        SqliteFile file(path);
        QVERIFY(file.isOpen());
        // Declared after the file, so the query is destroyed first and does not outlive its
        // connection. With no transaction begun, SQLite commits each statement by itself.
        QSqlQuery q(file.db());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (v INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    }
    QCOMPARE(rowsOf(path), 1);
    {
        SqliteFile file(path);
        QVERIFY(file.db().transaction());
        QSqlQuery q(file.db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (2)")));
        // Left without a commit, as when an exception leaves the scope.
    }
    QCOMPARE(rowsOf(path), 1);
    {
        SqliteFile file(path);
        QVERIFY(file.db().transaction());
        {
            // The inner block ends the query before the commit.
            QSqlQuery q(file.db());
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (3)")));
        }
        QVERIFY(file.db().commit());
    }
    QCOMPARE(rowsOf(path), 2);
}

void TstSqliteFile::connectionGoesWithTheScope()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList before = QSqlDatabase::connectionNames();
    QString name;
    {
        SqliteFile a(dir.filePath(QStringLiteral("a.db")));
        // The same path on purpose: two connections to one file must still get different names.
        SqliteFile b(dir.filePath(QStringLiteral("a.db")));
        QVERIFY(a.isOpen() && b.isOpen());
        QVERIFY(a.db().connectionName() != b.db().connectionName());
        name = a.db().connectionName();
        QVERIFY(QSqlDatabase::connectionNames().contains(name));
        a.close();
        QVERIFY(!a.isOpen());
        QVERIFY(!a.db().isValid());
        QVERIFY(!QSqlDatabase::connectionNames().contains(name));
        a.close(); // a second close does nothing
    }
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void TstSqliteFile::openFailureIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList before = QSqlDatabase::connectionNames();
    {
        // SQLite creates a missing file but not a missing folder, so this open fails.
        SqliteFile file(dir.filePath(QStringLiteral("no-such-folder/t.db")));
        QVERIFY(!file.isOpen());
        QVERIFY(file.openError().isValid());
        QVERIFY(!file.openError().text().isEmpty());
    }
    // A failed open must not leave its connection name registered either.
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("no-such-folder"))));
}

QTEST_GUILESS_MAIN(TstSqliteFile)
#include "tst_sqlitefile.moc"
