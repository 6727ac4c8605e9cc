/*
 * Checks how the program chooses its BD folder, connects to it and reports what is wrong with it.
 * Most tests build a temporary folder with BdFixture, spoil or change it, point a TData at the
 * fixture's executable path and call OpenData(), then compare the exact error text and which
 * datasets ended up open. The fixture reads and writes the files apart from the program, so a test
 * can also see what is left on disk. Tests that depend on file permissions are run again as an
 * ordinary user when needed, and a changed mode lasts as long as its ModeChange object.
 */
#include "DataTests.h"

#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/FakeAttributeLists.h"
#include "common/OrdinaryUser.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "store/Database.h"
#include "store/DbFolder.h"
#include "store/Schema.h"
#include "store/SqlDialect.h"
#include "store/SqliteFolderConnection.h"
#include "text/NumText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

// Opening the BD folder: where it is, what it must hold, what connecting does.
class TstConnection : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init() before and cleanup() after each test function and each data row, also
    // when the row fails, so the locale is put back every time.
    void init() { m_locale.apply(); }
    void cleanup() { m_locale.restore(); }

    // QtTest pairs a slot ending in _data with the slot of the same name without it and runs the
    // latter once per row.
    void dbFolder_data();
    void dbFolder();
    void installedProgramFolder_data();
    void installedProgramFolder();
    void installedCopyFailureLeavesNothing();
    void installedProgramOpensItsCopy();
    void beforeConnectSetsPath();
    void beforeConnectRunsOnEveryConnect_data();
    void beforeConnectRunsOnEveryConnect();
    void openDataStopsAtMissingFile();
    void missingIndexIsAnError();
    void fileNamesMatchWithoutCase_data();
    void fileNamesMatchWithoutCase();
    void tableAddedToAnOlderFile();
    void connectCreatesNothing();
    void serverSettingOnWindows();
    void tableFilesKeepRollbackJournals();
    void startUpNamesWhatIsWrong_data();
    void startUpNamesWhatIsWrong();
    void writeProblemFollowsTheFolder();
    void replacedConnectionServesTheSameTables();
    void folderTableNames();

private:
    RussianLocale m_locale;
};

// The paths are only text and nothing is created for them: the last part is replaced by BD,
// whatever its extension, and a bare file name gives the relative folder "BD".
void TstConnection::dbFolder_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("folder");
    QTest::newRow("nested") << "/opt/calc/calc"
                            << "/opt/calc/BD";
    QTest::newRow("root level") << "/calc"
                                << "/BD";
    QTest::newRow("with extension") << "/home/u/Shutter/calc.exe"
                                    << "/home/u/Shutter/BD";
    QTest::newRow("no folder part") << "calc"
                                    << "BD";
}

void TstConnection::dbFolder()
{
    QFETCH(QString, exe);
    QFETCH(QString, folder);
    QCOMPARE(dbFolderForExecutable(exe), folder);
}

namespace {

// A prefix laid out as `cmake --install` lays it out: <prefix>/bin/shutter-calc, and the BD
// folder it brings in <prefix>/share/shutter-calc/BD; the user's data folder apart.
struct InstalledPrefix
{
    // Removes the whole tree when the struct goes out of scope, so each row starts with an empty
    // prefix.
    QTemporaryDir dir;
    QString exe() const { return dir.filePath(QStringLiteral("prefix/bin/shutter-calc")); }
    QString beside() const { return dir.filePath(QStringLiteral("prefix/bin/BD")); }
    QString installed() const
    {
        return dir.filePath(QStringLiteral("prefix/share/shutter-calc/BD"));
    }
    QString userCopy() const { return dir.filePath(QStringLiteral("home/data/BD")); }

    // Makes the parent folders first and overwrites a file already there. A failed QVERIFY leaves
    // only this function; the calling test goes on, already marked as failed.
    static void writeFile(const QString &file, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A file that is missing reads as empty, which is what the row without a folder expects.
    static QByteArray readFile(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// The first three columns say which folders exist before the call. Each Profil.DB is filled with a
// text naming its origin, so its content tells which folder was used and whether it was copied
// over.
void TstConnection::installedProgramFolder_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("userCopy");
    QTest::addColumn<QString>("used");       // beside | user
    QTest::addColumn<QByteArray>("profile"); // Profil.DB in the folder used ("" when none)
    QTest::newRow("BD beside the program wins")
        << true << true << false << "beside" << QByteArray("beside");
    QTest::newRow("installed BD copied to the user's folder")
        << false << true << false << "user" << QByteArray("installed");
    QTest::newRow("the user's copy is kept, not copied again")
        << false << true << true << "user" << QByteArray("user's own");
    QTest::newRow("the user's copy without the installed one")
        << false << false << true << "user" << QByteArray("user's own");
    QTest::newRow("none: the folder beside the program is named")
        << false << false << false << "beside" << QByteArray();
}

// Calls dbFolderInUse() twice on the same prefix: the first call may copy the installed folder,
// the second must find the result and leave it alone.
void TstConnection::installedProgramFolder()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(bool, userCopy);
    QFETCH(QString, used);
    QFETCH(QByteArray, profile);
    InstalledPrefix p;
    QVERIFY(p.dir.isValid());
    QDir().mkpath(QFileInfo(p.exe()).absolutePath());
    if (beside)
        InstalledPrefix::writeFile(p.beside() + QStringLiteral("/Profil.DB"), "beside");
    if (installed) {
        InstalledPrefix::writeFile(p.installed() + QStringLiteral("/Profil.DB"), "installed");
        InstalledPrefix::writeFile(p.installed() + QStringLiteral("/Zakaz.DB"), "orders");
        // QFile::copy() carries permissions over, so a read-only source shows whether the copy is
        // made writable afterwards, as checked below.
        QFile(p.installed() + QStringLiteral("/Profil.DB"))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther);
    }
    if (userCopy)
        InstalledPrefix::writeFile(p.userCopy() + QStringLiteral("/Profil.DB"), "user's own");

    const QString folder = dbFolderInUse(p.exe(), p.userCopy());
    QCOMPARE(folder, used == QLatin1String("beside") ? p.beside() : p.userCopy());
    QCOMPARE(InstalledPrefix::readFile(folder + QStringLiteral("/Profil.DB")), profile);
    // The user's folder may exist only when it is the one used: with a BD folder beside the
    // program nothing is copied.
    QCOMPARE(QFileInfo::exists(p.userCopy()), used == QLatin1String("user"));
    if (used == QLatin1String("user") && !userCopy) {
        // Every file copied, each writable, and nothing left beside the copy.
        QCOMPARE(InstalledPrefix::readFile(folder + QStringLiteral("/Zakaz.DB")),
                 QByteArray("orders"));
        QVERIFY(QFileInfo(folder + QStringLiteral("/Profil.DB")).isWritable());
        // The parent folder must hold BD alone, so a temporary folder used while copying would be
        // noticed here.
        QCOMPARE(QDir(QFileInfo(p.userCopy()).absolutePath())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("BD")});
    }
    // A second start uses the same folder and copies nothing over it.
    InstalledPrefix::writeFile(folder + QStringLiteral("/Mark"), "kept");
    // In the row without folders the first call only named the one beside the program; writing the
    // mark created it, so this call finds it there.
    QCOMPARE(dbFolderInUse(p.exe(), p.userCopy()), folder);
    QCOMPARE(InstalledPrefix::readFile(folder + QStringLiteral("/Mark")), QByteArray("kept"));
}

// With nothing beside the program and no user's copy, the installed folder has to be copied, and
// the copy is made to fail.
void TstConnection::installedCopyFailureLeavesNothing()
{
    InstalledPrefix p;
    QVERIFY(p.dir.isValid());
    InstalledPrefix::writeFile(p.installed() + QStringLiteral("/Profil.DB"), "installed");
    // The user's data folder cannot be made: a file stands where it would be.
    InstalledPrefix::writeFile(QFileInfo(p.userCopy()).absolutePath(), "a file");
    // The parent of the user's copy is now a plain file, so no folder can be created under it. The
    // error must name the installed folder in the platform's separators, and no partial copy may
    // remain.
    const QString error = errorOf([&] { dbFolderInUse(p.exe(), p.userCopy()); });
    QVERIFY2(error.startsWith(QStringLiteral("Не удалось скопировать папку базы")),
             qPrintable(error));
    QVERIFY(error.contains(QDir::toNativeSeparators(p.installed())));
    QVERIFY(!QFileInfo::exists(p.userCopy()));
}

void TstConnection::installedProgramOpensItsCopy()
{
#ifdef Q_OS_WIN
    QSKIP("Windows gives the user's data folder from the user's profile, which a test cannot move "
          "elsewhere (XDG_DATA_HOME is Linux's)");
#endif
    // The data module of an installed program connects to the user's copy in the
    // application's data folder.
    InstalledPrefix p;
    QVERIFY(p.dir.isValid());
    BdFixture fx;
    QDir().mkpath(p.installed());
    // The installed folder gets real table files from a fixture, because here the copy is opened
    // and not just compared.
    for (const QFileInfo &f : QDir(fx.bdFolder()).entryInfoList(QDir::Files))
        QVERIFY(QFile::copy(f.absoluteFilePath(), p.installed() + QLatin1Char('/') + f.fileName()));
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // On Linux, Qt takes the user's data folder from this variable, so it must be set before
    // userDbFolder() or OpenData() is called.
    qputenv("XDG_DATA_HOME", p.dir.filePath(QStringLiteral("home")).toLocal8Bit());
    // The guard also runs when a check returns early. A variable that was not set is unset again,
    // since an empty one is not the same as none.
    auto restore = qScopeGuard([&] {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    });
    // Confirms that the path lies in the temporary folder before anything is opened, so that the
    // user's real data stays out of the test.
    QCOMPARE(userDbFolder(),
             p.dir.filePath(QStringLiteral("home/")) + QCoreApplication::applicationName()
                 + QStringLiteral("/BD"));
    TData data;
    data.setExecutableFile(p.exe());
    data.OpenData();
    QVERIFY(data.Db.isConnected());
    // PATH holds the folder really connected to, which shows that the installed one was not opened
    // directly.
    QCOMPARE(data.Db.paramValue(QStringLiteral("PATH")), userDbFolder());
    QVERIFY(QFileInfo::exists(userDbFolder() + QStringLiteral("/Profil.DB")));
    data.CloseData();
}

// PATH is empty until the first connect. A value set by hand is replaced on opening by the folder
// of the executable, while the other parameters and their order stay as they were.
void TstConnection::beforeConnectSetsPath()
{
    BdFixture fx;
    TData data;
    QCOMPARE(data.Db.params(), QStringList({"PATH=", "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"}));
    data.setExecutableFile(fx.exeFile());
    data.Db.setParamValue(QStringLiteral("PATH"), QStringLiteral("/somewhere/else"));
    data.Db.open();
    QVERIFY(data.Db.isConnected());
    QCOMPARE(data.Db.params(),
             QStringList({"PATH=" + fx.bdFolder(), "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"}));
    data.CloseData();
    QVERIFY(!data.Db.isConnected());
}

void TstConnection::beforeConnectRunsOnEveryConnect_data()
{
    QTest::addColumn<bool>("moveExecutable");
    QTest::newRow("PATH set elsewhere while disconnected") << false;
    QTest::newRow("executable moved to another folder") << true;
}

// Each folder holds one profile of a different name, so the name read back tells which folder was
// opened.
void TstConnection::beforeConnectRunsOnEveryConnect()
{
    QFETCH(bool, moveExecutable);
    BdFixture first, second;
    first.addProfil("первый", 10, 8, 2000, 2.0, 4);
    second.addProfil("второй", 10, 8, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(first.exeFile());
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QCOMPARE(column(data.Profil, "PName"), QStringList({"первый"}));
    data.CloseData();

    if (moveExecutable)
        data.setExecutableFile(second.exeFile());
    else
        data.Db.setParamValue(QStringLiteral("PATH"), second.bdFolder());
    // Only the executable's place counts: moving it leads to the second folder, while a PATH set
    // between two connections is overwritten and the first folder is opened again.
    const BdFixture &expected = moveExecutable ? second : first;

    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QCOMPARE(data.Db.folder(), expected.bdFolder());
    QCOMPARE(column(data.Profil, "PName"), QStringList({moveExecutable ? "второй" : "первый"}));
}

// OpenData() opens its datasets in order and stops at the first failure: those before Lock stay
// open, those after it are not touched.
void TstConnection::openDataStopsAtMissingFile()
{
    BdFixture fx;
    // The store holds an attribute, so lists filled from it would no longer be just "kept".
    fx.addAttr("A", 1, 0);
    fx.removeTableFile("Lock");
    FakeAttributeLists lists;
    lists.names = {"kept"};
    TData data;
    data.setAttributeLists(&lists);
    data.setExecutableFile(fx.exeFile());
    const QString error = errorOf([&] { data.OpenData(); });
    // The file name's case is part of the message: Lock.db here, but Zakaz.DB in
    // connectCreatesNothing().
    QCOMPARE(error,
             QStringLiteral("Файл таблицы «%1» не найден в папке базы данных")
                 .arg(fx.bdFolder() + "/Lock.db"));
    QVERIFY(data.Profil.isActive());
    QVERIFY(data.Mexanizm.isActive());
    for (Dataset *ds : std::initializer_list<Dataset *>{&data.Lock,
                                                        &data.Atributs,
                                                        &data.QProfil,
                                                        &data.QMexanizm,
                                                        &data.QLock,
                                                        &data.QAtributs,
                                                        &data.QDavirid,
                                                        &data.Davirid})
        QVERIFY2(!ds->isActive(), qPrintable(ds->name()));
    QCOMPARE(lists.names, QStringList({"kept"}));
}

// The query over the item table opens without the index, but the table dataset needs it, so
// QDavirid is active and Davirid is not. The message carries the dataset's name in front.
void TstConnection::missingIndexIsAnError()
{
    BdFixture fx;
    fx.exec("Davirid", "DROP INDEX \"_tamzid\"");
    TData data;
    data.setExecutableFile(fx.exeFile());
    const QString error = errorOf([&] { data.OpenData(); });
    QCOMPARE(error,
             QStringLiteral("Davirid: В файле таблицы «%1» нет индекса _tamzid")
                 .arg(fx.tableFile("Davirid")));
    QVERIFY(data.QDavirid.isActive());
    QVERIFY(!data.Davirid.isActive());
}

// Both spellings differ from the name the fixture gave the file, so neither is found by an exact
// match where case counts.
void TstConnection::fileNamesMatchWithoutCase_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("lower case") << "profil.db";
    QTest::newRow("upper case") << "PROFIL.DB";
}

// A table kept in another table's file (the colours, in the geometry's), added since that file
// was made, is created in it when the folder is opened; the file's own rows stay, and the folder
// gets no file more.
void TstConnection::tableAddedToAnOlderFile()
{
    BdFixture fx;
    // Without this table the file looks like one made before the colours were added.
    fx.exec("ProfilGeom", "DROP TABLE Color");
    fx.insert("ProfilGeom", {{"GProfil", "p"}, {"GSlat", 39}});
    // Taken after the fixture's own changes, so that the comparison at the end shows only what the
    // program did.
    const QStringList files = QDir(fx.bdFolder()).entryList(QDir::Files);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.Color.open();
    // The new table is there and empty; the insert that follows shows that it can also be written.
    QVERIFY(data.Color.eof());
    data.Color.insert();
    data.Color.fieldByName("CName").setAsString("белый");
    data.Color.fieldByName("CPercent").setAsFloat(0.0);
    data.Color.post();
    data.CloseData();
    // Read by the fixture after the program has closed, so the row must have reached the file
    // itself.
    QCOMPARE(fx.rows("Color", {"CName", "CPercent"}), QList<QVariantList>({{"белый", 0.0}}));
    QCOMPARE(fx.rows("ProfilGeom", {"GProfil", "GSlat"}), QList<QVariantList>({{"p", 39}}));
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files), files);
}

void TstConnection::fileNamesMatchWithoutCase()
{
    QFETCH(QString, fileName);
    BdFixture fx;
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    fx.renameTableFile("Profil", fileName);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
#ifdef Q_OS_WIN
    // Windows's file names match without case by themselves: the table's own name opens the file.
    QCOMPARE(data.Db.tableFilePath("Profil").compare(fx.bdFolder() + "/" + fileName,
                                                     Qt::CaseInsensitive),
             0);
#else
    // The path must have the name found on disk, not the table's own spelling.
    QCOMPARE(data.Db.tableFilePath("Profil"), fx.bdFolder() + "/" + fileName);
#endif
    QCOMPARE(column(data.Profil, "PName"), QStringList({"p"}));
    // Tables kept in another table's file have inFileOf set and bring no file. Counting the others
    // gives the expected number, and a second, empty Profil file would exceed it.
    qsizetype files = 0;
    for (const TableDef &def : Schema::allTables())
        files += def.inFileOf.isEmpty() ? 1 : 0;
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files).size(), files);
}

// The Windows build has no PostgreSQL client yet: a server setting is refused at start-up with
// what to do instead, and nothing is connected.
void TstConnection::serverSettingOnWindows()
{
#ifndef Q_OS_WIN
    QSKIP("the Linux build has the server's driver");
#else
    BdFixture fx;
    TData data;
    data.setExecutableFile(fx.exeFile());
    // The message has to repeat this connection string and name the menu where the setting is
    // changed.
    data.setServer(QStringLiteral("host=127.0.0.1 port=1 dbname=shutters"));
    const QString error = errorOf([&] { data.OpenData(); });
    QVERIFY2(error.contains(QStringLiteral(
                 "Программа для Windows пока не работает с сервером базы данных: к серверу "
                 "«host=127.0.0.1 port=1 dbname=shutters» подключиться нельзя")),
             qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("«Настройки» → «Параметры»")), qPrintable(error));
    QVERIFY(!data.Db.isConnected());
#endif
}

// SQLite by default creates a database file that is missing when it is opened, so the list of
// files is compared after each attempt to open something.
void TstConnection::connectCreatesNothing()
{
    BdFixture fx;
    fx.removeTableFile("Zakaz"); // named at start, the calculator's tables opened all the same
    const QStringList before = QDir(fx.bdFolder()).entryList(QDir::Files);
    TData data;
    data.setExecutableFile(fx.exeFile());
    // The error about the orders' file is raised although the item table is open: OpenData()
    // reports the problem and still leaves the calculator usable.
    QVERIFY(!errorOf([&] { data.OpenData(); }).isEmpty());
    QVERIFY(data.Davirid.isActive());
    data.CloseData();
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files), before);
    // Opening the single dataset after CloseData() must give the plain message and must not create
    // the file either.
    QCOMPARE(errorOf([&] { data.Zakaz.open(); }),
             QStringLiteral("Файл таблицы «%1» не найден в папке базы данных")
                 .arg(fx.bdFolder() + "/Zakaz.DB"));
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files), before);

    // A missing folder is not created either.
    data.CloseData();
    // The data is closed first because Windows does not remove files that are open.
    QVERIFY(QDir(fx.bdFolder()).removeRecursively());
    QCOMPARE(errorOf([&] { data.OpenData(); }),
             QStringLiteral("Папка базы данных «%1» не найдена").arg(fx.bdFolder()));
    QVERIFY(!QFile::exists(fx.bdFolder()));
}

// A table file kept with a write-ahead log would commit on its own, apart from the other files
// of a transaction: opening the folder puts it back to a rollback journal. The connection's own
// file is gone when it closes.
void TstConnection::tableFilesKeepRollbackJournals()
{
    BdFixture fx;
    // Asks the file through the fixture, not through the program's connection. value(0) on an
    // empty result gives an empty text, so a failed query fails the comparison instead of indexing
    // out of range.
    const auto journalMode = [&] {
        return fx.select(QStringLiteral("Davirid"), QStringLiteral("PRAGMA journal_mode"))
            .value(0)
            .value(0)
            .toString();
    };
    // WAL mode is stored in the database file itself, so it lasts after the fixture's statement
    // and the program meets it on opening.
    fx.exec(QStringLiteral("Davirid"), QStringLiteral("PRAGMA journal_mode = WAL"));
    QCOMPARE(journalMode(), QStringLiteral("wal"));
    // Hidden files are listed too, so that a log, a shared memory file or the connection's own
    // file left behind would show up in the last comparison.
    const QStringList before = QDir(fx.bdFolder()).entryList(QDir::Files | QDir::Hidden);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // "delete" is SQLite's name for the ordinary rollback journal, which is removed at the end of
    // a transaction.
    QCOMPARE(journalMode(), QStringLiteral("delete"));
    data.CloseData();
    QCOMPARE(QDir(fx.bdFolder()).entryList(QDir::Files | QDir::Hidden), before);
}

namespace {

// A Paradox table header as the old program wrote it: record size, header size, file type 0
// (an indexed table), version byte 12 (Paradox 7).
QByteArray paradoxHeader()
{
    // The zero fill supplies file type 0. Bytes 2 and 3, low byte first, give 0x0800 = 2048, the
    // length of this array, so the header agrees with the file's size.
    QByteArray header(2048, '\0');
    header[0] = 0x2a;
    header[3] = 0x08;
    header[0x05] = 2;
    header[0x39] = 12;
    return header;
}

// Truncates first, so nothing of the former SQLite file remains behind shorter new content.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// A BD folder that the calculator cannot use as it is: start-up says what is wrong and with
// which folder or file, instead of hanging, misleading or failing later.
void TstConnection::startUpNamesWhatIsWrong_data()
{
    // The setup is split at colons into an action, its target (a table, or BD for the folder
    // itself) and, for "mode" and "drop", an argument: "drop:Davirid:RColor" removes column RColor
    // from table Davirid.
    QTest::addColumn<QString>("setup");
    // %bd: the BD folder, %file: the changed table file, %dbtool: the build's database tool (the
    // one a program started from the build can run)
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("opened"); // the tables are open all the same

    // Mode 0311 lets the owner enter and write but not read, so files can be reached by name while
    // the list of them is refused.
    QTest::newRow("folder that can be entered but not listed")
        << "mode:BD:0311"
        << "Список файлов папки базы данных «%bd» нельзя прочитать: нет права чтения папки"
        << false;
    // Mode 0600 has no execute bit, and without it nothing inside a folder can be reached, not
    // even a file whose name is known.
    QTest::newRow("folder that cannot be entered")
        << "mode:BD:0600"
        << "Папка базы данных «%bd» недоступна: нет права входа в неё" << false;
    QTest::newRow("FIFO in place of a table file")
        << "fifo:Profil"
        << "«%file» — не обычный файл, а канал, устройство или сокет; файл таблицы должен быть "
           "обычным файлом"
        << false;
    QTest::newRow("text file in place of a table file")
        << "text:Lock"
        << "Файл «%file» — не файл таблицы: в нём нет ни таблицы SQLite, ни таблицы Paradox"
        << false;
    QTest::newRow("zero-filled file in place of a table file")
        << "zeros:Zakaz"
        << "Файл «%file» — не файл таблицы: в нём нет ни таблицы SQLite, ни таблицы Paradox"
        << false;
    QTest::newRow("Paradox table") << "paradox:Profil"
#ifdef Q_OS_WIN
                                   << "Папка «%nativebd» содержит таблицы в старом формате "
                                      "Paradox. В программе для Windows они не "
                                      "преобразуются: скопируйте папку на компьютер с Linux, "
                                      "преобразуйте там таблицы командой:\n"
                                      "shutter-dbtool import <папка Paradox> <новая папка BD>\nи "
                                      "поставьте новую папку BD на место этой."
#else
                                   << "Папка «%bd» содержит таблицы в старом формате Paradox. "
                                      "Переименуйте её, например в «%bd.old», и "
                                      "преобразуйте таблицы командой:\n%dbtool import --force "
                                      "\"%bd.old\" \"%bd\""
#endif
                                   << false;
    QTest::newRow("item table lacking a column")
        << "drop:Davirid:RColor"
        << "Davirid: В файле таблицы «%file» нет поля RColor" << false;
    QTest::newRow("catalog lacking a column")
        << "drop:Profil:PMas"
        << "Profil: В файле таблицы «%file» нет поля PMas" << false;
    // arg() fills only %1, which differs between the two read-only rows; %bd and %file are left
    // for the test to replace once the paths are known.
    const QString readOnly = QStringLiteral(
        "Таблицы в папке «%bd» нельзя изменить: запись %1 невозможна (нет права записи или диск "
        "только для "
        "чтения). Цены считаются, но позиции заказа, заказы и правки каталогов не сохранятся");
    QTest::newRow("missing catalog file")
        << "remove:Lock"
        << "Файл таблицы «%file» не найден в папке базы данных" << false;
    // Orders are not needed for prices, so this is a warning: the text is reported and the tables
    // are open. A missing catalog, in the row above, stops the opening.
    QTest::newRow("missing order table file")
        << "remove:Zakaz"
        << "Файл таблицы «%file» не найден в папке базы данных. Цены считаются, но заказы нельзя "
           "сохранить и "
           "напечатать"
        << true;
    QTest::newRow("file of another table")
        << "other:Profil"
        << "В файле «%file» нет таблицы Profil: это файл другой таблицы или пустой файл" << false;
    QTest::newRow("damaged table file") << "damage:Mexanixm"
                                        << "Файл таблицы «%file» не удалось открыть: файл таблицы "
                                           "повреждён; восстановите папку базы из резервной "
                                           "копии\nТекст ошибки: unable to open database: %file"
                                        << false;
    QTest::newRow("read-only table file")
        << "mode:Davirid:0444" << readOnly.arg("в файл «%file»") << true;
    // Files in this folder keep their own write permission, but SQLite has to create a journal
    // beside a file to change it, so a folder that cannot be written blocks changes as well.
    QTest::newRow("read-only folder") << "mode:BD:0555" << readOnly.arg("в папку") << true;
}

// Spoils one thing in a good folder as the setup says, then compares the whole message and whether
// the item table is open. An action not handled below would leave the folder good, and the row
// would fail for want of an error.
void TstConnection::startUpNamesWhatIsWrong()
{
    QFETCH(QString, setup);
    QFETCH(QString, error);
    QFETCH(bool, opened);
    const QStringList step = setup.split(QLatin1Char(':'));
    // Permission bits do not hold root back, so such a row is handed over to another run and this
    // one ends before it makes a fixture.
    if (step.at(0) == QLatin1String("mode") && OrdinaryUser::mustRerun()) {
        OrdinaryUser::rerunCurrentRow();
        return;
    }

    BdFixture fx;
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    const QString file = step.at(1) == QLatin1String("BD") ? fx.bdFolder()
                                                           : fx.tableFile(step.at(1));
    // Kept at function level so that the mode lasts while the data is opened. Being declared after
    // the fixture, it is destroyed before it.
    std::unique_ptr<ModeChange> mode;
    if (step.at(0) == QLatin1String("fifo")) {
        QVERIFY(QFile::remove(file));
#ifdef Q_OS_WIN
        QSKIP("Windows has no FIFOs");
#else
        // mkfifo() fails when the path exists, hence the removal above. Opening a FIFO for reading
        // waits for a writer, so a program that simply opened it would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
#endif
    } else if (step.at(0) == QLatin1String("text")) {
        replaceFile(file, "Профиль;Цена\nА;10\n");
    } else if (step.at(0) == QLatin1String("zeros")) {
        // Long enough to hold a header, but with neither format's signature.
        replaceFile(file, QByteArray(4096, '\0'));
    } else if (step.at(0) == QLatin1String("paradox")) {
        replaceFile(file, paradoxHeader());
    } else if (step.at(0) == QLatin1String("remove")) {
        QVERIFY(QFile::remove(file));
    } else if (step.at(0) == QLatin1String("other")) {
        QVERIFY(QFile::remove(file));
        // QFile::copy() does not overwrite, so the target was removed first. The result is a sound
        // SQLite file that holds Lock and no Profil.
        QVERIFY(QFile::copy(fx.tableFile(QStringLiteral("Lock")), file));
    } else if (step.at(0) == QLatin1String("damage")) {
        // The first page's tree of the schema, after the file header, overwritten.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // SQLite's file header takes the first 100 bytes. Overwriting bytes 100 to 163 leaves the
        // file recognisable as SQLite but makes its schema unreadable; ReadWrite keeps the rest of
        // the content.
        QVERIFY(f.seek(100));
        f.write(QByteArray(64, '\xA5'));
    } else if (step.at(0) == QLatin1String("drop")) {
        fx.exec(step.at(1),
                QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(step.at(1), step.at(2)));
    } else if (step.at(0) == QLatin1String("mode")) {
        // Base 8 reads the text as chmod does: "0311" becomes 3*64 + 1*8 + 1 = 201.
        mode = std::make_unique<ModeChange>(file, step.at(2).toUInt(nullptr, 8));
        VERIFY_MODE_CHANGE(*mode);
    }

    TData data;
    data.setExecutableFile(fx.exeFile());
    // Each marker is replaced wherever it occurs, so "%bd.old" becomes the folder's path with .old
    // added. The markers do not contain one another, so the order of the replacements does not
    // matter.
    error.replace(QLatin1String("%file"), file).replace(QLatin1String("%bd"), fx.bdFolder());
    error.replace(QLatin1String("%nativebd"), QDir::toNativeSeparators(fx.bdFolder()));
    error.replace(QLatin1String("%dbtool"), QStringLiteral(DBTOOL_PATH));
    // The text is compared as a whole. The rows that leave the tables open must raise their
    // message too, so a caller cannot take an error as a sign that nothing was opened.
    QCOMPARE(errorOf([&] { data.OpenData(); }), error);
    QCOMPARE(data.Davirid.isActive(), opened);
    if (opened) // the catalog reads as usual
        QCOMPARE(column(data.QProfil, "PName"), QStringList({"p"}));
    data.CloseData();
}

// Whether the tables can be written is checked afresh: a folder that turns read-only while the
// program runs is seen, as the engine sees it.
void TstConnection::writeProblemFollowsTheFolder()
{
    // A read-only folder does not stop root from writing, so the test is run again as an ordinary
    // user.
    if (OrdinaryUser::mustRerun()) {
        OrdinaryUser::rerunCurrentRow();
        return;
    }
    BdFixture fx;
    fx.addItem(0, 1000, 1000, 10);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(data.Db.writeProblem(), QString());
    {
        // The mode holds only within this block: the connection stays open while the folder turns
        // read-only, and the rights are back before the fixture counts its rows.
        ModeChange folder(fx.bdFolder(), 0555);
        VERIFY_MODE_CHANGE(folder);
        // The same call returned an empty text a moment ago, so an answer kept from the first time
        // would fail here.
        QVERIFY(!data.Db.writeProblem().isEmpty());
        data.QDelZak.paramByName("ZID").setAsInteger(0);
        QVERIFY(!errorOf([&] { data.QDelZak.execSQL(); }).isEmpty()); // the engine cannot write
    }
    // The statement that was refused must have left the item in place.
    QCOMPARE(fx.count("Davirid"), 1);
}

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
    QCOMPARE(column(data.Profil, "PName"), QStringList({QStringLiteral("первый")}));
    // Kept to show later that the old connection was removed from Qt's list and that the new one
    // has a name of its own.
    const QString before = data.Db.sql().connectionName();

    // The spy starts after opening, so the single signal it counts is the closing caused by
    // setConnection().
    QSignalSpy changed(&data.Db, &Database::connectedChanged);
    data.Db.setConnection(std::make_unique<SqliteFolderConnection>(QStringLiteral("Davirid")));
    QVERIFY(!data.Db.isConnected());
    QVERIFY(!data.Profil.isActive());
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QSqlDatabase::connectionNames().contains(before));

    // Added while nothing is connected: seeing both profiles afterwards proves that the rows are
    // read again and not kept from the first opening.
    fx.addProfil(QStringLiteral("второй"), 10, 8, 2000, 2.0, 4);
    QCOMPARE(errorOf([&] { data.OpenData(); }), QString());
    QVERIFY(data.Db.sql().connectionName() != before);
    QCOMPARE(column(data.Profil, "PName"),
             QStringList({QStringLiteral("первый"), QStringLiteral("второй")}));
    // Tables other than the one read above must be known to the new connection too, with the same
    // files behind them.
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
    // The reference is used again after close(), which ends the connection but keeps the object.
    // setConnection() would replace the object and leave the reference dangling.
    const Connection &c = data.Db.connection();
    // The first name is the SQLite schema, the second the table in it: one connection serves
    // several files, so a table is named together with its file's schema.
    QCOMPARE(c.dialect().tableRef(QStringLiteral("Profil")),
             QStringLiteral("\"Profil\".\"Profil\""));
    QCOMPARE(c.dialect().rowKey(QStringLiteral("Profil")), QStringLiteral("rowid"));
    // Table and index names are looked up without regard to case, here in lower and in upper case.
    QCOMPARE(c.tableLocation(QStringLiteral("profil")), fx.tableFile(QStringLiteral("Profil")));
    QCOMPARE(c.indexColumns(QStringLiteral("Davirid"), QStringLiteral("_TAMZID")),
             QStringList({QStringLiteral("ZID")}));
    // Asked directly, the connection gives the message without a dataset's name in front, unlike
    // OpenData() in missingIndexIsAnError().
    QCOMPARE(errorOf([&] { c.indexColumns(QStringLiteral("Lock"), QStringLiteral("_tamzid")); }),
             QStringLiteral("В файле таблицы «%1» нет индекса _tamzid")
                 .arg(fx.tableFile(QStringLiteral("Lock"))));
    data.Db.close();
    // Once closed, the connection gives an empty location instead of the path it had.
    QCOMPARE(c.tableLocation(QStringLiteral("Profil")), QString());
}

// Runs the tests with a QCoreApplication and no window system; applicationName(), used above,
// relies on it. The moc file is included because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
