#include "app/TfmAbout.h"
#include "app/TfmMain.h"
#include "common/BdFixture.h"
#include "data/ErrorGuard.h"
#include "data/NumText.h"
#include "data/TData.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmKarta.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The register as the main window opens and uses it.
class TstMainRegister : public QObject
{
    Q_OBJECT
private slots:
    void keyOpensRegisterAndCopyFillsCurrentOrder();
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
    fmMain->attach({&data, fmKarta, fmOptions, new TfmProfil(&data, fmMain.get()), new TfmMex(&data, fmMain.get()),
                    new TfmLock(&data, fmMain.get()), new TfmAtributs(&data, fmMain.get()),
                    new TfmPrint(&data, fmMain.get()), new TfmIn(fmMain.get()), new TfmAbout(fmMain.get())});
    fmMain->show();
    fmMain->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fmMain.get()));

    QString opened;
    QTimer::singleShot(0, [&] {
        QWidget *w = QApplication::activeModalWidget();
        opened = w ? w->objectName() : QString();
        if (w)
            w->findChild<QPushButton *>("btnCopy")->click();
        if (w)
            QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::keyClick(fmMain.get(), Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(opened, QStringLiteral("fmKarta"));
    QCOMPARE(errors, QStringList());
    // The copied items are the current order's, shown with their total.
    QCOMPARE(data.QDavirid.recordCount(), 2);
    QCOMPARE(fmMain->lbAllSum->text(), moneyText2(1000.25));
    QCOMPARE(fx.rows("Davirid", {"ZID"}), QList<QVariantList>({{4}, {4}, {0}, {0}}));
    fmMain.reset();
    setErrorSink({});
}

QTEST_MAIN(TstMainRegister)
#include "tst_main_register.moc"
