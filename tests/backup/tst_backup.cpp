#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "data/TData.h"
#include "store/FolderSwap.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int code = -1;
    QString out, err;
};

Run dbtool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(DBTOOL_PATH), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The six tables and those added since (the profiles' geometry and box sizes, the colours in
// the geometry's file, the orders' history).
const QStringList kTableFiles = {"Atribute.db",
                                 "Davirid.DB",
                                 "Lock.db",
                                 "Mexanixm.db",
                                 "Profil.DB",
                                 "ProfilBox.db",
                                 "ProfilGeom.db",
                                 "Zakaz.DB",
                                 "ZakazHistory.db"};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Rows worth a few pages, so that a damaged page lands inside the table.
void fill(BdFixture &fx)
{
    fx.addProfil("Профиль", 10, 8, 2000, 2.0, 3.5);
    QList<QVariantList> items;
    for (int i = 0; i < 400; ++i)
        items.append(
            {i % 5, 1000 + i, 2000, 123.5, QStringLiteral("Профиль с длинным названием %1").arg(i)});
    fx.insertRows("Davirid", {"ZID", "RWidth", "RHeigth", "RPrice", "RProfil"}, items);
    fx.insert("Zakaz", {{"ZNumber", 1.0}, {"ZName", "Иванов"}});
    fx.insert("ProfilGeom", {{"GProfil", "Профиль"}, {"GSlat", 39}, {"GRollIn", 250}});
    fx.insert("ProfilBox", {{"BProfil", "Профиль"}, {"BHeight", 1700}, {"BBox", 165}});
    fx.insert("ZakazHistory",
              {{"HZakaz", 1}, {"HKind", 1}, {"HWhen", "2026-03-01T10:15:00"}, {"HAmount", 300.5}});
    fx.insert("Color", {{"CName", "белый"}, {"CPercent", 0.0}});
}

} // namespace

class TstBackup : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
    void storeDuringBackup_data();
    void storeDuringBackup();
    void restoreRefuses_data();
    void restoreRefuses();
    void backupRefuses_data();
    void backupRefuses();
    void backupsSideBySide();
    void wrongArguments();
    void keepRemovesTheOldest_data();
    void keepRemovesTheOldest();
    void withoutDestinationGoesWhereTheLastWent();
    void swapFolderIn_data();
    void swapFolderIn();
};

void TstBackup::roundTrip()
{
    BdFixture fx;
    fill(fx);
    QTemporaryDir dest;
    // The calculator is running: connected, its item list open.
    QList<QVariantList> items;
    {
        TData data;
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        const Run r = dbtool({"backup", "--from", fx.bdFolder(), dest.path()});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        items = fx.rows("Davirid", {"ID", "ZID", "RWidth", "RProfil"});
    }
    const QStringList made = entries(dest.path());
    QCOMPARE(made.size(), 1);
    QVERIFY2(QRegularExpression("^BD-\\d{4}-\\d\\d-\\d\\d-\\d{6}$").match(made.at(0)).hasMatch(),
             qPrintable(made.at(0)));
    const QString backup = dest.path() + "/" + made.at(0);
    QCOMPARE(entries(backup), kTableFiles);

    // Work goes on after the backup, then the backup is put back.
    fx.insert("Zakaz", {{"ZNumber", 2.0}, {"ZName", "Петров"}});
    fx.exec("Davirid", "DELETE FROM Davirid WHERE ZID = 3");
    fx.exec("ProfilGeom", "UPDATE ProfilGeom SET GSlat = 45");
    fx.exec("ProfilBox", "DELETE FROM ProfilBox");
    fx.exec("ZakazHistory", "UPDATE ZakazHistory SET HCancelled = 1");
    fx.exec("Color", "UPDATE Color SET CPercent = 7");
    const Run r = dbtool({"restore", backup, fx.bdFolder()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(fx.rows("ProfilGeom", {"GProfil", "GSlat", "GRollIn"}),
             QList<QVariantList>({{"Профиль", 39, 250}}));
    QCOMPARE(fx.rows("ProfilBox", {"BHeight", "BBox"}), QList<QVariantList>({{1700, 165}}));
    QCOMPARE(fx.rows("ZakazHistory", {"HZakaz", "HAmount", "HCancelled"}),
             QList<QVariantList>({{1, 300.5, QVariant()}}));
    QCOMPARE(fx.rows("Color", {"CName", "CPercent"}), QList<QVariantList>({{"белый", 0.0}}));
    QCOMPARE(fx.rows("Davirid", {"ID", "ZID", "RWidth", "RProfil"}), items);
    QCOMPARE(fx.rows("Zakaz", {"ZNumber", "ZName"}), QList<QVariantList>({{1.0, "Иванов"}}));
    QVERIFY(fx.indexes("Davirid").contains("_tamzid"));
    QVERIFY(fx.indexes("Zakaz").contains("ZakazNumber"));

    // The folder that was in place is kept beside it, whole.
    const QStringList beside = entries(fx.root());
    const QStringList kept = beside.filter(
        QRegularExpression("^BD\\.before-restore-\\d{4}-\\d\\d-\\d\\d-\\d{6}$"));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(beside.size(), 3); // BD, the kept folder, the calculator
    QCOMPARE(entries(fx.root() + "/" + kept.at(0)), kTableFiles);
    // The restored folder opens as the calculator opens it.
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(data.Davirid.recordCount(), items.size());
}

// Items stored while the backup copies a large item table are stored, the program's writer
// waiting for a busy file as it always does (for one step of the copy, however long the machine
// takes for it). The copy is the table as it was at one moment, before an item or after it; a
// table written without pause for the whole copy is given up (the writes get in between the
// copy's steps: a copy that held the file throughout would succeed), the backup failing and
// leaving nothing, the writes all stored.
void TstBackup::storeDuringBackup_data()
{
    QTest::addColumn<bool>("withoutPause"); // items stored until the backup ends, else one
    QTest::newRow("one item") << false;
    QTest::newRow("items without pause") << true;
}

void TstBackup::storeDuringBackup()
{
    QFETCH(bool, withoutPause);
    const int rows = 80000;
    BdFixture fx;
    fx.exec("Davirid",
            QStringLiteral(
                "INSERT INTO Davirid (ZID, RWidth, RHeigth, RPrice, RProfil, RAtributs) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "SELECT i % 500 + 1, 1000, 1000, 1.0, hex(randomblob(120)), "
                "hex(randomblob(120)) FROM n")
                .arg(rows));
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QTemporaryDir dest;
    QProcess backup;
    backup.start(QStringLiteral(DBTOOL_PATH), {"backup", "--from", fx.bdFolder(), dest.path()});
    QVERIFY(backup.waitForStarted());
    // The copy of the item table has begun when its file is there in the folder being built.
    QElapsedTimer waited;
    waited.start();
    const auto copying = [&] {
        for (const QString &part : entries(dest.path()))
            if (QFileInfo::exists(dest.path() + "/" + part + "/Davirid.DB"))
                return true;
        return false;
    };
    // (The process's state is read afresh: no event loop runs here to tell of its end.)
    const auto running = [&backup] {
        return !backup.waitForFinished(0) && backup.state() != QProcess::NotRunning;
    };
    while (!copying() && running() && waited.elapsed() < 30000)
        QTest::qSleep(1);
    QVERIFY2(copying(), "the backup ended before it copied the item table");

    Table &items = data.Davirid;
    int stored = 0;
    bool stillCopying = false;
    do {
        items.insert();
        items.fieldByName("ZID").setAsInteger(0);
        items.fieldByName("RWidth").setAsInteger(1500);
        items.fieldByName("RHeigth").setAsInteger(1200);
        items.fieldByName("RPrice").setAsFloat(70.0);
        const QString error = errorOf([&] { items.post(); });
        QCOMPARE(error, QString());
        ++stored;
        stillCopying = stillCopying || running();
    } while (withoutPause && running() && waited.elapsed() < 60000);
    backup.waitForFinished(60000);
    QCOMPARE(backup.state(), QProcess::NotRunning);
    QVERIFY(stillCopying);
    QCOMPARE(fx.count("Davirid"), rows + stored);
    const QStringList made = entries(dest.path());
    if (withoutPause) {
        QCOMPARE(backup.exitCode(), 1);
        const QString err = QString::fromUtf8(backup.readAllStandardError());
        QVERIFY2(err.contains(fx.tableFile("Davirid")), qPrintable(err));
        QCOMPARE(made, QStringList());
        return;
    }
    QCOMPARE(backup.exitCode(), 0);
    QCOMPARE(made.size(), 1);
    const QString copy = dest.path() + "/" + made.at(0) + "/Davirid.DB";
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
    db.setDatabaseName(copy);
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT COUNT(*) FROM Davirid") && q.next());
        const int copied = q.value(0).toInt();
        QVERIFY2(copied == rows || copied == rows + 1, qPrintable(QString::number(copied)));
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("copy");
}

void TstBackup::restoreRefuses_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("file"); // named by the message
    QTest::newRow("damaged page") << "page"
                                  << "Davirid.DB";
    QTest::newRow("truncated file") << "truncate"
                                    << "Davirid.DB";
    QTest::newRow("missing table file") << "remove"
                                        << "Lock.db";
    QTest::newRow("table lacking a field") << "column"
                                           << "Zakaz.DB";
    QTest::newRow("not a table file") << "text"
                                      << "Profil.DB";
    QTest::newRow("index out of step with its table") << "index"
                                                      << "Zakaz.DB";
    QTest::newRow("item table without its order index") << "drop index"
                                                        << "Davirid.DB";
    QTest::newRow("FIFO in place of a table file") << "fifo"
                                                   << "Davirid.DB";
    QTest::newRow("folder in place of a table file") << "folder"
                                                     << "Lock.db";
}

void TstBackup::restoreRefuses()
{
    QFETCH(QString, damage);
    QFETCH(QString, file);
    BdFixture source;
    fill(source);
    QTemporaryDir dest;
    QCOMPARE(dbtool({"backup", "--from", source.bdFolder(), dest.path()}).code, 0);
    const QString backup = dest.path() + "/" + entries(dest.path()).at(0);
    const QString path = backup + "/" + file;
    if (damage == "page" || damage == "truncate") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 4 * 4096);
        if (damage == "page") {
            // The header of the second page (its type and cell count) overwritten.
            f.seek(4096);
            f.write(QByteArray(64, '\xA5'));
        } else {
            QVERIFY(f.resize(f.size() / 2));
        }
    } else if (damage == "remove") {
        QVERIFY(QFile::remove(path));
    } else if (damage == "drop index") {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-backup-drop");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("DROP INDEX \"_tamzid\""));
            db.close();
        }
        QSqlDatabase::removeDatabase("tst-backup-drop");
    } else if (damage == "fifo" || damage == "folder") {
        QVERIFY(QFile::remove(path));
        if (damage == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else
            QVERIFY(QDir().mkdir(path));
    } else if (damage == "column") {
        QVERIFY(QFile::remove(path));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-backup-column");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(
                QSqlQuery(db).exec("CREATE TABLE Zakaz (ZID INTEGER PRIMARY KEY, ZNumber REAL)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("tst-backup-column");
    } else if (damage == "index") {
        // The order index said to be over another field than its entries are: every page
        // and the table read well, only the entries no longer match the rows.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-backup-index");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA writable_schema = ON"));
            QVERIFY(q.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX \"ZakazNumber\" ON "
                           "\"Zakaz\" (\"ZName\")' "
                           "WHERE type = 'index' AND name = 'ZakazNumber'"));
            QCOMPARE(q.numRowsAffected(), 1);
            db.close();
        }
        QSqlDatabase::removeDatabase("tst-backup-index");
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not a table\n");
    }

    BdFixture target;
    target.insert("Zakaz", {{"ZNumber", 7.0}, {"ZName", "Текущий"}});
    const QStringList before = entries(target.root());
    const Run r = dbtool({"restore", backup, target.bdFolder()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(file), qPrintable(r.err));
    // Nothing changed: the folder in place, its rows, nothing left beside it.
    QCOMPARE(entries(target.root()), before);
    QCOMPARE(target.rows("Zakaz", {"ZNumber", "ZName"}), QList<QVariantList>({{7.0, "Текущий"}}));
}

void TstBackup::backupRefuses_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::newRow("table lacking a field") << "column"
                                           << "В таблице Zakaz файла";
    QTest::newRow("file holding no table") << "empty"
                                           << "нет таблицы Zakaz";
}

// A source whose table file is not what the program needs gives no backup, and nothing of the
// copy begun is left in the destination.
void TstBackup::backupRefuses()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    BdFixture source;
    fill(source);
    const QString path = source.bdFolder() + "/Zakaz.DB";
    QVERIFY(QFile::remove(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-backup-source");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(
            damage == "column" ? "CREATE TABLE Zakaz (ZID INTEGER PRIMARY KEY, ZNumber REAL)"
                               : "PRAGMA user_version = 1"));
        db.close();
    }
    QSqlDatabase::removeDatabase("tst-backup-source");
    const QStringList sourceBefore = entries(source.bdFolder());
    QTemporaryDir dest;
    const Run r = dbtool({"backup", "--from", source.bdFolder(), dest.path()});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(entries(dest.path()), QStringList());
    QCOMPARE(entries(source.bdFolder()), sourceBefore);
}

// Backups killed outright left their hidden folders: the next backup removes them, but not one
// still being built (locked). A backup in a second that already has one gets a name of its own.
void TstBackup::backupsSideBySide()
{
    BdFixture fx;
    fill(fx);
    QTemporaryDir dest;
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    for (int s = 0; s < 3; ++s) {
        earlier.append("BD-" + now.addSecs(s).toString("yyyy-MM-dd-HHmmss"));
        QVERIFY(QDir(dest.path()).mkdir(earlier.last()));
    }
    for (const char *left : {".BD-2026-01-02-030405.part", ".BD-2026-01-02-030406.part-x1Y2z3"}) {
        QVERIFY(QDir(dest.path()).mkpath(QString(left) + "/Profil.DB"));
    }
    const QString running = dest.filePath(".BD-2026-01-02-030407.part-Running");
    QVERIFY(QDir().mkdir(running));
    const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    QVERIFY(QDir(dest.path()).mkdir(".BD-notes"));

    const Run r = dbtool({"backup", "--from", fx.bdFolder(), dest.path()});
    ::close(lock);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString made = QFileInfo(r.out.trimmed()).fileName();
    QVERIFY2(earlier.contains(made.chopped(2)) && made.endsWith("-2"), qPrintable(made));
    QCOMPARE(entries(dest.filePath(made)), kTableFiles);
    QStringList expected = QStringList{".BD-2026-01-02-030407.part-Running", ".BD-notes", made}
                           + earlier;
    QStringList found = entries(dest.path());
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

void TstBackup::wrongArguments()
{
    QCOMPARE(dbtool({"backup", "--from"}).code, 2);
    QCOMPARE(dbtool({"backup", "--keep", "0", "/tmp"}).code, 2);
    QCOMPARE(dbtool({"backup", "--keep", "много", "/tmp"}).code, 2);
    QCOMPARE(dbtool({"restore", "only-one"}).code, 2);
    QTemporaryDir dest;
    const Run r = dbtool({"backup", "--from", dest.path() + "/none", dest.path() + "/out"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(dest.path() + "/none"), qPrintable(r.err));
}

// `--keep N` leaves the newest N dated backups (several in one second are told apart by their
// number) and never touches what is not a backup.
void TstBackup::keepRemovesTheOldest_data()
{
    QTest::addColumn<QStringList>("before"); // folders in the destination; "/x": holds a subfolder
    QTest::addColumn<int>("keep");           // counting the backup made now, the newest
    QTest::addColumn<QStringList>("left");   // of `before`, in name order

    QTest::newRow("fewer than kept")
        << QStringList{"BD-2026-12-01-100000"} << 3 << QStringList{"BD-2026-12-01-100000"};
    QTest::newRow("oldest go first")
        << QStringList{"BD-2026-12-02-090000", "BD-2026-11-30-235959", "BD-2026-12-01-100000"} << 2
        << QStringList{"BD-2026-12-02-090000"};
    QTest::newRow("same second, told apart by number")
        << QStringList{"BD-2026-12-01-100000-2", "BD-2026-12-01-100000", "BD-2026-12-01-100000-10"}
        << 3 << QStringList{"BD-2026-12-01-100000-10", "BD-2026-12-01-100000-2"};
    QTest::newRow("what is not a backup stays")
        << QStringList{"BD-2020-01-01-000000/x", "BD-old", "notes", "BD-2021-01-01-000000"} << 1
        << QStringList{"BD-2020-01-01-000000", "BD-old", "notes"};
}

void TstBackup::keepRemovesTheOldest()
{
    QFETCH(QStringList, before);
    QFETCH(int, keep);
    QFETCH(QStringList, left);
    BdFixture fx;
    QTemporaryDir dest;
    QStringList names;
    for (const QString &entry : before) {
        const QString name = entry.section('/', 0, 0);
        names << name;
        QVERIFY(QDir(dest.path()).mkpath(entry));
        for (const QString &f : kTableFiles)
            QVERIFY(QFile(fx.bdFolder() + "/" + f).copy(dest.path() + "/" + name + "/" + f));
    }
    const Run r = dbtool(
        {"backup", "--keep", QString::number(keep), "--from", fx.bdFolder(), dest.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QStringList after = entries(dest.path());
    QStringList made = after;
    for (const QString &n : names)
        made.removeAll(n);
    QCOMPARE(made.size(), 1); // the backup made now stays
    after.removeAll(made.at(0));
    QCOMPARE(after, left);
}

// Without a destination the backup goes to the folder of the last one; with none recorded it
// says how to give one, and makes nothing.
void TstBackup::withoutDestinationGoesWhereTheLastWent()
{
    BdFixture fx;
    QTemporaryDir config;
    QTemporaryDir dest;
    auto run = [&](const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DBTOOL_PATH), args);
        p.waitForFinished(60000);
        return Run{p.exitCode(),
                   QString::fromUtf8(p.readAllStandardOutput()),
                   QString::fromUtf8(p.readAllStandardError())};
    };
    const Run none = run({"backup", "--from", fx.bdFolder()});
    QCOMPARE(none.code, 1);
    QVERIFY2(none.err.contains("Папка для резервных копий не задана"), qPrintable(none.err));
    QCOMPARE(entries(dest.path()), QStringList());

    QVERIFY2(run({"backup", "--from", fx.bdFolder(), dest.path()}).code == 0, "first backup");
    QTest::qWait(1100); // the next second: this case is about where the copy goes, not its name
    const Run again = run({"backup", "--from", fx.bdFolder()});
    QVERIFY2(again.code == 0, qPrintable(again.err));
    QVERIFY2(again.out.startsWith(dest.path() + "/BD-"), qPrintable(again.out));
    QCOMPARE(entries(dest.path()).size(), 2);
}

// One file per folder names which folder is where after the swap.
void TstBackup::swapFolderIn_data()
{
    QTest::addColumn<bool>("builtExists");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("swaps");
    QTest::newRow("no folder in place yet") << true << false << true;
    QTest::newRow("old folder exchanged") << true << true << true;
    QTest::newRow("nothing built, old folder kept") << false << true << false;
}

void TstBackup::swapFolderIn()
{
    QFETCH(bool, builtExists);
    QFETCH(bool, targetExists);
    QFETCH(bool, swaps);
    QTemporaryDir dir;
    const QString built = dir.filePath(".BD.building"), target = dir.filePath("BD");
    // A failing QVERIFY leaves only the lambda: the test is marked as failed, but the lines after
    // the call still run.
    auto make = [](const QString &folder, const QString &mark) {
        QVERIFY(QDir().mkpath(folder));
        QFile f(QDir(folder).filePath(mark));
        QVERIFY(f.open(QIODevice::WriteOnly));
    };
    if (builtExists)
        make(built, "new");
    if (targetExists)
        make(target, "old");

    FolderSwapResult swapped;
    QString why;
    // The leading :: is needed, as the plain name would find this test slot and not the function
    // under test.
    QCOMPARE(::swapFolderIn(built, target, &swapped, &why), swaps);
    if (!swaps) {
        QVERIFY(!why.isEmpty());
        QCOMPARE(entries(target), QStringList{"old"});
        return;
    }
    QVERIFY(swapped.inOneStep);
    QCOMPARE(entries(target), QStringList{"new"});
    if (targetExists) {
        QVERIFY(!swapped.oldFolder.isEmpty());
        QCOMPARE(entries(swapped.oldFolder), QStringList{"old"});
    } else {
        // With nothing to exchange, no old folder is reported and the building name is free again.
        QVERIFY(swapped.oldFolder.isEmpty());
        QVERIFY(!QFileInfo::exists(built));
    }
}

// Runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TstBackup)
#include "tst_backup.moc"
