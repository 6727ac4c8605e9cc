// The About box: layout, picture, lines, and OK.

#include "MainWindowTests.h"

#include <QLabel>
#include <QPushButton>

class TestAboutBox : public WindowTestBase
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRun(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void aboutBox();
};

void TestAboutBox::aboutBox()
{
    // The window objects are local, so they go at the end of the test, before cleanup() resets the
    // BD fixture they were started over.
    Calc c(*m_fx);
    QVERIFY(c.show());
    auto *about = qobject_cast<TfmAbout *>(c.fmMain->parts().fmAbout);
    QVERIFY(about);
    // These checks read the dialog before it is opened, so the sizes, positions and texts must
    // already be set by then.
    QCOMPARE(about->windowTitle(), QStringLiteral("О Программе"));
    QCOMPARE(about->size(), QSize(451, 282));
    QCOMPARE(about->findChild<QLabel *>("Image1")->geometry(), QRect(0, 0, 451, 282));
    QCOMPARE(TfmAbout::aboutPicture().size(), QSize(382, 250));
    QCOMPARE(about->findChild<QLabel *>("Label1")->text(), QStringLiteral("Версия: 1.0.0"));
    QCOMPARE(about->findChild<QLabel *>("Label1")->pos(), QPoint(216, 88));
    QVERIFY(about->findChild<QLabel *>("Label2")->text().startsWith(QStringLiteral("Автор: ")));
    QCOMPARE(about->findChild<QLabel *>("Label3")->pos(), QPoint(216, 144));
    QCOMPARE(about->findChild<QPushButton *>("SpeedButton1")->geometry(), QRect(160, 240, 129, 41));
    // Queued before the trigger: the result is read as soon as trigger() returns, so the click has
    // to run in the event loop that the open dialog spins inside that call.
    QTimer::singleShot(0, about->findChild<QPushButton *>("SpeedButton1"), &QPushButton::click);
    c.fmMain->findChild<QAction *>("N2")->trigger();
    QCOMPARE(about->result(), int(QDialog::Accepted));
    QVERIFY(!about->isVisible());
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
