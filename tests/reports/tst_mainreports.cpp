/*
 * Opens the reports window from the main window by Ctrl+R, over a store with two unpaid orders,
 * and checks that it lists only this month's debtor. The main window gets its dialogs through
 * attach and must be active before the key is sent. The reports window is modal, so a timer set
 * beforehand inspects and closes it while the key press is still being handled. Errors are
 * collected in a list that has to stay empty.
 */
#include "app/TfmAbout.h"
#include "app/TfmMain.h"
#include "base/ErrorGuard.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmKarta.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

class TstMainReports : public QObject
{
    Q_OBJECT
private slots:
    void keyOpensReports();
};

void TstMainReports::keyOpensReports()
{
    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    BdFixture fx;
    const QDate today = QDate::currentDate();
    fx.insert("Zakaz",
              {{"ZNumber", 4.0},
               {"ZName", "Иванов"},
               {"ZDateIn", today.toString(Qt::ISODate)},
               {"ZPrice", 1000.0},
               {"ZDostavka", 0.0},
               {"ZAvans", 100.0},
               {"ZOstatok", 900.0}});
    // This order owes money too, but it is two months old, so the window's opening view must leave
    // «Петров» out.
    fx.insert("Zakaz",
              {{"ZNumber", 5.0},
               {"ZName", "Петров"},
               {"ZDateIn", today.addMonths(-2).toString(Qt::ISODate)},
               {"ZPrice", 5.0},
               {"ZDostavka", 0.0},
               {"ZAvans", 0.0},
               {"ZOstatok", 5.0}});
    auto fmMain = std::make_unique<TfmMain>();
    TData data;
    data.setExecutableFile(fx.exeFile());
    fmMain->attach({&data,
                    new TfmKarta(fmMain.get()),
                    new TfmOptions(fmMain.get()),
                    new TfmProfil(&data, fmMain.get()),
                    new TfmMex(&data, fmMain.get()),
                    new TfmLock(&data, fmMain.get()),
                    new TfmAtributs(&data, fmMain.get()),
                    new TfmPrint(&data, fmMain.get()),
                    new TfmIn(fmMain.get()),
                    new TfmAbout(fmMain.get())});
    fmMain->show();
    fmMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fmMain.get()));

    // In the orders' menu, after the register.
    const QList<QAction *> items = fmMain->findChild<QMenu *>("mnOrders")->actions();
    QCOMPARE(items.value(1)->objectName(), QStringLiteral("acReports"));
    QCOMPARE(items.value(1)->text(), QStringLiteral("Отчёты…"));

    QString opened;
    QStringList shown;
    // The timer fires in the modal window's own event loop, which holds keyClick until the window
    // closes; without the Escape the test would hang there.
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        opened = w ? w->objectName() : QString();
        if (!w)
            return;
        // This month's orders, shown as the window opens.
        if (auto *grid = w->findChild<QTableWidget *>("tbDebtors"))
            for (int r = 0; r < grid->rowCount(); ++r)
                shown.append(grid->item(r, 1)->text());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::keyClick(fmMain.get(), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(opened, QStringLiteral("fmReports"));
    QCOMPARE(shown, QStringList{"Иванов"});
    QCOMPARE(errors, QStringList());
    // Destroyed by hand because data is declared after the window and would go first, while the
    // dialogs were given a pointer to it. The sink is cleared last, since it refers to the local
    // errors list.
    fmMain.reset();
    setErrorSink({});
}

QTEST_MAIN(TstMainReports)
#include "tst_mainreports.moc"
