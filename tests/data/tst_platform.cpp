#include "base/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

// The system calls that differ between Linux and Windows: the same results on both.
class TstPlatform : public QObject
{
    Q_OBJECT
private slots:
    void processRunning_data();
    void processRunning();
    void rename_data();
    void rename();
    void loadedLibraryFunction_data();
    void loadedLibraryFunction();
};

namespace {

using Platform::RenameResult;

enum class Op { Exchange, NoReplace, Plain };

// A folder `name` in `dir` holding one file whose content is the folder's name.
bool makeFolder(const QDir &dir, const QString &name)
{
    if (!dir.mkdir(name))
        return false;
    QFile f(dir.filePath(name + QStringLiteral("/mark")));
    return f.open(QIODevice::WriteOnly) && f.write(name.toUtf8()) == name.size();
}

// The mark in folder `name`, or "-" when the folder is not there.
QString markOf(const QDir &dir, const QString &name)
{
    QFile f(dir.filePath(name + QStringLiteral("/mark")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("-");
}

qint64 endedChild()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    if (!child.waitForStarted())
        return -1;
    const qint64 pid = child.processId();
    child.waitForFinished();
    return pid;
}

} // namespace

void TstPlatform::processRunning_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::addColumn<bool>("running");
    QTest::newRow("this process") << QCoreApplication::applicationPid() << true;
    QTest::newRow("a child that has ended") << endedChild() << false;
    QTest::newRow("no process id") << qint64(0) << false;
}

void TstPlatform::processRunning()
{
    QFETCH(qint64, pid);
    QFETCH(bool, running);
    QVERIFY(pid >= 0);
    QCOMPARE(Platform::processRunning(pid), running);
}

void TstPlatform::rename_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("markA"); // what stands at "a" afterwards
    QTest::addColumn<QString>("markB"); // and at "b"

#ifdef Q_OS_WIN
    // No exchange in one step on Windows: the caller moves the old folder aside instead.
    QTest::newRow("exchange") << int(Op::Exchange) << true << int(RenameResult::NotSupported) << "a"
                              << "b";
#else
    QTest::newRow("exchange") << int(Op::Exchange) << true << int(RenameResult::Done) << "b"
                              << "a";
#endif
    QTest::newRow("no replace, name free")
        << int(Op::NoReplace) << false << int(RenameResult::Done) << "-"
        << "a";
    QTest::newRow("no replace, name taken")
        << int(Op::NoReplace) << true << int(RenameResult::Failed) << "a"
        << "b";
    QTest::newRow("plain, name free") << int(Op::Plain) << false << int(RenameResult::Done) << "-"
                                      << "a";
}

void TstPlatform::rename()
{
    QFETCH(int, op);
    QFETCH(bool, targetExists);
    QFETCH(int, expected);
    const auto result = RenameResult(expected);
    QFETCH(QString, markA);
    QFETCH(QString, markB);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir dir(tmp.path());
    QVERIFY(makeFolder(dir, QStringLiteral("a")));
    if (targetExists)
        QVERIFY(makeFolder(dir, QStringLiteral("b")));
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QString why;
    RenameResult got = RenameResult::Failed;
    switch (Op(op)) {
    case Op::Exchange:
        got = Platform::exchangePaths(a, b, &why);
        break;
    case Op::NoReplace:
        got = Platform::renameNoReplace(a, b, &why);
        break;
    case Op::Plain:
        got = Platform::renamePath(a, b, &why) ? RenameResult::Done : RenameResult::Failed;
        break;
    }
    QCOMPARE(int(got), expected);
    QCOMPARE(why.isEmpty(), result != RenameResult::Failed);
    QCOMPARE(markOf(dir, QStringLiteral("a")), markA);
    QCOMPARE(markOf(dir, QStringLiteral("b")), markB);
}

void TstPlatform::loadedLibraryFunction_data()
{
    QTest::addColumn<QByteArray>("linuxName");
    QTest::addColumn<QByteArray>("windowsName");
    QTest::addColumn<bool>("found");
    QTest::newRow("Qt, loaded") << QByteArray("libQt6Core.so.6") << QByteArray("Qt6Core.dll")
                                << true;
    QTest::newRow("never loaded") << QByteArray("libshutter-none.so.1")
                                  << QByteArray("shutter-none.dll") << false;
}

void TstPlatform::loadedLibraryFunction()
{
    QFETCH(QByteArray, linuxName);
    QFETCH(QByteArray, windowsName);
    QFETCH(bool, found);
    using VersionFn = const char *(*) ();
    const auto fn = reinterpret_cast<VersionFn>(
        Platform::loadedLibraryFunction(linuxName.constData(), windowsName.constData(), "qVersion"));
    QCOMPARE(fn != nullptr, found);
    if (fn)
        QCOMPARE(QByteArray(fn()), QByteArray(qVersion()));
}

QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
