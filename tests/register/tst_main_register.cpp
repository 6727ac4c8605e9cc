/*
 * Runs a real main window against a temporary fixture database and checks what the user would see
 * and what ends up stored. Each test builds its own fixture, window, data object and dialogs,
 * joins them through attach, and then acts by a key press or a menu action. Modal dialogs block
 * the call that opens them, so the steps inside them are queued as timers beforehand. Errors are
 * gathered in a local list through the error sink and compared with an empty one.
 */
#include "app/KWizard.h"
#include "app/SpinField.h"
#include "app/TfmAbout.h"
#include "app/TfmMain.h"
#include "base/ErrorGuard.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmKarta.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "text/NumText.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The register as the main window opens and uses it.
class TstMainRegister : public QObject
{
    Q_OBJECT
private slots:
    void keyOpensRegisterAndCopyFillsCurrentOrder();
    void backupFromTheMenu();
};

void TstMainRegister::keyOpensRegisterAndCopyFillsCurrentOrder()
{
    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    BdFixture fx;
    fx.addItem(4, 1000, 2000, 700.25, "Профиль А");
    fx.addItem(4, 1200, 1000, 300, "Профиль Б");
    fx.insert("Zakaz", {{"ZNumber", 4.0}, {"ZName", "Иванов"}});
    auto fmMain = std::make_unique<TfmMain>();
    auto *fmKarta = new TfmKarta(fmMain.get());
    auto *fmOptions = new TfmOptions(fmMain.get());
    TData data;
    data.setExecutableFile(fx.exeFile());
    // The dialogs are created with the window as parent, so Qt deletes them with it; data is a
    // local that stays owned by the test.
    fmMain->attach({&data,
                    fmKarta,
                    fmOptions,
                    new TfmProfil(&data, fmMain.get()),
                    new TfmMex(&data, fmMain.get()),
                    new TfmLock(&data, fmMain.get()),
                    new TfmAtributs(&data, fmMain.get()),
                    new TfmPrint(&data, fmMain.get()),
                    new TfmIn(fmMain.get()),
                    new TfmAbout(fmMain.get())});
    fmMain->show();
    fmMain->activateWindow();
    // The shortcut is sent as a key event and needs an active window, not merely a visible one.
    QVERIFY(QTest::qWaitForWindowActive(fmMain.get()));

    QString opened;
    // Queued before the key press because keyClick does not return while the modal register is
    // open; the timer fires inside that dialog's event loop. With no dialog, opened stays empty
    // and the comparison below fails.
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        opened = w ? w->objectName() : QString();
        if (w)
            w->findChild<QPushButton *>("btnCopy")->click();
        // Closes the register, which lets the blocked keyClick return.
        if (w)
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::keyClick(fmMain.get(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(opened, QStringLiteral("fmKarta"));
    QCOMPARE(errors, QStringList());
    // The copied items are the current order's, shown with their total.
    QCOMPARE(data.QDavirid.recordCount(), 2);
    fmMain->findChild<KWizardPage *>("KWizardInteriorPage5")
        ->ensureBuilt(); // the total given before it was built
    // 700.25 + 300 = 1000.25, the sum of the two fixture items.
    QCOMPARE(fmMain->findChild<QLabel *>("lbAllSum")->text(), moneyText2(1000.25));
    // The copy leaves the two source rows under order 4 and adds two with ZID 0, the value that
    // marks the current order's items.
    QCOMPARE(fx.rows("Davirid", {"ZID"}), QList<QVariantList>({{4}, {4}, {0}, {0}}));
    // data was declared after fmMain and would be destroyed first, so the window and the dialogs
    // holding its address are taken down here while it still exists.
    fmMain.reset();
    setErrorSink({});
}

void TstMainRegister::backupFromTheMenu()
{
    QStringList errors;
    setErrorSink([&errors](const QString &t) { errors.append(t); });
    BdFixture fx;
    fx.insert("Zakaz", {{"ZNumber", 4.0}, {"ZName", "Иванов"}});
    QTemporaryDir dest;
    {
        // No backup recorded yet in the test's own settings.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "SoftWare", "Davirid");
        s.remove("BackupFolder");
        s.remove("LastBackup");
    }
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
    QVERIFY(QTest::qWaitForWindowExposed(fmMain.get()));
    auto *menu = fmMain->findChild<QMenu *>("mnOrders");
    auto *lastBackup = fmMain->findChild<QAction *>("acLastBackup");
    QVERIFY(menu && lastBackup);
    // Emitting the signal refreshes the entry without opening a popup, which would need closing
    // again.
    emit menu->aboutToShow();
    QCOMPARE(lastBackup->text(), QStringLiteral("Резервных копий ещё не было"));
    QVERIFY(!lastBackup->isEnabled());
    // The folder dialog: the destination chosen; then the report of the folder made.
    QString told;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(dest.path());
        dialog->selectFile(dest.path());
        // Queued before the folder dialog is accepted, so that it runs in the event loop of the
        // message box that follows.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            told = box->text();
            box->accept();
        });
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // Returns only after both dialogs have been closed by the timers above.
    fmMain->findChild<QAction *>("acBackup")->trigger();
    QCOMPARE(errors, QStringList());
    const QStringList made = QDir(dest.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    QCOMPARE(told,
             QStringLiteral("Копия базы сохранена в папке «%1».")
                 .arg(dest.path() + "/" + made.at(0)));
    // The menu tells when it was made, to the minute: the minute of the copy's own name (which
    // has the second), or the next one when the copy ended across a minute's turn.
    emit menu->aboutToShow();
    // Skips a three-character prefix and reads 17 characters of date and time. A stamp ending in
    // 115958 allows 11:59 or, a minute later, 12:00.
    const QDateTime stamp = QDateTime::fromString(made.at(0).mid(3, 17), "yyyy-MM-dd-HHmmss");
    const QString prefix = QStringLiteral("Последняя резервная копия: ");
    const QStringList minutes = {prefix + stamp.toString("dd.MM.yyyy HH:mm"),
                                 prefix + stamp.addSecs(60).toString("dd.MM.yyyy HH:mm")};
    QVERIFY2(minutes.contains(lastBackup->text()), qPrintable(lastBackup->text()));
    // The copy holds the order.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst-main-backup");
    {
        db.setDatabaseName(dest.path() + "/" + made.at(0) + "/Zakaz.DB");
        QVERIFY(db.open());
        // The query lives in this block so that it is gone before the connection is closed and
        // removed.
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT ZName FROM Zakaz"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Иванов"));
    }
    db.close();
    // Drops the last handle to the connection; removeDatabase warns if one is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("tst-main-backup");
    fmMain.reset();
    setErrorSink({});
}

// Supplies a main with a QApplication, which widgets require.
QTEST_MAIN(TstMainRegister)
#include "tst_main_register.moc"
