#pragma once

#include "dbwidgets/DbGrid.h"
#include "dbwidgets/DbMemo.h"
#include "KWizard.h"
#include "SpinField.h"

#include "data/TData.h"
#include "pricing/ICalcView.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

class Calculator;
class QRPreview;
class TfmAbout;
class TfmAtributs;
class TfmIn;
class TfmKarta;
class TfmLock;
class TfmMex;
class TfmOptions;
class TfmPrint;
class TfmProfil;

// The main window: the calculator wizard of five pages (profile, mechanism, lock, order,
// result), its menus and the handlers that wire the pages to the pricing logic, the report
// and the dialogs. The pricing logic gets the controls' values (CalcValues) and writes back through ICalcView,
// and by the data module's attribute hook through IAttributeLists.
class TfmMain : public QMainWindow, public ICalcView, public IAttributeLists
{
    Q_OBJECT
public:
    // The objects created after the main window at start-up, which it works with.
    struct Parts
    {
        TData *Data = nullptr;
        TfmKarta *fmKarta = nullptr;
        TfmOptions *fmOptions = nullptr;
        TfmProfil *fmProfil = nullptr;
        TfmMex *fmMex = nullptr;
        TfmLock *fmLock = nullptr;
        TfmAtributs *fmAtributs = nullptr;
        TfmPrint *fmPrint = nullptr;
        TfmIn *fmIn = nullptr;
        TfmAbout *fmAbout = nullptr;
    };

    explicit TfmMain(QWidget *parent = nullptr);
    ~TfmMain() override;

    // Hands the window the other objects; the data-bound controls bind to Data's datasets.
    void attach(const Parts &parts);
    const Parts &parts() const { return m_parts; }
    Calculator *calculator() const { return m_calc.get(); }

    // What the controls hold now, as the pricing handlers get it.
    CalcValues calcValues() const;

    // ICalcView
    void setAreaText(const QString &text) override;
    void setMassText(const QString &text) override;
    void setTotalText(const QString &text) override;
    QString inputBox(const QString &caption, const QString &prompt, const QString &text) override;

    // IAttributeLists
    void clearAttributeLists() override;
    void appendAttributeName(const QString &name) override;
    void appendAttributePrice(const QString &priceText) override;

    // The input box the price change asks; tests put their own in.
    using InputBox = std::function<QString(const QString &caption, const QString &prompt, const QString &text)>;
    void setInputBox(InputBox box) { m_inputBox = std::move(box); }

    // Operations.
    void OpenData();

    // Handlers.
    void FormShow();
    bool KWizardInteriorPage1EnterPage();
    bool KWizardInteriorPage2EnterPage();
    void KWizardInteriorPage3FinishButtonClick(bool &stop);
    bool KWizardInteriorPage5EnterPage();
    void KWizardInteriorPage4Page();
    void KWizard1CancelButtonClick();
    void seWidthChange();
    void cbAllClick();
    void cbAllMexClick();
    void clbAtributsClick();
    void clbPriceClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void N14Click();
    void DBGrid1DblClick();
    void N6Click();
    void N8Click();
    void N9Click();
    void N10Click();
    void N11Click();
    void N7Click();
    void N2Click();
    // The order register: opened from the menu (Ctrl+K); its orders printed again, copied in.
    void OrdersClick();
    void reprintOrder(qint64 number);
    void refreshCurrentOrder();
    // A backup of the BD folder into a dated folder under a folder the user picks.
    void BackupClick();

    // Controls.
    KWizard *KWizard1 = nullptr;
    KWizardPage *KWizardInteriorPage1 = nullptr;
    KWizardPage *KWizardInteriorPage2 = nullptr;
    KWizardPage *KWizardInteriorPage3 = nullptr;
    KWizardPage *KWizardInteriorPage5 = nullptr;
    KWizardPage *KWizardInteriorPage4 = nullptr;

    DbGrid *dbgProfil = nullptr;
    QWidget *Panel3 = nullptr;
    QLabel *Label1 = nullptr;
    SpinField *seWidth = nullptr;
    QLabel *Label2 = nullptr;
    SpinField *seHeight = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *lbSqr = nullptr;
    QCheckBox *cbAll = nullptr;

    QWidget *Panel2 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *lbMass = nullptr;
    QCheckBox *cbAllMex = nullptr;
    DbGrid *dbgMexanizm = nullptr;

    DbGrid *dbgLock = nullptr;
    DbMemo *dbmLock = nullptr;
    DbMemo *dbmAtributs = nullptr;
    QListWidget *clbAtributs = nullptr;
    QListWidget *clbPrice = nullptr;

    DbGrid *DBGrid1 = nullptr;
    QWidget *Panel4 = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    QPushButton *SpeedButton3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *lbAllSum = nullptr;

    QRPreview *QRPreview1 = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *SpeedButton1 = nullptr;

    QMenu *N1 = nullptr;
    QAction *N6 = nullptr;
    QAction *N8 = nullptr;
    QAction *N9 = nullptr;
    QAction *N10 = nullptr;
    QAction *N11 = nullptr;
    QAction *N7 = nullptr;
    QAction *N2 = nullptr;
    QMenu *mnOrders = nullptr;
    QAction *acOrders = nullptr;
    QAction *acBackup = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N14 = nullptr;
    QAction *N12 = nullptr;
    QAction *N13 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildProfilPage();
    void buildMexanizmPage();
    void buildLockPage();
    void buildOrderPage();
    void buildResultPage();
    void buildMenus();
    void mirrorAttributes(QListWidget *clicked, QListWidget *other);
    // Runs a pricing handler under the default error handler; nothing before the data is attached.
    bool runCalc(void (Calculator::*handler)());
    // The same for a handler that works on the controls' values, gathered as it starts.
    bool runCalc(void (Calculator::*handler)(const CalcValues &));
    template<typename Dialog>
    void showModal(Dialog *dialog);

    Parts m_parts;
    std::unique_ptr<Calculator> m_calc;
    InputBox m_inputBox;
    bool m_itemPendingAtStart = false;
    bool m_placeRestored = false;
};
