// The About box: layout, picture, lines, and OK.

#include "MainWindowTests.h"

#include <QLabel>
#include <QPushButton>

class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aboutBox();

private:
    QStringList m_errors;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<BdFixture> m_fx;
};

void TestAboutBox::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    setUpAppTest(m_settingsDir, &m_errors);
}

void TestAboutBox::init()
{
    m_errors.clear();
    // Each test opens the window where it opens on a first start.
    QSettings stored(SettingsStore().location(), QSettings::IniFormat);
    stored.remove(StoredNames::Settings::windowGeometry);
    stored.remove(StoredNames::Settings::windowMaximized);
    m_fx = std::make_unique<BdFixture>();
    fillCatalog(*m_fx);
}

void TestAboutBox::cleanup()
{
    m_fx.reset();
}

void TestAboutBox::aboutBox()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    auto *about = qobject_cast<TfmAbout *>(c.fmMain->parts().fmAbout);
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("О Программе"));
    QCOMPARE(about->size(), QSize(451, 282));
    QCOMPARE(about->findChild<QLabel *>("Image1")->geometry(), QRect(0, 0, 451, 282));
    QCOMPARE(TfmAbout::aboutPicture().size(), QSize(382, 250));
    QCOMPARE(about->findChild<QLabel *>("Label1")->text(), QStringLiteral("Версия: 1.0.0"));
    QCOMPARE(about->findChild<QLabel *>("Label1")->pos(), QPoint(216, 88));
    QVERIFY(about->findChild<QLabel *>("Label2")->text().startsWith(QStringLiteral("Автор: ")));
    QCOMPARE(about->findChild<QLabel *>("Label3")->pos(), QPoint(216, 144));
    QCOMPARE(about->findChild<QPushButton *>("SpeedButton1")->geometry(), QRect(160, 240, 129, 41));
    QTimer::singleShot(0, about->findChild<QPushButton *>("SpeedButton1"), &QPushButton::click);
    c.fmMain->findChild<QAction *>("N2")->trigger();
    QCOMPARE(about->result(), int(QDialog::Accepted));
    QVERIFY(!about->isVisible());
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
