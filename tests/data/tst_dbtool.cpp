#include "common/BdFixture.h"
#include "data/TData.h"
#include "import/ParadoxWriter.h"
#include "store/DbFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

QStringList column(Dataset &ds, const QString &field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out.append(ds.fieldByName(field).asString());
    return out;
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

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A folder of the six Paradox tables with one row each; the mechanism table with `mechanisms`
// rows, so that reading it takes a while (100,000 rows: about a second).
void writeParadoxFolder(const QString &dir, int mechanisms = 1)
{
    QDir().mkpath(dir);
    {
        ParadoxWriter w(dir + "/Profil.DB",
                        {{"ID", pxfAutoInc, 4}, {"PName", pxfAlpha, 50}, {"PPrice", pxfCurrency, 8}},
                        1251);
        w.add({{"ID", 1}, {"PName", "Профиль"}, {"PPrice", 1200.0}});
    }
    {
        ParadoxWriter w(dir + "/Mexanixm.db",
                        {{"MName", pxfAlpha, 50}, {"ID", pxfAutoInc, 4}},
                        1251,
                        {},
                        0,
                        qint64(mechanisms) * 64 + 65536);
        for (int i = 1; i <= mechanisms; ++i)
            w.add({{"MName", "Привод"}, {"ID", i}});
    }
    {
        ParadoxWriter w(dir + "/Lock.db",
                        {{"LName", pxfAlpha, 50}, {"LPrice", pxfCurrency, 8}, {"ID", pxfAutoInc, 4}},
                        1251);
        w.add({{"LName", "Замок"}, {"LPrice", 450.0}, {"ID", 1}});
    }
    {
        ParadoxWriter w(dir + "/Atribute.db",
                        {{"AName", pxfAlpha, 50}, {"ID", pxfAutoInc, 4}},
                        1251);
        w.add({{"AName", "Уголок"}, {"ID", 1}});
    }
    {
        ParadoxWriter w(dir + "/Davirid.DB",
                        {{"ID", pxfAutoInc, 4},
                         {"RWidth", pxfLong, 4},
                         {"RHeigth", pxfLong, 4},
                         {"RPrice", pxfCurrency, 8}},
                        1251);
        w.add({{"ID", 1}, {"RWidth", 1500}, {"RHeigth", 1200}, {"RPrice", 2000.0}});
    }
    {
        ParadoxWriter w(dir + "/Zakaz.DB", {{"ZID", pxfAutoInc, 4}}, 1251);
        w.add({{"ZID", 1}});
    }
}

// An existing BD folder that must survive a failed or interrupted import unchanged.
void writeOldBd(const QString &bd)
{
    QDir().mkpath(bd);
    QFile marker(bd + "/marker.txt");
    if (marker.open(QIODevice::WriteOnly))
        marker.write("the firm's data");
}

// Starts an import of a folder with a long mechanism table and waits until the first table is
// done, so that the import is surely reading the long one.
bool startLongImport(QProcess &p, const QString &old, const QString &bd)
{
    p.setChildProcessModifier([] { ::setsid(); }); // a process group of its own, as in a terminal
    p.start(QStringLiteral(DBTOOL_PATH), {"import", "--force", old, bd});
    if (!p.waitForStarted(10000))
        return false;
    QByteArray out;
    while (!out.contains("Profil: прочитано") && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        out += p.readAllStandardOutput();
    }
    return p.state() == QProcess::Running;
}

} // namespace

class TstDbtool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_longSource; // a Paradox folder whose import takes a while, written once
    QString longSource();

private slots:
    void create_data();
    void create();
    void demoCatalog();
    void wrongArguments();
    void importHangingFileRefused();
    void importEndsOnSignal_data();
    void importEndsOnSignal();
    void importClearsStaleWorkFolders();
    void replacingRefusedWhileOpen_data();
    void replacingRefusedWhileOpen();
    void modesFollowTheUmask_data();
    void modesFollowTheUmask();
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
    QTest::newRow("if missing, absent")
        << false << QStringList({"--if-missing", "--demo"}) << 0 << true;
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
    // A destination whose parent folders are not there makes none of them.
    QTemporaryDir tmp;
    const Run r = dbtool({"create", tmp.path() + "/missing/deeper/BD"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(tmp.path() + "/missing/deeper"), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(tmp.path() + "/missing"));
}

QString TstDbtool::longSource()
{
    const QString dir = m_longSource.filePath("old");
    if (!QFileInfo::exists(dir))
        writeParadoxFolder(dir, 100000);
    return dir;
}

void TstDbtool::importHangingFileRefused()
{
    // A header that points to a key the file's version has no room for: the reading library then
    // decrypts with whatever its memory held and can walk the blocks for ever.
    QTemporaryDir tmp;
    const QString old = tmp.path() + "/old";
    writeParadoxFolder(old);
    QFile f(old + "/Lock.db");
    QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(0x39) && f.putChar('\x03'));
    f.close();
    QElapsedTimer timer;
    timer.start();
    const Run r = dbtool({"import", old, tmp.path() + "/BD"});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(old + "/Lock.db (таблица Lock): заголовок файла повреждён"),
             qPrintable(r.err));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(entries(tmp.path()), QStringList({"old"}));
}

void TstDbtool::importEndsOnSignal_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<bool>(
        "group"); // to the whole process group, readers included, as Ctrl-C in a terminal
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("Ctrl-C in a terminal") << int(SIGINT) << true;
}

void TstDbtool::importEndsOnSignal()
{
    QFETCH(int, sig);
    QFETCH(bool, group);
    QTemporaryDir tmp;
    const QString bd = tmp.path() + "/BD";
    writeOldBd(bd);

    QProcess p;
    QVERIFY(startLongImport(p, longSource(), bd));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(group ? -pid_t(p.processId()) : pid_t(p.processId()), sig), 0);
    QVERIFY(p.waitForFinished(5000));
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 128 + sig);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("Перенос прерван"));
    QCOMPARE(entries(bd), QStringList({"marker.txt"}));
    QCOMPARE(entries(tmp.path()), QStringList({"BD"}));
}

void TstDbtool::importClearsStaleWorkFolders()
{
    QTemporaryDir tmp;
    const QString old = tmp.path() + "/old";
    const QString bd = tmp.path() + "/BD";
    writeParadoxFolder(old);
    writeOldBd(bd);

    // An import killed outright leaves its working folder; the old BD folder stays whole.
    QProcess p;
    QVERIFY(startLongImport(p, longSource(), bd));
    p.kill();
    QVERIFY(p.waitForFinished(5000));
    QStringList left = entries(tmp.path());
    QCOMPARE(left.size(), 3);
    QVERIFY2(left[0].startsWith(".BD.import-"), qPrintable(left.join(' ')));
    QCOMPARE(entries(bd), QStringList({"marker.txt"}));

    // A working folder still locked belongs to an import that runs: it is kept. So are names
    // that only look alike.
    QVERIFY(QDir().mkdir(tmp.path() + "/.BD.import-running"));
    const int lock = ::open(QFile::encodeName(tmp.path() + "/.BD.import-running").constData(),
                            O_RDONLY | O_DIRECTORY);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    QVERIFY(QDir().mkdir(tmp.path() + "/.Other.import-x"));

    const Run r = dbtool({"import", "--force", old, bd});
    ::close(lock);
    QCOMPARE(r.code, 0);
    QCOMPARE(QDir(bd).entryList(QDir::Files), kTableFiles);
    QCOMPARE(entries(tmp.path()),
             QStringList({".BD.import-running", ".Other.import-x", "BD", "old"}));
}

// A command that replaces a BD folder leaves one a program has open as it is, and says who has
// it; closed, the same command goes through.
void TstDbtool::replacingRefusedWhileOpen_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("restore") << "restore";
    QTest::newRow("import --force") << "import";
    QTest::newRow("create --force") << "create";
}

void TstDbtool::replacingRefusedWhileOpen()
{
    QFETCH(QString, command);
    BdFixture fx;
    fx.addProfil(QStringLiteral("Профиль фирмы"), 10, 8, 0, 0, 3.5);
    QTemporaryDir tmp;
    QStringList args;
    if (command == "restore") {
        BdFixture other;
        QCOMPARE(dbtool({"backup", "--from", other.bdFolder(), tmp.path()}).code, 0);
        args = QStringList{"restore",
                           tmp.path() + "/" + entries(tmp.path()).value(0),
                           fx.bdFolder()};
    } else if (command == "import") {
        writeParadoxFolder(tmp.path() + "/old");
        args = QStringList{"import", "--force", tmp.path() + "/old", fx.bdFolder()};
    } else {
        args = QStringList{"create", "--force", fx.bdFolder()};
    }
    const QStringList beside = entries(fx.root());
    {
        TData data; // the program, working on the folder
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        const Run r = dbtool(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("процесс %1").arg(::getpid())), qPrintable(r.err));
        QVERIFY2(r.err.contains(fx.bdFolder()), qPrintable(r.err));
        QCOMPARE(entries(fx.root()), beside);
        QCOMPARE(fx.count("Profil"), 1);
    }
    const Run r = dbtool(args);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(fx.count("Profil"), command == "import" ? 1 : 0);
    QVERIFY(fx.rows("Profil", {"PName"})
            != QList<QVariantList>({{QStringLiteral("Профиль фирмы")}}));
}

// Folders and table files made by every command have the modes the user's umask gives; only
// the user's copy of the installed BD folder is private, whatever the umask.
void TstDbtool::modesFollowTheUmask_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("mask");
    for (const char *command : {"create", "import", "backup", "restore", "first start"})
        for (int mask : {022, 007})
            QTest::newRow(qPrintable(
                QStringLiteral("%1, umask %2").arg(command).arg(mask, 3, 8, QLatin1Char('0'))))
                << QString::fromLatin1(command) << mask;
}

void TstDbtool::modesFollowTheUmask()
{
    QFETCH(QString, command);
    QFETCH(int, mask);
    QTemporaryDir tmp;
    const QString bd = tmp.path() + "/BD";
    auto run = [mask](const QStringList &args) {
        QProcess p;
        p.setChildProcessModifier([mask] { ::umask(mode_t(mask)); });
        p.start(QStringLiteral(DBTOOL_PATH), args);
        p.waitForFinished(30000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                   ? QString()
                   : QString::fromUtf8(p.readAllStandardError()) + "!";
    };
    QString made = bd;
    if (command == "import") {
        writeParadoxFolder(tmp.path() + "/old");
        QCOMPARE(run({"import", tmp.path() + "/old", bd}), QString());
    } else if (command == "first start") {
        QVERIFY(QDir().mkpath(tmp.path() + "/share/shutter-calc"));
        QCOMPARE(run({"create", tmp.path() + "/share/shutter-calc/BD"}), QString());
        QVERIFY(QDir().mkpath(tmp.path() + "/bin"));
        const mode_t old = ::umask(mode_t(mask));
        made = dbFolderInUse(tmp.path() + "/bin/calc", tmp.path() + "/home/BD");
        ::umask(old);
    } else {
        QCOMPARE(run({"create", bd}), QString());
        if (command != "create") {
            QCOMPARE(run({"backup", "--from", bd, tmp.path() + "/backups"}), QString());
            made = tmp.path() + "/backups/" + entries(tmp.path() + "/backups").value(0);
            if (command == "restore") {
                QCOMPARE(run({"restore", made, bd}), QString());
                made = bd;
            }
        }
    }
    const bool own = command == "first start";
    const unsigned folderMode = own ? 0700 : 0777 & ~unsigned(mask),
                   fileMode = own ? 0600 : 0666 & ~unsigned(mask);
    auto mode = [](const QString &path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777)
                                                                     : 0u;
    };
    QCOMPARE(QString::number(mode(made), 8), QString::number(folderMode, 8));
    const QStringList files = QDir(made).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files, kTableFiles);
    for (const QString &f : files)
        QCOMPARE(f + " " + QString::number(mode(made + "/" + f), 8),
                 f + " " + QString::number(fileMode, 8));
}

QTEST_GUILESS_MAIN(TstDbtool)
#include "tst_dbtool.moc"
