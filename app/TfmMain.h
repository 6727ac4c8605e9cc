#pragma once

#include "pricing/ICalcView.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QDialog;
class QMenu;

class Calculator;
class KWizard;
class LockPage;
class MechanismPage;
class OrderPage;
class ProfilePage;
class ResultPage;
class TData;
class TfmIn;
class TfmColor;
class TfmKarta;
class TfmOptions;
class TfmPrint;
struct ResultPageHeader;

// The main window: the calculator wizard of five pages (profile, mechanism, lock, order,
// result), its menus and the handlers that wire the pages to the pricing logic, the report
// and the dialogs. Each page builds its own controls and hands out their values; the pricing
// logic gets them gathered (CalcValues) and writes back through ICalcView, which the window
// answers from the pages, and the data module fills the lock page's attribute lists.
class TfmMain : public QMainWindow, public ICalcView
{
    Q_OBJECT
public:
    // The objects created after the main window at start-up, which it works with.
    struct Parts
    {
        TData *Data = nullptr;
        TfmKarta *fmKarta = nullptr;
        TfmOptions *fmOptions = nullptr;
        // The catalog windows: only opened.
        QDialog *fmProfil = nullptr;
        QDialog *fmMex = nullptr;
        QDialog *fmLock = nullptr;
        QDialog *fmAtributs = nullptr;
        TfmPrint *fmPrint = nullptr;
        TfmIn *fmIn = nullptr;
        QDialog *fmAbout = nullptr;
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

    // The input box the price change asks; tests put their own in.
    using InputBox
        = std::function<QString(const QString &caption, const QString &prompt, const QString &text)>;
    void setInputBox(InputBox box) { m_inputBox = std::move(box); }

    // Operations.
    // Opens the data; on a server, then offers the unsaved items that seats which ended without
    // closing left there, to be added to the order being collected.
    void OpenData();

    // Handlers, under the names of the window's design (what each answers is on its line).
    void FormShow();
    // Entering the profile page (1), the mechanism page (2), leaving the lock page by «Далее»
    // (3), entering the order page (5) and the result page (4); «Отмена» of the wizard.
    bool KWizardInteriorPage1EnterPage();
    bool KWizardInteriorPage2EnterPage();
    void KWizardInteriorPage3FinishButtonClick(bool &stop);
    bool KWizardInteriorPage5EnterPage();
    void KWizardInteriorPage4Page();
    void KWizard1CancelButtonClick();
    void seWidthChange();     // the width or the height typed
    void cbAllClick();        // «Показать все виды профиля»
    void cbAllMexClick();     // «Показать все механизмы управления»
    void clbAtributsClick();  // an accessory ticked in the lock page's list of names
    void clbPriceClick();     // an accessory ticked in the lock page's list of prices
    void SpeedButton1Click(); // «Распечатать» on the result page
    void SpeedButton2Click(); // «Добавить тамбен» (and the item list's «Добавть»)
    void SpeedButton3Click(); // «Удалить тамбен» (and the item list's «Удалить»)
    void N14Click();          // the item list's «Изменить цену»
    void DBGrid1DblClick(); // an item double-clicked: its price changed
    void N6Click(); // «Настройки» → «Добавить/изменить профиль»
    void N8Click(); // «Настройки» → «Добавить/изменить механизм управления»
    void N9Click(); // «Настройки» → «Добавить/изменить запорный механизм»
    void N10Click(); // «Настройки» → «Добавить/изменить атрибут»
    void N11Click(); // «Настройки» → «Параметры»
    void N7Click();  // «Настройки» → «Настройка принтера»
    void N2Click();  // «О Программе»
    // The order register: opened from the menu (Ctrl+K); its orders printed again, copied in.
    void OrdersClick();
    void reprintOrder(qint64 number);
    // The result page's second print command: the production sheet of the order being
    // collected, or of the order just printed once it is empty; and that of a stored order.
    // The colour catalog's editor («Настройки» → «Добавить/изменить цвет»), then the profile
    // page's colours read again.
    void ColorsClick();
    void refreshColors();
    void workshopSheetClick();
    void printWorkshopSheetOf(qint64 number);
    void refreshCurrentOrder();
    // A backup of the BD folder into a dated folder under a folder the user picks.
    void BackupClick();
    void showLastBackup();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Controls.
    KWizard *KWizard1 = nullptr;                   // the wizard; its pages by the design's numbers:
    ProfilePage *KWizardInteriorPage1 = nullptr;   // profile, width and height
    MechanismPage *KWizardInteriorPage2 = nullptr; // lifting mechanism
    LockPage *KWizardInteriorPage3 = nullptr;      // lock and accessories
    OrderPage *KWizardInteriorPage5 = nullptr;     // the order's items and total
    ResultPage *KWizardInteriorPage4 = nullptr;    // the order form's preview and print

    QMenu *N1 = nullptr;   // «Настройки»
    QAction *N6 = nullptr; // «Добавить/изменить профиль»
    QAction *N8 = nullptr; // «Добавить/изменить механизм управления»
    QAction *N9 = nullptr; // «Добавить/изменить запорный механизм»
    QAction *N10 = nullptr;       // «Добавить/изменить атрибут»
    QAction *acColors = nullptr;  // «Добавить/изменить цвет»
    TfmColor *m_colors = nullptr; // the colour catalog's editor, made when first opened
    QAction *N11 = nullptr;       // «Параметры»
    QAction *N7 = nullptr;        // «Настройка принтера»
    QAction *N2 = nullptr;        // «О Программе» (on the menu bar)
    QMenu *mnOrders = nullptr;
    QAction *acOrders = nullptr;
    QAction *acBackup = nullptr;
    QAction *acLastBackup = nullptr; // when the last backup was made (not a command)
    QMenu *PopupMenu1 = nullptr;     // the item list's context menu
    QAction *N14 = nullptr;          // «Изменить цену»
    QAction *N12 = nullptr;          // «Удалить»
    QAction *N13 = nullptr;          // «Добавть»

    void buildMenus();
    // The order form's header as the settings give it: logo, firm name, address, telephone.
    ResultPageHeader resultPageHeader() const; // the firm's header and the order's goods total
    // Runs a pricing handler under the default error handler; nothing before the data is attached.
    bool runCalc(void (Calculator::*handler)());
    // The same for a handler that works on the controls' values, gathered as it starts.
    bool runCalc(void (Calculator::*handler)(const CalcValues &));
    void showModal(QDialog *dialog);
    // «Распечатать» on an order with no items: says so and offers this run's last stored order.
    void offerLastOrderAgain();
    // The items that closing would delete (none when the tables cannot be written), and the
    // question whether to close when there are any.
    int itemsLostOnClose() const;
    bool confirmClose();
    // The server setting of «Параметры», on OK: unchanged, nothing happens; with items in the
    // current order, it waits for the next start (the user is told); else the data moves to
    // that store now, or stays where it is when it cannot be opened there (throws why).
    void useServerSetting(const QString &server);
    void switchStorage(const QString &server);
    void offerAbandonedItems();

    Parts m_parts;
    std::unique_ptr<Calculator> m_calc;
    InputBox m_inputBox;
    bool m_itemPendingAtStart = false;
    bool m_placeRestored = false;
};
