// Writes killed at random moments: a child process stores order items, catalog rows and orders
// through the data layer in a loop, saying on its output after each write returned; it is
// killed with SIGKILL at random moments. After every kill each table file passes SQLite's
// integrity check and every write reported done is stored whole.
//
// Order writes killed at each of their file operations: a child stores, takes back, pays,
// copies and deletes orders through the order register, with SQLite's files reached through a
// VFS of its own that kills the process (SIGKILL) right after the n-th write, sync, truncation
// or deletion of a file. After every kill each order is whole (as many items as it was stored
// with), no item lies under a number without an order, and every write reported done holds.

#include "common/BdFixture.h"

#include "data/TData.h"
#include "orders/OrderRegister.h"
#include "store/Schema.h"
#include "store/SqliteFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>

#include <sqlite3.h>

namespace {

// A VFS over the default one whose files count their syncs and truncations, and whose deletions
// count too, while `armed`; the `killAt`-th of them (0: none) is followed by SIGKILL. Those are
// the steps of a commit; a kill between two page writes is one before the sync that follows.
namespace killvfs {

sqlite3_vfs *real = nullptr;
sqlite3_vfs vfs;
sqlite3_io_methods methods;
bool armed = false;
int killAt = 0;
int seen = 0;

struct File
{
    sqlite3_file base;
    sqlite3_file *real; // the default VFS's file, stored right after this one
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

int counted(int rc)
{
    if (armed && rc == SQLITE_OK && ++seen == killAt)
        ::raise(SIGKILL);
    return rc;
}

int xClose(sqlite3_file *f)
{
    return realOf(f)->pMethods->xClose(realOf(f));
}
int xRead(sqlite3_file *f, void *b, int n, sqlite3_int64 at)
{
    return realOf(f)->pMethods->xRead(realOf(f), b, n, at);
}
int xWrite(sqlite3_file *f, const void *b, int n, sqlite3_int64 at)
{
    return realOf(f)->pMethods->xWrite(realOf(f), b, n, at);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return counted(realOf(f)->pMethods->xTruncate(realOf(f), size));
}
int xSync(sqlite3_file *f, int flags)
{
    return counted(realOf(f)->pMethods->xSync(realOf(f), flags));
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int xLock(sqlite3_file *f, int l)
{
    return realOf(f)->pMethods->xLock(realOf(f), l);
}
int xUnlock(sqlite3_file *f, int l)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), l);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<File *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    file->base.pMethods = file->real->pMethods ? &methods : nullptr;
    return rc;
}
int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    return counted(real->xDelete(real, name, syncDir));
}
int xAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return real->xAccess(real, name, flags, out);
}
int xFullPathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    return real->xFullPathname(real, name, n, out);
}
int xRandomness(sqlite3_vfs *, int n, char *out)
{
    return real->xRandomness(real, n, out);
}
int xSleep(sqlite3_vfs *, int us)
{
    return real->xSleep(real, us);
}
int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t)
{
    return real->xCurrentTimeInt64(real, t);
}
int xGetLastError(sqlite3_vfs *, int n, char *out)
{
    return real->xGetLastError ? real->xGetLastError(real, n, out) : 0;
}

// Made the default VFS, before any database is opened.
void install()
{
    real = sqlite3_vfs_find(nullptr);
    vfs = sqlite3_vfs{};
    vfs.iVersion = 2;
    vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    vfs.zName = "killvfs";
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = nullptr;
    vfs.xGetLastError = xGetLastError;
    vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    methods = sqlite3_io_methods{};
    methods.iVersion = 1; // no shared memory: the table files keep a rollback journal
    methods.xClose = xClose;
    methods.xRead = xRead;
    methods.xWrite = xWrite;
    methods.xTruncate = xTruncate;
    methods.xSync = xSync;
    methods.xFileSize = xFileSize;
    methods.xLock = xLock;
    methods.xUnlock = xUnlock;
    methods.xCheckReservedLock = xCheckReservedLock;
    methods.xFileControl = xFileControl;
    methods.xSectorSize = xSectorSize;
    methods.xDeviceCharacteristics = xDeviceCharacteristics;
    sqlite3_vfs_register(&vfs, 1);
}

} // namespace killvfs

// The order-writing child: "<exe> --orders <executable beside BD> <kill at>". Prints, after
// each order write returned, "stored <number> <items>",
// "gone <number>" (taken back or deleted) or "paid <number>", and before a store or a removal
// "storing <number>" or "taking <number>"; at the end "events <count>" (the
// file operations counted) and it exits. Each stored order's customer name is the number of its
// items, for the check. One round: two items collected; stored, taken back, stored again, paid,
// copied into the order being collected, the copy stored, the first deleted.
int orderLoop(const QString &exeFile, int killAt)
{
    killvfs::install();
    killvfs::killAt = killAt;
    TData data;
    data.setExecutableFile(exeFile);
    data.OpenData();
    OrderRegister reg(data.Db);
    const auto say = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    Table &items = data.Davirid;
    for (int i = 0; i < 2; ++i) {
        items.insert();
        items.fieldByName(QStringLiteral("ZID")).setAsInteger(0);
        items.fieldByName(QStringLiteral("RWidth")).setAsInteger(1000 + i);
        items.fieldByName(QStringLiteral("RHeigth")).setAsInteger(2000 + i);
        items.fieldByName(QStringLiteral("RPrice")).setAsFloat(100.0 + i);
        items.post();
    }
    const auto store = [&] {
        OrderHeader h;
        h.number = reg.nextFreeNumber();
        h.name = QString::number(reg.items(OrderRegister::kCurrentOrder).size());
        h.price = 201.0;
        h.remainder = 201.0;
        say(QStringLiteral("storing %1").arg(h.number));
        killvfs::armed = true;
        const qint64 n = reg.storeOrder(h);
        killvfs::armed = false;
        say(QStringLiteral("stored %1 %2").arg(n).arg(h.name));
        return n;
    };
    const auto armed = [](const auto &write) {
        killvfs::armed = true;
        write();
        killvfs::armed = false;
    };
    qint64 first = store();
    say(QStringLiteral("taking %1").arg(first));
    armed([&] { reg.withdrawOrder(first); });
    say(QStringLiteral("gone %1").arg(first));
    first = store();
    armed([&] { reg.recordPayment(first, 50.0); });
    say(QStringLiteral("paid %1").arg(first));
    armed([&] { reg.copyIntoCurrent(first); });
    store();
    say(QStringLiteral("taking %1").arg(first));
    armed([&] { reg.deleteOrder(first); });
    say(QStringLiteral("gone %1").arg(first));
    say(QStringLiteral("events %1").arg(killvfs::seen));
    return 0;
}

// The child: "<exe> --write <executable beside BD> <tag>". Prints "ready" once the data is
// open, then one line per write that returned: "item <ID> <RProfil>", "profil <ID> <PName>",
// "order <ZID> <ZName>".
int writeLoop(const QString &exeFile, const QString &tag)
{
    TData data;
    data.setExecutableFile(exeFile);
    data.OpenData();
    data.Zakaz.open();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const auto say = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
        Table &items = data.Davirid;
        items.insert();
        items.fieldByName(QStringLiteral("ZID")).setAsInteger(i % 3);
        items.fieldByName(QStringLiteral("RWidth")).setAsInteger(1000 + i);
        items.fieldByName(QStringLiteral("RHeigth")).setAsInteger(2000 + i);
        items.fieldByName(QStringLiteral("RProfil")).setAsString(name);
        items.fieldByName(QStringLiteral("RPrice")).setAsFloat(10.5 + i);
        items.post();
        say(QStringLiteral("item %1 %2")
                .arg(items.fieldByName(QStringLiteral("ID")).asInteger())
                .arg(name));

        Table &profiles = data.Profil;
        profiles.insert();
        profiles.fieldByName(QStringLiteral("PName")).setAsString(name);
        profiles.fieldByName(QStringLiteral("PPrice")).setAsFloat(20.25 + i);
        profiles.post();
        say(QStringLiteral("profil %1 %2")
                .arg(profiles.fieldByName(QStringLiteral("ID")).asInteger())
                .arg(name));

        Table &orders = data.Zakaz;
        orders.insert();
        const int number = tag.toInt() * 100000 + i;
        orders.fieldByName(QStringLiteral("ZNumber")).setAsInteger(number);
        orders.fieldByName(QStringLiteral("ZName")).setAsString(name);
        orders.post();
        say(QStringLiteral("order %1 %2")
                .arg(orders.fieldByName(QStringLiteral("ZID")).asInteger())
                .arg(name));
    }
}

// One reported write, kept as a lookup: the row of `table` whose `idColumn` equals `id` must hold
// `value` in `column`. The line "order 12 3-4" becomes Zakaz, ZID, ZName, 12, "3-4".
struct Written
{
    QString table;
    QString idColumn;
    QString column;
    qint64 id;
    QString value;
};

} // namespace

class TstCrash : public QObject
{
    Q_OBJECT
private slots:
    void killedWritesLeaveTablesWhole();
    void killedOrderWritesLeaveOrdersWhole();

private:
    static QString check(const BdFixture &fx, const QList<Written> &done);
    static QString checkOrders(const BdFixture &fx,
                               const QMap<qint64, int> &stored,
                               const QSet<qint64> &gone);
};

// Empty when every table file is sound and holds every reported write; else what is wrong.
QString TstCrash::check(const BdFixture &fx, const QList<Written> &done)
{
    QString problem;
    for (const TableDef &def : Schema::tables()) {
        SqliteFile file(fx.tableFile(def.table));
        if (!file.isOpen()) {
            problem = QStringLiteral("cannot open %1").arg(def.file);
            break;
        }
        {
            QSqlQuery q(file.db());
            const bool ok = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next();
            if (!ok || q.value(0).toString() != QLatin1String("ok"))
                problem = QStringLiteral("%1: integrity check: %2")
                              .arg(def.file, ok ? q.value(0).toString() : "failed");
            for (const Written &w : done) {
                if (!problem.isEmpty())
                    break;
                if (w.table != def.table)
                    continue;
                q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(Schema::quoted(w.column),
                                   Schema::quoted(w.table),
                                   Schema::quoted(w.idColumn)));
                q.addBindValue(w.id);
                if (!q.exec() || !q.next() || q.value(0).toString() != w.value)
                    problem = QStringLiteral("%1 row %2: reported stored with %3 = %4, found %5")
                                  .arg(w.table)
                                  .arg(w.id)
                                  .arg(w.column,
                                       w.value,
                                       q.isValid() ? q.value(0).toString() : "none");
            }
        }
        if (!problem.isEmpty())
            break;
    }
    return problem;
}

void TstCrash::killedWritesLeaveTablesWhole()
{
    BdFixture fx;
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    QList<Written> done;
    int kills = 0;
    int runsWithWrites = 0;
    for (int run = 1; run <= 30; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--write"), fx.exeFile(), QString::number(run)});
        QVERIFY(child.waitForStarted());
        // Most kills fall while rows are written; a few while the data opens.
        if (run % 5 != 0) {
            while (!child.canReadLine() && child.state() == QProcess::Running)
                child.waitForReadyRead(5000);
            QVERIFY2(child.state() == QProcess::Running, "the writer ended by itself");
        }
        QThread::msleep(random.bounded(1, 60));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        ++kills;

        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        int writes = 0;
        // The last piece has no line end yet: not reported.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QList<QByteArray> w = lines.at(i).split(' ');
            if (w.size() != 3)
                continue;
            const qint64 id = w.at(1).toLongLong();
            const QString value = QString::fromLatin1(w.at(2));
            if (w.at(0) == "item")
                done.append({QStringLiteral("Davirid"),
                             QStringLiteral("ID"),
                             QStringLiteral("RProfil"),
                             id,
                             value});
            else if (w.at(0) == "profil")
                done.append({QStringLiteral("Profil"),
                             QStringLiteral("ID"),
                             QStringLiteral("PName"),
                             id,
                             value});
            else if (w.at(0) == "order")
                done.append({QStringLiteral("Zakaz"),
                             QStringLiteral("ZID"),
                             QStringLiteral("ZName"),
                             id,
                             value});
            else
                continue;
            ++writes;
        }
        if (writes > 0)
            ++runsWithWrites;
        const QString problem = check(fx, done);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(
                     QStringLiteral("kill %1 (seed %2): %3").arg(run).arg(seed).arg(problem)));
    }
    QCOMPARE(kills, 30);
    QVERIFY2(runsWithWrites >= 10, "too few kills fell among writes to show anything");
    QVERIFY(!done.isEmpty());
}

// Empty when every table file is sound, every order whole, no item under a number without an
// order, and the orders reported stored (number -> items) or gone are so; else what is wrong.
QString TstCrash::checkOrders(const BdFixture &fx,
                              const QMap<qint64, int> &stored,
                              const QSet<qint64> &gone)
{
    const QString sound = check(fx, {});
    if (!sound.isEmpty())
        return sound;
    QMap<qint64, int> items; // number -> items under it
    for (const QVariantList &r :
         fx.select(QStringLiteral("Davirid"),
                   QStringLiteral("SELECT ZID, COUNT(*) FROM Davirid WHERE ZID >= 1 GROUP BY ZID")))
        items.insert(r.at(0).toLongLong(), r.at(1).toInt());
    QMap<qint64, int> orders; // number -> items it was stored with
    for (const QVariantList &r :
         fx.select(QStringLiteral("Zakaz"), QStringLiteral("SELECT ZNumber, ZName FROM Zakaz")))
        orders.insert(qint64(r.at(0).toDouble()), r.at(1).toInt());
    for (auto i = orders.cbegin(); i != orders.cend(); ++i)
        if (items.value(i.key()) != i.value())
            return QStringLiteral("order %1 stored with %2 items holds %3")
                .arg(i.key())
                .arg(i.value())
                .arg(items.value(i.key()));
    for (auto i = items.cbegin(); i != items.cend(); ++i)
        if (!orders.contains(i.key()))
            return QStringLiteral("%1 items under number %2, which no order has")
                .arg(i.value())
                .arg(i.key());
    for (auto i = stored.cbegin(); i != stored.cend(); ++i)
        if (orders.value(i.key(), -1) != i.value())
            return QStringLiteral("order %1 reported stored is not there").arg(i.key());
    for (qint64 n : gone)
        if (orders.contains(n))
            return QStringLiteral("order %1 reported gone is still there").arg(n);
    // The next number handed out lies above every item's.
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    const qint64 next = OrderRegister(data.Db).nextFreeNumber();
    if (!items.isEmpty() && items.lastKey() >= next)
        return QStringLiteral("items under %1, at or above the next number %2")
            .arg(items.lastKey())
            .arg(next);
    return {};
}

void TstCrash::killedOrderWritesLeaveOrdersWhole()
{
    BdFixture fx;
    const auto runChild = [&](int killAt, QByteArray *out) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--orders"), fx.exeFile(), QString::number(killAt)});
        if (!child.waitForStarted() || !child.waitForFinished(20000))
            return false;
        *out = child.readAllStandardOutput();
        return child.exitStatus() == QProcess::CrashExit || child.exitCode() == 0;
    };
    // One round without a kill tells how many file operations the order writes make.
    QByteArray out;
    QVERIFY(runChild(0, &out));
    const QList<QByteArray> last = out.trimmed().split('\n').constLast().split(' ');
    QCOMPARE(last.constFirst(), QByteArray("events"));
    const int events = last.at(1).toInt();
    QVERIFY2(events > 10, "the order writes made too few file operations to be killed among");

    // A kill after each of them, one round each (at most 80 rounds, spread over the operations).
    const int step = qMax(1, (events + 79) / 80);
    int kills = 0;
    for (int at = 1; at <= events; at += step) {
        QVERIFY(runChild(at, &out));
        QMap<qint64, int> stored;
        QSet<qint64> gone;
        bool finished = false;
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.constFirst() == "stored" && w.size() == 3) {
                stored.insert(w.at(1).toLongLong(), w.at(2).toInt());
                gone.remove(w.at(1).toLongLong());
            } else if (w.constFirst() == "storing" && w.size() == 2) {
                gone.remove(w.at(1).toLongLong()); // there or not, as the kill fell
            } else if (w.constFirst() == "taking" && w.size() == 2) {
                stored.remove(w.at(1).toLongLong()); // there or gone, as the kill fell
            } else if (w.constFirst() == "gone" && w.size() == 2) {
                gone.insert(w.at(1).toLongLong());
            } else if (w.constFirst() == "events") {
                finished = true;
            }
        }
        QVERIFY2(!finished,
                 qPrintable(QStringLiteral("the round killed at operation %1 of %2 ran to its end")
                                .arg(at)
                                .arg(events)));
        ++kills;
        const QString problem = checkOrders(fx, stored, gone);
        QVERIFY2(problem.isEmpty(),
                 qPrintable(QStringLiteral("killed after file operation %1 of %2: %3\n%4")
                                .arg(at)
                                .arg(events)
                                .arg(problem, QString::fromLatin1(out))));
    }
    QVERIFY(kills >= 10);
    // What the killed rounds left beside the tables went with the next opening.
    QStringList tables;
    for (const TableDef &def : Schema::allTables())
        if (def.inFileOf.isEmpty())
            tables.append(QFileInfo(fx.tableFile(def.table)).fileName());
    tables.sort();
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), tables);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--write") == 0)
        return writeLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && qstrcmp(argv[1], "--orders") == 0)
        return orderLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    TstCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
