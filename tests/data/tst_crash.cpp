// Writes killed at random moments: a child process stores order items, catalog rows and orders
// through the data layer in a loop, saying on its output after each write returned; it is
// killed with SIGKILL at random moments. After every kill each table file passes SQLite's
// integrity check and every write reported done is stored whole.

#include "common/BdFixture.h"

#include "data/Schema.h"
#include "data/SqliteFile.h"
#include "data/TData.h"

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

namespace {

// The child: "<exe> --write <executable beside BD> <tag>". Prints "ready" once the data is
// open, then one line per write that returned: "item <ID> <RProfil>", "profil <ID> <PName>",
// "order <ZID> <ZName>".
int writeLoop(const QString &exeFile, const QString &tag)
{
    // The child gets the executable path from the parent's fixture, so both processes work on the
    // same BD folder.
    TData data;
    data.setExecutableFile(exeFile);
    data.OpenData();
    // OpenData leaves Zakaz closed, so it takes an open of its own before the loop can insert
    // orders.
    data.Zakaz.open();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // The flush makes a line count as a report. Standard output is a pipe here and would be
    // buffered in blocks, and SIGKILL leaves the process no chance to empty the buffer.
    const auto say = [](const QString &line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    // There is no way out of this loop: the child writes until it is killed.
    for (int i = 0;; ++i) {
        // The name holds no blank, because the parent splits a report at blanks and takes it only
        // with exactly three parts. The tag is the run number, so run 7 writes "7-0", "7-1" and so
        // on.
        const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
        Table &items = data.Davirid;
        items.insert();
        items.fieldByName(QStringLiteral("ZID")).setAsInteger(i % 3);
        items.fieldByName(QStringLiteral("RWidth")).setAsInteger(1000 + i);
        items.fieldByName(QStringLiteral("RHeigth")).setAsInteger(2000 + i);
        items.fieldByName(QStringLiteral("RProfil")).setAsString(name);
        items.fieldByName(QStringLiteral("RPrice")).setAsFloat(10.5 + i);
        items.post();
        // The ID is read after the post, which is what gives the row its number. A kill between
        // post and report leaves a stored row that nobody was told about; check() does not look
        // for such rows.
        say(QStringLiteral("item %1 %2").arg(items.fieldByName(QStringLiteral("ID")).asInteger()).arg(name));

        Table &profiles = data.Profil;
        profiles.insert();
        profiles.fieldByName(QStringLiteral("PName")).setAsString(name);
        profiles.fieldByName(QStringLiteral("PPrice")).setAsFloat(20.25 + i);
        profiles.post();
        say(QStringLiteral("profil %1 %2").arg(profiles.fieldByName(QStringLiteral("ID")).asInteger()).arg(name));

        Table &orders = data.Zakaz;
        orders.insert();
        // Run 7 at i = 12 gives 700012, so runs do not share order numbers as long as one makes
        // fewer than 100000 passes.
        const int number = tag.toInt() * 100000 + i;
        orders.fieldByName(QStringLiteral("ZNumber")).setAsInteger(number);
        orders.fieldByName(QStringLiteral("ZName")).setAsString(name);
        orders.post();
        say(QStringLiteral("order %1 %2").arg(orders.fieldByName(QStringLiteral("ZID")).asInteger()).arg(name));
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

private:
    static QString check(const BdFixture &fx, const QList<Written> &done);
};

// Empty when every table file is sound and holds every reported write; else what is wrong.
QString TstCrash::check(const BdFixture &fx, const QList<Written> &done)
{
    // The first problem found ends both loops and is the one returned.
    QString problem;
    for (const TableDef &def : Schema::tables()) {
        SqliteFile file(fx.tableFile(def.table));
        if (!file.isOpen()) {
            problem = QStringLiteral("cannot open %1").arg(def.file);
            break;
        }
        {
            // The query lives in this inner block, so it is gone before `file` and its connection
            // are.
            QSqlQuery q(file.db());
            const bool ok = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next();
            // SQLite answers with the single row "ok" for a sound file and otherwise with rows
            // naming the damage, of which the first goes into the message.
            if (!ok || q.value(0).toString() != QLatin1String("ok"))
                problem = QStringLiteral("%1: integrity check: %2").arg(def.file, ok ? q.value(0).toString() : "failed");
            for (const Written &w : done) {
                if (!problem.isEmpty())
                    break;
                if (w.table != def.table)
                    continue;
                // Table and column names cannot be bound as parameters, so they are quoted into
                // the text; only the id is bound.
                q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(Schema::quoted(w.column), Schema::quoted(w.table), Schema::quoted(w.idColumn)));
                q.addBindValue(w.id);
                // If the statement fails or finds no row, the query stands on no valid record and
                // the message says "none" instead of a value.
                if (!q.exec() || !q.next() || q.value(0).toString() != w.value)
                    problem = QStringLiteral("%1 row %2: reported stored with %3 = %4, found %5")
                                  .arg(w.table).arg(w.id).arg(w.column, w.value,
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
    // One folder serves all the runs, so each child after the first starts on the files that the
    // previous kill left behind.
    BdFixture fx;
    // The seed is printed on failure. It repeats the delays, though not the exact statement a kill
    // falls on.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    QList<Written> done;
    int kills = 0;
    int runsWithWrites = 0;
    for (int run = 1; run <= 30; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program starts itself; main() sees --write and runs writeLoop instead of the tests.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--write"), fx.exeFile(), QString::number(run)});
        QVERIFY(child.waitForStarted());
        // Most kills fall while rows are written; a few while the data opens.
        if (run % 5 != 0) {
            // Waits for "ready", the first line. Runs 5, 10, 15, 20, 25 and 30 skip the wait.
            while (!child.canReadLine() && child.state() == QProcess::Running)
                child.waitForReadyRead(5000);
            QVERIFY2(child.state() == QProcess::Running, "the writer ended by itself");
        }
        // The upper bound is exclusive, so the delay is 1 to 59 ms.
        QThread::msleep(random.bounded(1, 60));
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        // A crash exit shows that the signal ended the child and not a return of its own.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        ++kills;

        // Read after the child has finished, so lines flushed just before the kill are included.
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        int writes = 0;
        // The last piece has no line end yet: not reported.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QList<QByteArray> w = lines.at(i).split(' ');
            // Passes over "ready", which has one part.
            if (w.size() != 3)
                continue;
            const qint64 id = w.at(1).toLongLong();
            const QString value = QString::fromLatin1(w.at(2));
            if (w.at(0) == "item")
                done.append({QStringLiteral("Davirid"), QStringLiteral("ID"), QStringLiteral("RProfil"), id, value});
            else if (w.at(0) == "profil")
                done.append({QStringLiteral("Profil"), QStringLiteral("ID"), QStringLiteral("PName"), id, value});
            else if (w.at(0) == "order")
                done.append({QStringLiteral("Zakaz"), QStringLiteral("ZID"), QStringLiteral("ZName"), id, value});
            else
                continue;
            ++writes;
        }
        if (writes > 0)
            ++runsWithWrites;
        // The list keeps the writes of earlier runs too, so a row that a later kill destroys is
        // noticed.
        const QString problem = check(fx, done);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("kill %1 (seed %2): %3").arg(run).arg(seed).arg(problem)));
    }
    QCOMPARE(kills, 30);
    QVERIFY2(runsWithWrites >= 10, "too few kills fell among writes to show anything");
    QVERIFY(!done.isEmpty());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Decided before qExec, which would take --write for an option of its own.
    if (argc == 4 && qstrcmp(argv[1], "--write") == 0)
        return writeLoop(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TstCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash.moc"
