// Two programs on one BD folder: the one started first keeps the folder while it runs; one
// started on it meanwhile is told who has it, opens nothing and, closed, deletes nothing; the
// folder of a program that died is taken over. The first is the real program, run as a process.

#include "app/AppErrorSink.h"
#include "app/KWizard.h"
#include "app/StartUp.h"

#include "base/ErrorGuard.h"
#include "common/BdFixture.h"
#include "store/FolderLock.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

// What the lock file of the folder says (empty when there is none).
QString lockText(const BdFixture &fx)
{
    QFile f(QDir(fx.bdFolder()).filePath(QLatin1String(FolderLock::fileName)));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Whether another connection can have the table file to itself at once.
QString writeAlone(const QString &file)
{
    const QString name = QStringLiteral("tst-two-writer");
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
                why = q.lastError().text();
            q.exec(QStringLiteral("ROLLBACK"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return why;
}

} // namespace

class TstTwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { m_errors.clear(); }
    void secondProgramRefused();
    void folderOfDeadProgramTakenOver();
    void idleAfterWalkingThePages_data();
    void idleAfterWalkingThePages();

private:
    // Starts the program, put beside the fixture's BD folder, and waits until it holds the folder.
    void startFirst(BdFixture &fx, QProcess &first);
    QTemporaryDir m_home;
    QStringList m_errors;
};

void TstTwoPrograms::initTestCase()
{
    QVERIFY(m_home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_home.path());
    setUpApplication();
    setErrorSink([this](const QString &text) { m_errors << text; });
}

void TstTwoPrograms::startFirst(BdFixture &fx, QProcess &first)
{
    QVERIFY(QFile::remove(fx.exeFile()));
#ifdef Q_OS_WIN
    QVERIFY(QFile::copy(QStringLiteral(SHUTTER_CALC_EXE), fx.exeFile()));
#else
    if (::link(SHUTTER_CALC_EXE, QFile::encodeName(fx.exeFile()).constData()) != 0)
        QVERIFY(QFile::copy(QStringLiteral(SHUTTER_CALC_EXE), fx.exeFile()));
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(fx.exeFile(), {});
    QVERIFY(first.waitForStarted());
    const QString pid = QString::number(first.processId());
    QTRY_VERIFY_WITH_TIMEOUT(lockText(fx).section(QLatin1Char('\n'), 1, 1) == pid, 20000);
}

void TstTwoPrograms::secondProgramRefused()
{
    BdFixture fx;
    fx.addProfil(QStringLiteral("Профиль"), 10, 8, 0, 0, 3.5);
    fx.addItem(0, 1500, 1200, 2000); // the first program's unsaved item
    QProcess first;
    startFirst(fx, first);
    if (QTest::currentTestFailed())
        return;

    // Idle after start, the first program keeps no table file from another writer.
    for (const TableDef &def : Schema::tables())
        QVERIFY2(writeAlone(fx.tableFile(def.table)).isEmpty(),
                 qPrintable(def.file + ": " + writeAlone(fx.tableFile(def.table))));

    {
        CalculatorObjects second = createCalculatorObjects(fx.exeFile());
        second.fmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(second.fmMain.get()));
        QCOMPARE(m_errors.size(), 1);
        const QString &text = m_errors.at(0);
        QVERIFY2(text.contains(QDir::toNativeSeparators(fx.bdFolder())), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("процесс %1").arg(first.processId())),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("компьютер «%1»").arg(QSysInfo::machineHostName())),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("сервере PostgreSQL")), qPrintable(text));
        QVERIFY(!second.Data->Db.isConnected());
        // Closed, the second program leaves the first one's items alone, and closes.
        QVERIFY(second.fmMain->close());
        QCOMPARE(m_errors.size(), 1);
    }
    QCOMPARE(fx.count("Davirid"), 1);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished(10000));
}

void TstTwoPrograms::folderOfDeadProgramTakenOver()
{
    BdFixture fx;
    QProcess first;
    startFirst(fx, first);
    if (QTest::currentTestFailed())
        return;
    first.kill(); // no chance to let go of anything
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(!lockText(fx).isEmpty()); // its lock file is still there

    CalculatorObjects next = createCalculatorObjects(fx.exeFile());
    next.fmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(next.fmMain.get()));
    QCOMPARE(m_errors, QStringList());
    QVERIFY(next.Data->Db.isConnected());
    QCOMPARE(lockText(fx).section(QLatin1Char('\n'), 1, 1), QString::number(::getpid()));
    QVERIFY(next.fmMain->close());
    QCOMPARE(lockText(fx), QString()); // let go at close
}

void TstTwoPrograms::idleAfterWalkingThePages_data()
{
    QTest::addColumn<QString>("table");
    for (const TableDef &def : Schema::tables())
        QTest::newRow(qPrintable(def.file)) << def.table;
}

// Walked from the first page to the result page and left there, the program holds no table
// file from another program's writer.
void TstTwoPrograms::idleAfterWalkingThePages()
{
    QFETCH(QString, table);
    BdFixture fx;
    QList<QVariantList> profiles, mechanisms, locks, items;
    for (int i = 0; i < 60; ++i) {
        profiles.append({QStringLiteral("Профиль %1").arg(i), 10.0, 0.0, 0.0});
        mechanisms.append({QStringLiteral("Механизм %1").arg(i), 50.0, 0});
        locks.append({QStringLiteral("Замок %1").arg(i), 5.0});
        items.append({0, 1000 + i, 1200, 100.0});
    }
    fx.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, profiles);
    fx.insertRows("Mexanixm", {"MName", "MPrice", "MMass"}, mechanisms);
    fx.insertRows("Lock", {"LName", "LPrice"}, locks);
    fx.insertRows("Davirid", {"ZID", "RWidth", "RHeigth", "RPrice"}, items);
    CalculatorObjects o = createCalculatorObjects(fx.exeFile());
    o.fmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(o.fmMain.get()));
    auto *wizard = o.fmMain->findChild<KWizard *>("KWizard1");
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    wizard->finishButton()->click();
    wizard->nextButton()->click();
    QCOMPARE(wizard->activePage(), o.fmMain->findChild<KWizardPage *>("KWizardInteriorPage4"));
    QCoreApplication::processEvents();
    QCOMPARE(m_errors, QStringList());
    const QString why = writeAlone(fx.tableFile(table));
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

QTEST_MAIN(TstTwoPrograms)
#include "tst_twoprograms.moc"
