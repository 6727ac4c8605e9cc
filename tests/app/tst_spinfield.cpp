// The dimension field: keys it takes and refuses, steps, and the text it leaves.

#include "MainWindowTests.h"

#include "app/SpinField.h"

// Drives the width field of the main window through keystrokes, arrow keys and loss of focus, then
// checks the text left behind and how many keys were refused. Each data row is one full scenario:
// Qt Test calls init(), spinField() and cleanup() again for every row, so no text carries over.
// Within a row the order is fixed: set the start text, type the keys, then do at most one special
// action.
class TestSpinField : public WindowTestBase
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRun(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void spinField_data();
    void spinField();
};

void TestSpinField::spinField_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys"); // typed at the end of the text
    QTest::addColumn<int>("special");  // 0 none, 1 Up, 2 Down, 3 leave the field
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rejected");

    QTest::newRow("letter beeps, text unchanged") << "1000"
                                                  << "a" << 0 << "1000" << 1;
    // Only the 5 is taken, giving 10005; the other four characters each count as one refusal.
    QTest::newRow("digits typed, signs and separators beep") << "1000"
                                                             << "5-+.," << 0 << "10005" << 4;
    QTest::newRow("space beeps") << "1"
                                 << " 500" << 0 << "1500" << 1;
    QTest::newRow("full-width and Arabic-Indic digit keys beep")
        << "1" << QString::fromUtf8("５٥") << 0 << "1" << 2;
    QTest::newRow("up on 1000") << "1000"
                                << "" << 1 << "1010" << 0;
    QTest::newRow("down on 1000") << "1000"
                                  << "" << 2 << "990" << 0;
    QTest::newRow("up at the maximum stays") << "100000000"
                                             << "" << 1 << "100000000" << 0;
    // A step is 10, so 5 would become -5 and is raised to the lower limit.
    QTest::newRow("down below zero pulled to 0") << "5"
                                                 << "" << 2 << "0" << 0;
    QTest::newRow("up on an empty field counts from 0") << ""
                                                        << "" << 1 << "10" << 0;
    QTest::newRow("set text keeps the ASCII digits") << "-12.5"
                                                     << "" << 0 << "125" << 0;
    QTest::newRow("leaving above the maximum") << "200000000"
                                               << "" << 3 << "100000000" << 0;
    // The 24 digits overflow any 64-bit integer, yet the result must be the maximum, not the 0
    // that a failed Qt number conversion returns.
    QTest::newRow("leaving beyond 64 bits") << "123456789012345678901234"
                                            << "" << 3 << "100000000" << 0;
    QTest::newRow("leaving empty shows 0") << ""
                                           << "" << 3 << "0" << 0;
    QTest::newRow("leaving with leading zeros") << "01500"
                                                << "" << 3 << "1500" << 0;
    QTest::newRow("leaving in range keeps the text") << "1500"
                                                     << "" << 3 << "1500" << 0;
}

void TestSpinField::spinField()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(int, special);
    QFETCH(QString, text);
    QFETCH(int, rejected);

    Calc c(*m_fx);
    QVERIFY(c.show());
    SpinField *se = c.fmMain->findChild<SpinField *>("seWidth");
    se->setFocus();
    se->setText(start);
    // Created after setText(), so the count covers typed keys only: "-12.5" loses two characters
    // and the row still expects 0.
    QSignalSpy rejections(se, &SpinField::keyRejected);
    QTest::keyClick(se, Qt::Key_End);
    typeKeys(se, keys);
    // With special 0 no branch runs and the field keeps focus, so text above the maximum would not
    // be tested for correction.
    if (special == 1)
        QTest::keyClick(se, Qt::Key_Up);
    else if (special == 2)
        QTest::keyClick(se, Qt::Key_Down);
    else if (special == 3)
        c.fmMain->findChild<SpinField *>("seHeight")->setFocus();
    QCOMPARE(se->text(), text);
    QCOMPARE(rejections.count(), rejected);
    // The keys must stay in the field and not turn the wizard's page.
    QCOMPARE(c.wizard()->activeIndex(), 0);
}

QTEST_MAIN(TestSpinField)
#include "tst_spinfield.moc"
