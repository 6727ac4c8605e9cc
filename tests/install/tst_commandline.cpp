// Both programs answer --help and --version on standard output with exit status 0, and name a
// wrong option or command on standard error with exit status 2, without starting any work.
#include <QProcess>
#include <QTest>

// Runs two built executables as child processes and checks the exit code and both output streams
// of each run. Qt Test calls answers_data() first to fill a table, then calls answers() once per
// row, so a new case needs only a new row. The two methods share nothing but the column names, and
// the pairing rests on the _data suffix.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
};

void TestCommandLine::answers_data()
{
    // Rows below are streamed by position, so their values must follow this column order and these
    // types; QFETCH later looks them up by name and type.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas"); // empty: nothing on standard output
    QTest::addColumn<QString>("stderrHas"); // empty: nothing on standard error

    // The three macros must be defined by the build as string literals, since QStringLiteral
    // accepts nothing else.
    const QString calc = QStringLiteral(CALC_PATH);
    const QString tool = QStringLiteral(DBTOOL_PATH);
    const QString version = QStringLiteral(PROGRAM_VERSION);
    QTest::newRow("calc --help") << calc << QStringList{"--help"} << 0
                                 << "Использование: shutter-calc"
                                 << "";
    QTest::newRow("calc -h") << calc << QStringList{"-h"} << 0 << "--version"
                             << "";
    QTest::newRow("calc --version")
        << calc << QStringList{"--version"} << 0 << "shutter-calc " + version << "";
    // Passes only if -platform and its value are consumed as a pair: an unknown option or a stray
    // argument would end with status 2, as the next two rows expect.
    QTest::newRow("calc Qt option then --version")
        << calc << QStringList{"-platform", "offscreen", "--version"} << 0 << version << "";
    QTest::newRow("calc unknown option") << calc << QStringList{"--frobnicate"} << 2 << ""
                                         << "неизвестный параметр «--frobnicate»";
    QTest::newRow("calc stray argument") << calc << QStringList{"order.pdf"} << 2 << ""
                                         << "«order.pdf»";
    QTest::newRow("tool --help") << tool << QStringList{"--help"} << 0 << "restore"
                                 << "";
    QTest::newRow("tool --version")
        << tool << QStringList{"--version"} << 0 << "dbtool " + version << "";
    QTest::newRow("tool help command") << tool << QStringList{"help", "backup"} << 0 << "--from"
                                       << "";
    QTest::newRow("tool command --help")
        << tool << QStringList{"import", "--help"} << 0 << "--codepage"
        << "";
    // With no arguments the command list counts as an error and goes to standard error, whereas
    // --help writes to standard output with status 0.
    QTest::newRow("tool nothing") << tool << QStringList{} << 2 << ""
                                  << "Команды:";
    QTest::newRow("tool unknown command") << tool << QStringList{"frobnicate"} << 2 << ""
                                          << "нет такой команды: «frobnicate»";
    QTest::newRow("tool unknown option") << tool << QStringList{"--frobnicate"} << 2 << ""
                                         << "неизвестный параметр «--frobnicate»";
    QTest::newRow("tool unknown option of a command")
        << tool << QStringList{"backup", "--frobnicate", "/nonexistent"} << 2 << ""
        << "неизвестный параметр «--frobnicate»";
    QTest::newRow("tool option without its value")
        << tool << QStringList{"backup", "--from"} << 2 << ""
        << "«--from»";
    QTest::newRow("tool too many arguments")
        << tool << QStringList{"restore", "a", "b", "c"} << 2 << ""
        << "неверное число аргументов";
}

void TestCommandLine::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);

    QProcess p;
    p.start(program, arguments);
    // Also returns false when the program could not be started, so a wrong path fails here and not
    // only a run longer than 30 seconds.
    QVERIFY(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Checked before the exit code, which is meaningful only after a normal exit and not after a
    // crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    // Empty needs its own branch because contains("") is true for any text: the "calc
    // --frobnicate" row would pass even with output here.
    if (stdoutHas.isEmpty())
        QCOMPARE(out, QString());
    else
        QVERIFY2(out.contains(stdoutHas), qPrintable(out));
    if (stderrHas.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(err.contains(stderrHas), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
