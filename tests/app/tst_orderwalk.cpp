// The grids while their lists are re-run and walked: what the user sees afterwards is the
// same (the order list on its last row, scrolled to it), and a grid is reset and follows the
// cursor once per change, not once per step of the work behind it.

#include "app/AppErrorSink.h"
#include "app/KWizard.h"
#include "app/SpinField.h"
#include "app/StartUp.h"
#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"

#include "MainWindowTests.h"
#include "base/ErrorGuard.h"
#include "common/BdFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TstOrderWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gridAfterWalk_data();
    void gridAfterWalk();
    void oneResetPerChange_data();
    void oneResetPerChange();

private:
    QTemporaryDir m_settingsDir;
    QStringList m_errors;
};

void TstOrderWalk::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    setUpAppTest(m_settingsDir, &m_errors);
}

void TstOrderWalk::gridAfterWalk_data()
{
    QTest::addColumn<int>("stored");    // items of the current order before the new one
    QTest::addColumn<bool>("toResult"); // go on from the order page to the result page
    QTest::newRow("order page, first item") << 0 << false;
    QTest::newRow("order page, 300 items") << 300 << false;
    QTest::newRow("result page, 300 items") << 300 << true;
}

void TstOrderWalk::gridAfterWalk()
{
    QFETCH(int, stored);
    QFETCH(bool, toResult);
    m_errors.clear();
    BdFixture fx;
    fx.addProfil(QStringLiteral("Профиль А"), 10, 8, 0, 0, 3.5);
    fx.addMex(QStringLiteral("Механизм 1"), 50, 0);
    fx.addLock(QStringLiteral("Замок 1"), 5);
    QList<QVariantList> rows;
    for (int i = 0; i < stored; ++i)
        rows.append({0, 1000 + i, 1200, 100.0});
    rows.append({7, 1, 1, 1.0}); // an item of a kept order, never listed
    fx.insertRows(QStringLiteral("Davirid"), {"ZID", "RWidth", "RHeigth", "RPrice"}, rows);

    CalculatorObjects o = createCalculatorObjects(fx.exeFile());
    TfmMain &w = *o.fmMain;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.findChild<KWizard *>("KWizard1")->nextButton()->click();
    w.findChild<KWizard *>("KWizard1")->nextButton()->click();

    // The order page's grid, built before Finish enters the page, to follow its moves.
    w.findChild<KWizardPage *>("KWizardInteriorPage5")->ensureBuilt();
    DbGrid *grid = w.findChild<DbGrid *>("DBGrid1");
    QSignalSpy follows(grid->selectionModel(), &QItemSelectionModel::currentRowChanged);
    w.findChild<KWizard *>("KWizard1")->finishButton()->click();
    QCOMPARE(w.findChild<KWizard *>("KWizard1")->activePage(),
             w.findChild<KWizardPage *>("KWizardInteriorPage5"));
    if (toResult) {
        follows.clear();
        w.findChild<KWizard *>("KWizard1")->nextButton()->click();
        QCOMPARE(w.findChild<KWizard *>("KWizard1")->activePage(),
                 w.findChild<KWizardPage *>("KWizardInteriorPage4"));
    }
    QCOMPARE(m_errors, QStringList());
    const int items = stored + 1;
    QCOMPARE(w.findChild<QLabel *>("lbAllSum")->text().isEmpty(), false);
    QCOMPARE(grid->model()->rowCount(), items);
    // The walk ends on the last item: the grid shows it current and scrolled into view.
    QCOMPARE(grid->currentIndex().row(), items - 1);
    QCOMPARE(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    // Opening the list and ending the walk move the grid; the rows walked do not.
    QVERIFY2(follows.count() <= 3, qPrintable(QString::number(follows.count())));
}

void TstOrderWalk::oneResetPerChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a digit typed into the width field") << "width";
    QTest::newRow("the show-all mechanisms box ticked") << "allMechanisms";
    QTest::newRow("the order page entered") << "orderPage";
}

void TstOrderWalk::oneResetPerChange()
{
    QFETCH(QString, change);
    m_errors.clear();
    BdFixture fx;
    fx.addProfil(QStringLiteral("Профиль А"), 10, 8, 0, 0, 3.5);
    fx.addProfil(QStringLiteral("Профиль Б"), 20, 15, 3000, 5.0, 4.0);
    fx.addMex(QStringLiteral("Механизм 1"), 50, 0);
    fx.addMex(QStringLiteral("Механизм 2"), 80, 30);
    fx.addLock(QStringLiteral("Замок 1"), 5);
    fx.addItem(0, 1000, 1000, 12.0);

    CalculatorObjects o = createCalculatorObjects(fx.exeFile());
    TfmMain &w = *o.fmMain;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DbGrid *grid = w.findChild<DbGrid *>("dbgProfil");
    if (change == QLatin1String("allMechanisms")) {
        w.findChild<KWizard *>("KWizard1")->nextButton()->click();
        grid = w.findChild<DbGrid *>("dbgMexanizm");
    } else if (change == QLatin1String("orderPage")) {
        w.findChild<KWizard *>("KWizard1")->nextButton()->click();
        w.findChild<KWizard *>("KWizard1")->nextButton()->click();
        w.findChild<KWizardPage *>("KWizardInteriorPage5")->ensureBuilt();
        grid = w.findChild<DbGrid *>("DBGrid1");
    }
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    QSignalSpy follows(grid->selectionModel(), &QItemSelectionModel::currentRowChanged);
    if (change == QLatin1String("width")) {
        w.findChild<SpinField *>("seWidth")->setFocus();
        QTest::keyClick(w.findChild<SpinField *>("seWidth"), Qt::Key_End);
        QTest::keyClick(w.findChild<SpinField *>("seWidth"), Qt::Key_0);
    } else if (change == QLatin1String("allMechanisms")) {
        w.findChild<QCheckBox *>("cbAllMex")->click();
    } else {
        w.findChild<KWizard *>("KWizard1")->finishButton()->click();
    }
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(resets.count(), 1);
    QVERIFY2(follows.count() <= 2, qPrintable(QString::number(follows.count())));
    // The cursor ends where it did: the order list on its last item, the others on the first.
    const int expectedRow = change == QLatin1String("orderPage") ? grid->model()->rowCount() - 1
                                                                 : 0;
    QCOMPARE(grid->currentIndex().row(), expectedRow);
}

QTEST_MAIN(TstOrderWalk)
#include "tst_orderwalk.moc"
