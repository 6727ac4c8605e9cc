#include "store/ServerSchema.h"
#include "store/SqlText.h"

#include <QtTest>

// The one reading of an SQL text that the queries' parameters, the tables a statement needs,
// the table a change is reported for and the server's spelling of names all come from.
class TstSqlText : public QObject
{
    Q_OBJECT
private slots:
    void reading_data();
    void reading();
};

void TstSqlText::reading_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("changed");
    QTest::addColumn<QString>("server"); // as the server is given it

    QTest::newRow("parameters") << "UPDATE Davirid SET RPrice=:Price WHERE ID=:ID"
                                << QStringList{"Price", "ID"}
                                << QStringList{"UPDATE", "Davirid", "SET", "RPrice", "WHERE", "ID"}
                                << "Davirid"
                                << "UPDATE \"Davirid\" SET \"RPrice\"=:Price WHERE \"ID\"=:ID";
    QTest::newRow("a colon in a literal is text")
        << "SELECT PName FROM Profil WHERE PName = ':Width'" << QStringList{}
        << QStringList{"SELECT", "PName", "FROM", "Profil", "WHERE", "PName"} << ""
        << "SELECT \"PName\" FROM \"Profil\" WHERE \"PName\" = ':Width'";
    QTest::newRow("a quote written twice stays inside")
        << "SELECT 1 FROM Lock WHERE LName = 'it''s :Lock Davirid' AND LPrice > :Price"
        << QStringList{"Price"}
        << QStringList{"SELECT", "FROM", "Lock", "WHERE", "LName", "AND", "LPrice"} << ""
        << "SELECT 1 FROM \"Lock\" WHERE \"LName\" = 'it''s :Lock Davirid' AND \"LPrice\" > :Price";
    QTest::newRow("quoted names and a name after a dot")
        << "DELETE  FROM \"Davirid\" WHERE Davirid.ZID = :ZID AND \"a\"\"b\" = 1"
        << QStringList{"ZID"}
        << QStringList{"DELETE", "FROM", "Davirid", "WHERE", "Davirid", "ZID", "AND", "a\"b"}
        << "Davirid"
        << "DELETE  FROM \"Davirid\" WHERE \"Davirid\".ZID = :ZID AND \"a\"\"b\" = 1";
    QTest::newRow("a change named in a literal is no change")
        << "SELECT 'UPDATE Zakaz SET' FROM Zakaz" << QStringList{}
        << QStringList{"SELECT", "FROM", "Zakaz"} << ""
        << "SELECT 'UPDATE Zakaz SET' FROM \"Zakaz\"";
    QTest::newRow("insert, names in any case")
        << "insert into zakaz (znumber) values (:N)" << QStringList{"N"}
        << QStringList{"insert", "into", "zakaz", "znumber", "values"} << "zakaz"
        << "insert into \"Zakaz\" (\"ZNumber\") values (:N)";
    QTest::newRow("a quote left open runs to the end")
        << "SELECT PName FROM Profil WHERE PName = 'x :Width Lock" << QStringList{}
        << QStringList{"SELECT", "PName", "FROM", "Profil", "WHERE", "PName"} << ""
        << "SELECT \"PName\" FROM \"Profil\" WHERE \"PName\" = 'x :Width Lock";
}

void TstSqlText::reading()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, parameters);
    QFETCH(QStringList, names);
    QFETCH(QString, changed);
    QFETCH(QString, server);
    QStringList found;
    QString rebuilt;
    for (const SqlText::Part &p : SqlText::parts(sql)) {
        if (p.kind == SqlText::Part::Kind::Parameter)
            found.append(sql.mid(p.start + 1, p.length - 1));
        rebuilt += sql.mid(p.start, p.length);
    }
    QCOMPARE(rebuilt, sql); // every character in one part
    QCOMPARE(found, parameters);
    QCOMPARE(SqlText::names(sql), names);
    QCOMPARE(SqlText::changedTable(sql), changed);
    QCOMPARE(ServerSchema::quotedNames(sql), server);
}

QTEST_GUILESS_MAIN(TstSqlText)
#include "tst_sqltext.moc"
