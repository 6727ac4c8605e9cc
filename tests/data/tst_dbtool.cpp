#include "data/TData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int code = -1;
    QString err;
};

Run dbtool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(DBTOOL_PATH), args);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

QStringList column(Dataset &ds, const QString &field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out.append(ds.fieldByName(field).asString());
    return out;
}

const QStringList kTableFiles = {"Atribute.db", "Davirid.DB", "Lock.db", "Mexanixm.db", "Profil.DB", "Zakaz.DB"};

} // namespace

class TstDbtool : public QObject
{
    Q_OBJECT
private slots:
    void create_data();
    void create();
    void demoCatalog();
    void wrongArguments();
};

void TstDbtool::create_data()
{
    QTest::addColumn<bool>("exists"); // a BD folder (holding a marker file) is there before
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("replaced"); // the folder now holds fresh tables only
    QTest::newRow("new folder") << false << QStringList() << 0 << true;
    QTest::newRow("existing folder refused") << true << QStringList() << 1 << false;
    QTest::newRow("existing folder forced") << true << QStringList({"--force"}) << 0 << true;
    QTest::newRow("if missing, there") << true << QStringList({"--if-missing"}) << 0 << false;
    QTest::newRow("if missing, absent") << false << QStringList({"--if-missing", "--demo"}) << 0 << true;
}

void TstDbtool::create()
{
    QFETCH(bool, exists);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(bool, replaced);
    QTemporaryDir tmp;
    const QString bd = tmp.path() + "/BD";
    if (exists) {
        QVERIFY(QDir().mkdir(bd));
        QFile marker(bd + "/marker.txt");
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    const Run r = dbtool(QStringList({"create"}) + options + QStringList({bd}));
    QCOMPARE(r.code, code);
    if (code == 1)
        QVERIFY2(r.err.contains(bd) && r.err.contains("--force"), qPrintable(r.err));
    const QStringList files = QDir(bd).entryList(QDir::Files);
    QCOMPARE(files, replaced ? kTableFiles : QStringList({"marker.txt"}));
    // Nothing is left beside it: the folder was built aside and renamed.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"BD"}));
}

void TstDbtool::demoCatalog()
{
    QTemporaryDir tmp;
    QCOMPARE(dbtool({"create", "--demo", tmp.path() + "/BD"}).code, 0);
    TData data;
    data.setExecutableFile(tmp.path() + "/calc");
    data.OpenData();
    const QStringList attrs = column(data.QAtributs, "AName");
    QVERIFY(attrs.contains(QStringLiteral("Уголок декоративный")));
    QVERIFY(attrs.contains(QStringLiteral("Угловый панправляющие")));
    QCOMPARE(column(data.QAtributs, "APercent").count("True"), 1);
    QVERIFY(column(data.QProfil, "PMaxWidth").contains("0"));
    QVERIFY(column(data.QMexanizm, "MMass").contains("0"));
    QVERIFY(column(data.QLock, "LComent").count() >= 3);
    QVERIFY(!column(data.QLock, "LComent").contains(QString()));
    QCOMPARE(data.Davirid.recordCount(), 0);
}

void TstDbtool::wrongArguments()
{
    QCOMPARE(dbtool({}).code, 2);
    QCOMPARE(dbtool({"create"}).code, 2);
    QCOMPARE(dbtool({"create", "--bogus", "x"}).code, 2);
    QCOMPARE(dbtool({"frobnicate"}).code, 2);
}

QTEST_GUILESS_MAIN(TstDbtool)
#include "tst_dbtool.moc"
