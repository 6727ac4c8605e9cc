/*
 * Runs the main window: a wizard that collects an order item by item, prints it and starts the
 * next, with menus for the catalogs, the settings, the stored orders and the backup. Page signals
 * and wizard callbacks end in small handlers that mostly call the Calculator through runCalc(); it
 * reads the inputs from calcValues() and writes results back through the set...Text() methods. The
 * constructor works without data; attach() later hands over the other windows and the data module
 * and creates the Calculator. Showing the window opens the data, and closing it deletes the
 * unsaved items after a question.
 */
#include "TfmMain.h"
#include "ProgramIcon.h"

#include "IdleWarmUp.h"
#include "KWizard.h"
#include "LockPage.h"
#include "MechanismPage.h"
#include "OrderPage.h"
#include "ProfilePage.h"
#include "ResultPage.h"
#include "WindowPlace.h"

#include "base/ErrorGuard.h"
#include "data/SettingsStore.h"
#include "dialogs/TfmKarta.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfilGeom.h"
#include "orders/OrderRegister.h"
#include "pricing/Calculator.h"
#include "pricing/ColorCatalog.h"
#include "report/OrderForm.h"
#include "report/view/QRPreviewBar.h"
#include "report/view/StoredOrder.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "report/view/WorkshopSheet.h"
#include "store/Connection.h"
#include "store/DbFolder.h"
#include "store/StoredNames.h"
#include "store/TableBackup.h"
#include "text/AmountInWords.h"
#include "text/NumText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#ifdef SHUTTER_REPORTS
#include "reports/TfmReports.h"
#endif
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

TfmMain::TfmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Защитные Тамбены"));
    setWindowIcon(programIcon());

    KWizard1 = new KWizard(this);
    KWizard1->setObjectName(QStringLiteral("KWizard1"));
    setCentralWidget(KWizard1);

    // The order of the addPage() calls is the order of the wizard's steps, and the numbers in the
    // names do not follow it: the order page, KWizardInteriorPage5, comes before the result page,
    // KWizardInteriorPage4.
    KWizardInteriorPage1 = new ProfilePage(KWizard1);
    KWizard1->addPage(KWizardInteriorPage1);
    KWizardInteriorPage2 = new MechanismPage(KWizard1);
    KWizard1->addPage(KWizardInteriorPage2);
    KWizardInteriorPage3 = new LockPage(KWizard1);
    KWizard1->addPage(KWizardInteriorPage3);
    KWizardInteriorPage5 = new OrderPage(KWizard1);
    KWizard1->addPage(KWizardInteriorPage5);
    KWizardInteriorPage4 = new ResultPage(KWizard1);
    KWizard1->addPage(KWizardInteriorPage4);

    using B = KWizardPage;
    // The lock page offers Finish in place of Next; its handler below moves on to the order page.
    // The order page leaves Back disabled: its enter handler has already asked the calculator to
    // add the pending item.
    KWizardInteriorPage3->setVisibleButtons(B::Back | B::Finish | B::Cancel);
    KWizardInteriorPage5->setEnabledButtons(B::Next | B::Finish | B::Cancel);
    KWizardInteriorPage4->setEnabledButtons(B::Back | B::Finish | B::Cancel);

    // Needs the pages to exist, as the popup menu is connected to the order page, and has to come
    // before the resize below, which asks for the menu bar's height.
    buildMenus();

    connect(KWizardInteriorPage1, &ProfilePage::dimensionChanged, this, &TfmMain::seWidthChange);
    connect(KWizardInteriorPage1, &ProfilePage::showAllClicked, this, &TfmMain::cbAllClick);
    connect(KWizardInteriorPage2, &MechanismPage::showAllClicked, this, &TfmMain::cbAllMexClick);
    connect(KWizardInteriorPage3, &LockPage::namesClicked, this, &TfmMain::clbAtributsClick);
    connect(KWizardInteriorPage3, &LockPage::pricesClicked, this, &TfmMain::clbPriceClick);
    connect(KWizardInteriorPage5, &OrderPage::addClicked, this, &TfmMain::SpeedButton2Click);
    connect(KWizardInteriorPage5, &OrderPage::deleteClicked, this, &TfmMain::SpeedButton3Click);
    connect(KWizardInteriorPage5, &OrderPage::itemDoubleClicked, this, &TfmMain::DBGrid1DblClick);
    connect(KWizardInteriorPage4, &ResultPage::printClicked, this, &TfmMain::SpeedButton1Click);
    connect(KWizardInteriorPage4,
            &ResultPage::workshopSheetClicked,
            this,
            &TfmMain::workshopSheetClick);

    // Page events; every handler runs under the default error handler.
    KWizardInteriorPage1->OnEnterPage = [this](KWizardPage *) {
        return KWizardInteriorPage1EnterPage();
    };
    KWizardInteriorPage2->OnEnterPage = [this](KWizardPage *) {
        return KWizardInteriorPage2EnterPage();
    };
    KWizardInteriorPage3->OnFinishButtonClick = [this](bool &stop) {
        KWizardInteriorPage3FinishButtonClick(stop);
    };
    KWizardInteriorPage5->OnEnterPage = [this](KWizardPage *) {
        return KWizardInteriorPage5EnterPage();
    };
    KWizardInteriorPage4->OnPage = [this] { KWizardInteriorPage4Page(); };
    KWizard1->OnCancelButtonClick = [this] { KWizard1CancelButtonClick(); };

    // The client area holds the wizard at 637 x 448; the window opens centred and resizable,
    // never smaller than that: the pages' strips are laid out for it. A size and place of its
    // last run are put back when it is shown.
    resize(637, 448 + menuBar()->sizeHint().height());
    // In each direction the larger of the two sizes counts, so a minimum size hint above 637 x 448
    // plus the menu bar still wins.
    setMinimumSize(size().expandedTo(minimumSizeHint()));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // Building the window ends with the wizard activating its first page.
    KWizard1->firstPage();

    // What the result page's first entry would read and load: the preview bar's pictures, the
    // order form's fonts on the measuring devices and on the screen, its pictures; the
    // register's window made with the system (not shown, its controls not built).
    prepareAfterFirstPaint(this,
                           {[this] { QRPreviewBar::prepareIcons(style()); },
                            [this] { prepareOrderForm(logicalDpiX()); },
                            [this] {
                                if (m_parts.fmKarta)
                                    m_parts.fmKarta->winId();
                            }});
}

TfmMain::~TfmMain() = default;

// Builds the menu bar and the popup menu of the order's items. Object names are set on the menus
// and actions so that they can be found by name; a top-level menu shares its name with its
// menuAction().
void TfmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    N1 = bar->addMenu(QStringLiteral("Настройки"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->menuAction()->setObjectName(QStringLiteral("N1"));
    // Creates a named action and ties it to a handler of this window. Handlers take no arguments,
    // so the checked state sent by triggered() is dropped.
    auto addItem =
        [this](QMenu *menu, const QString &name, const QString &text, void (TfmMain::*handler)()) {
            QAction *a = menu->addAction(text);
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, handler);
            return a;
        };
    N6 = addItem(N1,
                 QStringLiteral("N6"),
                 QStringLiteral("Добавить/изменить профиль"),
                 &TfmMain::N6Click);
    N8 = addItem(N1,
                 QStringLiteral("N8"),
                 QStringLiteral("Добавить/изменить механизм управления "),
                 &TfmMain::N8Click);
    N9 = addItem(N1,
                 QStringLiteral("N9"),
                 QStringLiteral("Добавить/изменить запорный механизм"),
                 &TfmMain::N9Click);
    N10 = addItem(N1,
                  QStringLiteral("N10"),
                  QStringLiteral("Добавить/изменить атрибут"),
                  &TfmMain::N10Click);
    acColors = addItem(N1,
                       QStringLiteral("acColors"),
                       QStringLiteral("Добавить/изменить цвет"),
                       &TfmMain::ColorsClick);
    N11 = addItem(N1, QStringLiteral("N11"), QStringLiteral("Параметры"), &TfmMain::N11Click);
    N7 = addItem(N1, QStringLiteral("N7"), QStringLiteral("Настройка принтера"), &TfmMain::N7Click);
    mnOrders = bar->addMenu(QStringLiteral("Заказы"));
    mnOrders->setObjectName(QStringLiteral("mnOrders"));
    mnOrders->menuAction()->setObjectName(QStringLiteral("mnOrders"));
    acOrders = addItem(mnOrders,
                       QStringLiteral("acOrders"),
                       QStringLiteral("Заказы…"),
                       &TfmMain::OrdersClick);
    acOrders->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    addAction(acOrders); // the key works wherever the focus is in the window
#ifdef SHUTTER_REPORTS
    // «Отчёты…» (Ctrl+R): the sales figures of a period; the window is made when first opened.
    QAction *acReports = mnOrders->addAction(QStringLiteral("Отчёты…"));
    acReports->setObjectName(QStringLiteral("acReports"));
    acReports->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    addAction(acReports);
    connect(acReports, &QAction::triggered, this, [this] {
        guarded([this] {
            if (!m_parts.Data)
                return;
            // The window is made once and kept as a direct child under this name; later openings
            // find it again and refresh its firm name, its date and its figures.
            auto *reports = findChild<TfmReports *>(QStringLiteral("fmReports"),
                                                    Qt::FindDirectChildrenOnly);
            if (!reports)
                reports = new TfmReports(m_parts.Data->Db, this);
            if (m_parts.fmOptions)
                reports->setFirmName(m_parts.fmOptions->firmHeader().firmName);
            reports->setToday(QDate::currentDate());
            reports->refresh();
            reports->exec();
        });
    });
#endif
    acBackup = addItem(mnOrders,
                       QStringLiteral("acBackup"),
                       QStringLiteral("Резервная копия базы…"),
                       &TfmMain::BackupClick);
    // When the last backup was made (by this menu or by the database tool), read as the menu opens.
    acLastBackup = mnOrders->addAction(QString());
    acLastBackup->setObjectName(QStringLiteral("acLastBackup"));
    // Disabled because the entry is a line of information and not a command; showLastBackup()
    // fills in its text.
    acLastBackup->setEnabled(false);
    connect(mnOrders, &QMenu::aboutToShow, this, &TfmMain::showLastBackup);
    N2 = bar->addAction(QStringLiteral("О Программе"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N2, &QAction::triggered, this, &TfmMain::N2Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The popup's entries for deleting and adding share their handlers with the order page's
    // buttons, so both ways ask the same question and take the same steps.
    N14 = addItem(PopupMenu1,
                  QStringLiteral("N14"),
                  QStringLiteral("Изменить цену"),
                  &TfmMain::N14Click);
    N12 = addItem(PopupMenu1,
                  QStringLiteral("N12"),
                  QStringLiteral("Удалить"),
                  &TfmMain::SpeedButton3Click);
    N13 = addItem(PopupMenu1,
                  QStringLiteral("N13"),
                  QStringLiteral("Добавть"),
                  &TfmMain::SpeedButton2Click);
    // The right mouse button and the context-menu key on the order's items.
    connect(KWizardInteriorPage5,
            &OrderPage::contextMenuRequested,
            PopupMenu1,
            [this](const QPoint &pos) { PopupMenu1->popup(pos); });
}

// Joins the window with the data module and the dialogs. Without a data module it just stores the
// parts: no Calculator is made, no page is bound, and the handlers that need either do nothing.
// The other parts are optional and are tested one by one.
void TfmMain::attach(const Parts &parts)
{
    m_parts = parts;
    TData *data = parts.Data;
    if (!data)
        return;
    // The Calculator works on the data module and sees this window as its view, through
    // calcValues(), the text setters and inputBox().
    m_calc = std::make_unique<Calculator>(*data, *this);
    // Catches up on the first page's entry, which happened in the constructor before there was a
    // Calculator.
    if (m_itemPendingAtStart)
        m_calc->beginItem();
    data->setAttributeLists(&KWizardInteriorPage3->attributeList());

    namespace F = StoredNames::Fields;
    KWizardInteriorPage1->bind(&data->QProfil,
                               {{F::profileName, QStringLiteral("Наименование"), 296},
                                {F::profileRetailPrice, QStringLiteral("Цена"), 0},
                                {F::profileWholesalePrice, QStringLiteral("Цена (опт)"), 0},
                                {F::profileMaxWidth, QStringLiteral("Макс. ширина"), 83},
                                {F::profileMaxArea, QStringLiteral("Макс. площадь"), 87}});
    KWizardInteriorPage2->bind(&data->QMexanizm,
                               {{F::mechanismName, QStringLiteral("Наименование"), 386},
                                {F::mechanismPrice, QStringLiteral("Цена"), 69},
                                {F::mechanismLoad, QStringLiteral("Грузоподемность"), 111}});
    KWizardInteriorPage3->bind(&data->QLock,
                               {{F::lockName, QStringLiteral("Наименование"), 217},
                                {F::lockPrice, QStringLiteral("Цена"), 61}},
                               &data->Atributs);
    KWizardInteriorPage5->bind(&data->QDavirid,
                               {{F::itemWidth, QStringLiteral("Ширина"), 57},
                                {F::itemHeight, QStringLiteral("Высота"), 58},
                                {F::itemProfile, QStringLiteral("Профиль"), 130},
                                {F::itemMechanism, QStringLiteral("Механизм управ."), 102},
                                {F::itemLock, QStringLiteral("Запор. механ."), 80},
                                {F::itemAttributes, QStringLiteral("Атрибуты"), 120},
                                {F::itemPrice, QStringLiteral("Цена"), 0}});
    if (parts.fmIn)
        parts.fmIn->setDatabase(&data->Db);
    if (parts.fmKarta) {
        parts.fmKarta->setDatabase(&data->Db);
        connect(parts.fmKarta, &TfmKarta::reprintRequested, this, &TfmMain::reprintOrder);
        connect(parts.fmKarta,
                &TfmKarta::workshopSheetRequested,
                this,
                &TfmMain::printWorkshopSheetOf);
        // Items copied from a stored order change the current order's table behind the
        // Calculator's back, so it has to read them again.
        connect(parts.fmKarta, &TfmKarta::copiedIntoCurrent, this, [this] {
            refreshCurrentOrder();
        });
    }
    if (parts.fmOptions)
        parts.fmOptions->setServerChange(
            [this](const QString &server) { useServerSetting(server); });
    // A printed order's items have left the current order (listed and totalled again by the
    // print): the next order starts, with no customer in the dialog, and the result page shows it.
    if (parts.fmPrint)
        connect(parts.fmPrint, &TfmPrint::orderStored, this, [this] {
            if (m_parts.fmIn)
                m_parts.fmIn->startNewOrder();
            // The pages are built again only if the result page is the one being looked at;
            // otherwise its next entry builds them.
            if (KWizard1->activePage() == KWizardInteriorPage4)
                KWizardInteriorPage4Page();
        });
}

// ---- ICalcView ----

CalcValues TfmMain::calcValues() const
{
    // A snapshot of the inputs spread over the pages, taken afresh for each calculation. Widths,
    // heights and the threshold stay as typed text, so reading them as numbers is left to the
    // receiver. Without an options dialog the threshold is a null string.
    CalcValues v;
    v.widthText = KWizardInteriorPage1->widthText();
    v.heightText = KWizardInteriorPage1->heightText();
    v.allProfiles = KWizardInteriorPage1->showAll();
    v.allMechanisms = KWizardInteriorPage2->showAll();
    v.attributes = KWizardInteriorPage3->attributes();
    v.thresholdText = m_parts.fmOptions ? m_parts.fmOptions->wholesaleThresholdText() : QString();
    const ColorCatalog::Choice color = KWizardInteriorPage1->color();
    v.colorName = color.name;
    v.colorSurcharge = color.surcharge;
    return v;
}

// This setter and the next two carry the Calculator's results to the pages: the area to the
// profile page, the mass to the mechanism page and the total to the order page.
void TfmMain::setAreaText(const QString &text)
{
    KWizardInteriorPage1->setAreaText(text);
}
void TfmMain::setMassText(const QString &text)
{
    KWizardInteriorPage2->setMassText(text);
}
void TfmMain::setTotalText(const QString &text)
{
    KWizardInteriorPage5->setTotalText(text);
}

// Asks for one line of text. Cancel gives back the text that was passed in, so a caller cannot
// tell it from an unchanged answer.
QString TfmMain::inputBox(const QString &caption, const QString &prompt, const QString &text)
{
    // A function set in m_inputBox answers in place of the dialog.
    if (m_inputBox)
        return m_inputBox(caption, prompt, text);
    QInputDialog box(this);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(text);
    // Wide enough for the whole caption in the title bar.
    if (auto *edit = box.findChild<QLineEdit *>())
        edit->setMinimumWidth(box.fontMetrics().horizontalAdvance(caption) * 2 + 100);
    return box.exec() == QDialog::Accepted ? box.textValue() : text;
}

// ---- Operations and handlers ----

void TfmMain::OpenData()
{
    if (!m_parts.Data)
        return;
    // The session's unsaved items carry its mark: 0 in a BD folder, one of its own on a server
    // that several seats share. Taken also when opening fails after connecting.
    const auto takeMark = qScopeGuard([this] {
        if (m_calc)
            m_calc->order().takeMark();
    });
    m_parts.Data->OpenData();
    refreshColors();
    offerAbandonedItems();
}

// Without a connection the list keeps the colours it had.
void TfmMain::refreshColors()
{
    if (m_parts.Data && m_parts.Data->Db.isConnected())
        KWizardInteriorPage1->setColors(ColorCatalog::choices(m_parts.Data->Db));
}

void TfmMain::ColorsClick()
{
    guarded([this] {
        if (!m_parts.Data)
            return;
        // The colour editor is made on first use and then kept for later openings.
        if (!m_colors)
            m_colors = new TfmColor(m_parts.Data, this);
        m_colors->edit();
        // Read again however the editor was closed, as the profile page offers these colours for
        // the item.
        refreshColors();
    });
}

namespace {

// A question with «Да» and «Нет», named for tests and screen readers; Esc answers «Нет».
// Returns whether «Да» was chosen.
bool askYesNo(QWidget *parent, const QString &objectName, const QString &text, bool yesIsDefault)
{
    QMessageBox box(QMessageBox::Question,
                    QCoreApplication::applicationName(),
                    text,
                    QMessageBox::NoButton,
                    parent);
    box.setObjectName(objectName);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yesIsDefault ? yes : no);
    // Closing the box by Esc or its title bar counts as a click on «Нет», so the function returns
    // false in those cases too.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

// Offers to add the abandoned items to the current order. It uses the data module without a test:
// m_calc is created only when there is one, so the check of m_calc covers both.
void TfmMain::offerAbandonedItems()
{
    if (!m_calc)
        return;
    OrderRegister reg(m_parts.Data->Db);
    const int count = reg.abandonedItemCount();
    if (count == 0)
        return;
    if (!askYesNo(
            this,
            QStringLiteral("mbAbandonedItems"),
            QStringLiteral(
                "На сервере остались несохранённые позиции заказа (%1 шт.): их не сохранило "
                "рабочее место, которое было закрыто без выхода из программы (например, при сбое "
                "или выключении компьютера).\n\nДобавить их в текущий заказ?\n\n«Нет» оставит их "
                "на сервере; программа спросит о них снова при следующем запуске.")
                .arg(count),
            true))
        return;
    // The items are taken over in the store first; the refresh then brings them into the list and
    // the total on screen.
    reg.takeAbandonedItems();
    refreshCurrentOrder();
}

// Handles errors itself, so a failed opening of the data does not keep the window from being
// shown.
void TfmMain::FormShow()
{
    guarded([this] { OpenData(); });
}

// Order matters here: the stored place is restored before the window appears, the data is opened
// next, and the focus is set after the base class has handled the event.
void TfmMain::showEvent(QShowEvent *event)
{
    // Only the window being shown runs FormShow; the window system's show events (a restore
    // from minimized) neither reopen the data nor move the focus.
    if (event->spontaneous()) {
        QMainWindow::showEvent(event);
        return;
    }
    // Restored on the first show only. A window hidden and shown again stays where the user left
    // it, though its data is opened again.
    if (!m_placeRestored) {
        m_placeRestored = true;
        guarded([this] { restoreWindowPlace(this, SettingsStore()); });
    }
    FormShow();
    QMainWindow::showEvent(event);
    if (KWizardPage *page = KWizard1->activePage()) {
        if (QWidget *w = page->firstFocusable())
            w->setFocus();
    }
}

// Counts the items that closing would delete, which are those under this session's mark. It gives
// 0 when there is no connection or the tables cannot be written, so no question is asked then.
int TfmMain::itemsLostOnClose() const
{
    TData *data = m_parts.Data;
    if (!m_calc || !data || !data->Db.isConnected() || !data->Db.writeProblem().isEmpty())
        return 0;
    return int(OrderRegister(data->Db).items(m_calc->order().mark()).size());
}

// Returns whether the window may close. With one item the question reads «В заказе 1 изделие.
// Закрыть программу и удалить его?», with three it has «3 изделия» and «их». Enter and Esc both
// answer «Нет», which keeps the items.
bool TfmMain::confirmClose()
{
    int items = 0;
    // A failed count is reported by guarded() and leaves 0 here, so the close goes on without the
    // question.
    guarded([&] { items = itemsLostOnClose(); });
    if (items == 0)
        return true;
    const QString text = QStringLiteral("В заказе %1 %2. Закрыть программу и удалить %3?")
                             .arg(items)
                             .arg(russianPlural(items,
                                                QStringLiteral("изделие"),
                                                QStringLiteral("изделия"),
                                                QStringLiteral("изделий")),
                                  items == 1 ? QStringLiteral("его") : QStringLiteral("их"));
    return askYesNo(this, QStringLiteral("closeConfirmation"), text, false);
}

// Runs the close in steps: the question, the pending comment, the deletion of the items, the
// window's place. Nothing is changed before the question is answered, and only the question and
// the deletion can stop the close.
void TfmMain::closeEvent(QCloseEvent *event)
{
    // Items of the order being collected are deleted at close: not without asking.
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    // The close query: the order's items are deleted and the data closed. It refuses only when
    // the salesperson keeps the items, or when deleting them fails (not when the tables cannot
    // be written at all: then nothing can be lost).
    // A comment typed into dbmAtributs is stored before the data closes, not dropped; a change
    // left pending in a catalog editor is not stored.
    guarded([this] {
        if (m_parts.Data && KWizardInteriorPage3->attributeCommentPending())
            m_parts.Data->Atributs.post();
    });
    // The result decides about the close: if closeOrder() fails, the event is ignored and the
    // window stays open. Without a Calculator there is nothing to delete and the close goes on.
    const bool ok = guarded([this] {
        if (m_calc)
            m_calc->closeOrder();
    });
    if (ok) {
        // Stored only once the close is certain. A failure here is handled but does not hold the
        // window open, as its result is not used.
        guarded([this] {
            SettingsStore store;
            storeWindowPlace(this, store);
        });
        event->accept();
    } else {
        event->ignore();
    }
}

// Runs a Calculator method under the error handler and returns false if it failed. Without a
// Calculator it does nothing and counts as a success, so early signals from the pages do no harm.
bool TfmMain::runCalc(void (Calculator::*handler)())
{
    return guarded([this, handler] {
        if (m_calc)
            (m_calc.get()->*handler)();
    });
}

// Collects what stands at the head of the order form: the total of the current items and the
// firm's details from the options. Parts that are absent leave their fields at the defaults and
// the total at 0.
ResultPageHeader TfmMain::resultPageHeader() const
{
    ResultPageHeader header;
    header.totalAmount = m_calc ? m_calc->order().itemsTotal() : 0.0;
    if (m_parts.fmOptions) {
        const FirmHeader firm = m_parts.fmOptions->firmHeader();
        header.logo = firm.logo;
        header.firmName = firm.firmName;
        header.firmAdress = firm.firmAddress;
        header.firmTelephone = firm.firmTelephone;
    }
    return header;
}

// The same for methods that need the pages' inputs. calcValues() is called inside the guarded
// part, so an error in reading the inputs is handled as well.
bool TfmMain::runCalc(void (Calculator::*handler)(const CalcValues &))
{
    return guarded([this, handler] {
        if (m_calc)
            (m_calc.get()->*handler)(calcValues());
    });
}

// Starts a new item on each entry to the first page. The result tells the wizard whether the
// handler succeeded.
bool TfmMain::KWizardInteriorPage1EnterPage()
{
    return guarded([this] {
        if (m_calc)
            m_calc->beginItem();
        else
            m_itemPendingAtStart = true;
    });
}

bool TfmMain::KWizardInteriorPage2EnterPage()
{
    return runCalc(&Calculator::showMassAndMechanisms);
}

// Finish on the lock page does not end the wizard: it goes on to the order page, whose enter
// handler adds the item just described. The stop flag is left as the wizard set it.
void TfmMain::KWizardInteriorPage3FinishButtonClick(bool &)
{
    guarded([this] { KWizard1->nextPage(); });
}

bool TfmMain::KWizardInteriorPage5EnterPage()
{
    return runCalc(&Calculator::addPendingItem);
}

// Builds the preview from the current order. Besides the wizard, the orderStored connection in
// attach() calls it, so that the page shows the next order after a print.
void TfmMain::KWizardInteriorPage4Page()
{
    guarded([this] {
        if (!m_parts.fmPrint)
            return;
        KWizardInteriorPage4->showPages(m_parts.fmPrint->resultPages(resultPageHeader()));
    });
}

// Cancel goes through close(), so closeEvent() asks its question just as it does for the title
// bar's button.
void TfmMain::KWizard1CancelButtonClick()
{
    guarded([this] { close(); });
}

// Reached by a change of either dimension, as the page has one signal for both; the Calculator
// gets width and height together from calcValues().
void TfmMain::seWidthChange()
{
    runCalc(&Calculator::dimensionsChanged);
}

void TfmMain::cbAllClick()
{
    runCalc(&Calculator::filterProfiles);
}

void TfmMain::cbAllMexClick()
{
    runCalc(&Calculator::filterMechanisms);
}

// The names and the prices are two lists of the same attributes. The flag says which one was
// clicked: true for the names, false for the prices.
void TfmMain::clbAtributsClick()
{
    guarded([this] { KWizardInteriorPage3->mirrorAttributes(true); });
}

void TfmMain::clbPriceClick()
{
    guarded([this] { KWizardInteriorPage3->mirrorAttributes(false); });
}

// Prints the current order, or offers the last stored one if the current order is empty. The
// customer dialog, the print holder and the Calculator are all needed; if one is absent, the click
// does nothing.
void TfmMain::SpeedButton1Click()
{
    guarded([this] {
        if (!m_parts.fmPrint || !m_parts.fmIn || !m_calc)
            return;
        if (m_parts.fmPrint->holdsNoItems(m_calc->order())) {
            offerLastOrderAgain();
            return;
        }
        runPrintCommand(*m_parts.fmIn, *m_parts.fmPrint, m_calc->order(), this);
    });
}

void TfmMain::offerLastOrderAgain()
{
    // Printing an empty order is what a second copy of the order just printed looks like:
    // nothing is stored, the stored order is offered instead.
    const qint64 last = m_parts.fmPrint->lastStoredNumber();
    OrderRegister reg(m_parts.Data->Db);
    // A number of 0 or below means that no order is known as the last. One that is known may still
    // be gone from the register, so that is looked up too.
    const bool kept = last > 0 && reg.contains(last);
    QString text = TfmPrint::emptyOrderText() + QStringLiteral(".");
    QMessageBox box(QMessageBox::Information,
                    QCoreApplication::applicationName(),
                    QString(),
                    QMessageBox::NoButton,
                    this);
    box.setObjectName(QStringLiteral("emptyOrderPrint"));
    QPushButton *again = nullptr;
    if (kept) {
        const OrderHeader order = reg.order(last).header;
        const QString who = order.name.trimmed().isEmpty()
                                ? QString()
                                : QStringLiteral(" (%1)").arg(order.name.trimmed());
        // Both values go into one arg() call, which replaces the markers in a single pass: a
        // customer name that itself contains %1 stays as it is. Order 15 without a name gives «№
        // 15?», with no empty brackets.
        text += QStringLiteral("\n\nРаспечатать ещё раз последний сохранённый заказ № %1%2?\n\n"
                               "Несколько экземпляров сразу: «Настройки» → «Настройка принтера» → "
                               "«Параметры >>» → «Количество копий».")
                    .arg(QString::number(last), who);
        box.setIcon(QMessageBox::Question);
        again = box.addButton(QStringLiteral("Распечатать заказ № %1").arg(last),
                              QMessageBox::AcceptRole);
        again->setObjectName(QStringLiteral("btnPrintLastOrder"));
        QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
        box.setDefaultButton(again);
        box.setEscapeButton(cancel);
    } else {
        text += QStringLiteral(
            "\n\nДобавьте изделия кнопкой «Добавить тамбен» на странице заказа.");
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
    }
    // Set last because the text depends on the branch taken above.
    box.setText(text);
    box.exec();
    // Without a stored order the pointer is still null, so closing the plain message never prints.
    if (again && box.clickedButton() == again)
        reprintOrder(last);
}

void TfmMain::workshopSheetClick()
{
    guarded([this] {
        if (!m_parts.fmPrint || !m_parts.Data || !m_calc)
            return;
        // The order being collected; once it is printed (and so stored), the order just printed.
        const qint64 last = m_parts.fmPrint->lastStoredNumber();
        // An empty order with no stored one to fall back on also goes to the call below, under the
        // current order's number.
        if (m_calc->order().holdsNoItems() && last > 0
            && OrderRegister(m_parts.Data->Db).contains(last)) {
            printWorkshopSheetOf(last);
            return;
        }
        printWorkshopSheet(*m_parts.fmPrint, m_parts.Data->Db, OrderRegister::kCurrentOrder, this);
    });
}

// Serves both the register's signal and the result page's button. Messages are given the register
// window as their parent while it is open, so they lie over it and not behind it.
void TfmMain::printWorkshopSheetOf(qint64 number)
{
    guarded([this, number] {
        if (!m_parts.fmPrint || !m_parts.Data)
            return;
        QWidget *parent = m_parts.fmKarta && m_parts.fmKarta->isVisible()
                              ? static_cast<QWidget *>(m_parts.fmKarta)
                              : this;
        printWorkshopSheet(*m_parts.fmPrint, m_parts.Data->Db, number, parent);
    });
}

void TfmMain::OrdersClick()
{
    showModal(m_parts.fmKarta);
}

// Prints a stored order again, by the register's signal or from offerLastOrderAgain(). The number
// has to be that of an order in the register; the current order is not touched here.
void TfmMain::reprintOrder(qint64 number)
{
    guarded([this, number] {
        if (!m_parts.fmPrint || !m_parts.Data)
            return;
        // The firm's header as the result page writes it, then the stored order's own texts.
        m_parts.fmPrint->writeResultHeader(resultPageHeader());
        QWidget *parent = m_parts.fmKarta && m_parts.fmKarta->isVisible()
                              ? static_cast<QWidget *>(m_parts.fmKarta)
                              : this;
        reprintStoredOrder(*m_parts.fmPrint, m_parts.Data->Db, number, parent);
    });
}

// Copies the tables into a folder the user picks. Cancelling the choice leaves both the disk and
// the recorded backup time as they were.
void TfmMain::BackupClick()
{
    guarded([this] {
        if (!m_parts.Data)
            return;
        // Without a connection there is no open folder to ask for, so the folder is looked up from
        // the program's own path and the user's folder.
        const QString bd = m_parts.Data->Db.isConnected()
                               ? m_parts.Data->Db.folder()
                               : dbFolderInUse(QCoreApplication::applicationFilePath(),
                                               userDbFolder());
        SettingsStore settings;
        const QString last = settings.backupFolder();
        // The dialog opens in the folder of the last backup if that still exists, otherwise in the
        // folder that contains the database folder.
        const QString dest
            = QFileDialog::getExistingDirectory(this,
                                                QStringLiteral(
                                                    "Куда сохранить резервную копию базы"),
                                                QFileInfo(last).isDir()
                                                    ? last
                                                    : QFileInfo(bd).absolutePath());
        if (dest.isEmpty())
            return;
        const QString made = backupTables(bd, dest);
        // Recorded after the copy is made: if the copying throws, the time and folder of the
        // previous backup stay. The time is kept in UTC and turned into local time when shown.
        settings.recordBackup(dest, QDateTime::currentDateTimeUtc());
        showLastBackup();
        QMessageBox box(QMessageBox::Information,
                        QStringLiteral("Резервная копия базы"),
                        QStringLiteral("Копия базы сохранена в папке «%1».").arg(made),
                        QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("mbBackupDone"));
        box.exec();
    });
}

// Reads the settings afresh each time instead of keeping the time in memory, because another
// program may have recorded a newer backup.
void TfmMain::showLastBackup()
{
    guarded([this] {
        const SettingsStore settings;
        const QDateTime when = settings.lastBackup();
        acLastBackup->setText(when.isValid()
                                  ? QStringLiteral("Последняя резервная копия: %1")
                                        .arg(QLocale().toString(when.toLocalTime(),
                                                                QStringLiteral("dd.MM.yyyy HH:mm")))
                                  : QStringLiteral("Резервных копий ещё не было"));
    });
}

// To be called when the order's items were changed by something other than the Calculator: a copy
// from the register, a takeover of abandoned items or a switch of the store.
void TfmMain::refreshCurrentOrder()
{
    guarded([this] {
        if (!m_parts.Data || !m_calc || !m_parts.Data->Db.isConnected())
            return;
        m_calc->reloadItems();
    });
}

// Adding an item means going through the wizard again from its first page, whose enter handler
// begins the new item.
void TfmMain::SpeedButton2Click()
{
    guarded([this] { KWizard1->firstPage(); });
}

// Shared by the page's button and the popup menu. The list is looked at first, so that the
// question is asked only when there is an item to delete.
void TfmMain::SpeedButton3Click()
{
    // Deleting an item asks first; Enter and Esc answer «Нет».
    bool hasItem = false;
    guarded([&] { hasItem = m_calc && m_parts.Data && !m_parts.Data->QDavirid.isEmpty(); });
    if (!hasItem) {
        // With nothing to delete the command still goes to the Calculator, without a question, so
        // the empty case is answered there.
        runCalc(&Calculator::deleteCurrentItem);
        return;
    }
    if (!askYesNo(this,
                  QStringLiteral("deleteConfirmation"),
                  QStringLiteral("Удалить выбранный тамбен из заказа?"),
                  false))
        return;
    runCalc(&Calculator::deleteCurrentItem);
    // Puts the keyboard back on the list after the question, so that the next item can be handled
    // at once.
    KWizardInteriorPage5->focusItems();
}

// Has the same effect as a double click on the item.
void TfmMain::N14Click()
{
    runCalc(&Calculator::ChangeItemPrice);
}

void TfmMain::DBGrid1DblClick()
{
    runCalc(&Calculator::ChangeItemPrice);
}

// Opens a dialog and waits until it is closed. A part that was not attached is a null pointer, and
// then the command does nothing.
void TfmMain::showModal(QDialog *dialog)
{
    guarded([dialog] {
        if (dialog)
            dialog->exec();
    });
}

// Called by the options dialog with the storage setting it holds. There is no error handler here,
// so a refused setting or a failed switch goes up to that dialog as an exception.
void TfmMain::useServerSetting(const QString &setting)
{
    TData *data = m_parts.Data;
    if (!data || !m_calc)
        return;
    const QString server = setting.trimmed();
    TData::checkStoreSetting(server); // a setting that cannot be used is refused first
    // Compared after trimming, so added spaces around an unchanged setting do not reopen the data.
    if (server == data->server())
        return;
    // The unsaved items of the current order would be left behind in the old store (and removed
    // from it, as at close): the new store waits for the next start.
    if (data->Db.isConnected()
        && !OrderRegister(data->Db).items(OrderRegister::kCurrentOrder).isEmpty()) {
        QMessageBox
            box(QMessageBox::Information,
                QCoreApplication::applicationName(),
                QStringLiteral(
                    "В текущем заказе есть несохранённые позиции, поэтому программа продолжает "
                    "работать с прежним местом хранения данных (%1). Новое (%2) будет "
                    "использовано при следующем запуске программы.\n\nЧтобы перейти сейчас, "
                    "распечатайте заказ или удалите его позиции и снова нажмите OK в "
                    "«Параметрах».")
                    .arg(TData::storeName(data->server()), TData::storeName(server)),
                QMessageBox::Ok,
                m_parts.fmOptions && m_parts.fmOptions->isVisible()
                    ? static_cast<QWidget *>(m_parts.fmOptions)
                    : this);
        box.setObjectName(QStringLiteral("mbServerNextStart"));
        box.exec();
        return;
    }
    switchStorage(server);
}

// Moves the running program to another store. The caller has to make sure that the data module and
// the Calculator exist and that the current order is empty, because closeOrder() deletes its
// items.
void TfmMain::switchStorage(const QString &server)
{
    TData &data = *m_parts.Data;
    // The old store is left as at close: this seat's (empty) order cleared; the data module
    // then opens the new one as at start (the same checks and messages), or the old one again.
    if (data.Db.isConnected())
        m_calc->closeOrder();
    QString warning;
    try {
        // OpenData() is handed over as the opening step, so colours, abandoned items and the
        // order's mark are dealt with for the new store as they are at start.
        warning = data.useStore(server, [this] { OpenData(); });
    } catch (const AppError &) {
        // The data may have been opened again by now, so the list is reloaded before the error
        // goes on to the caller.
        refreshCurrentOrder();
        throw;
    }
    refreshCurrentOrder();
    // Shown after the refresh, so the order page is already up to date behind the message.
    if (!warning.isEmpty())
        showError(warning);
}

void TfmMain::N6Click()
{
    showModal(m_parts.fmProfil);
}
void TfmMain::N8Click()
{
    showModal(m_parts.fmMex);
}
void TfmMain::N9Click()
{
    showModal(m_parts.fmLock);
}
void TfmMain::N10Click()
{
    showModal(m_parts.fmAtributs);
}
void TfmMain::N11Click()
{
    showModal(m_parts.fmOptions);
}
void TfmMain::N2Click()
{
    showModal(m_parts.fmAbout);
}

void TfmMain::N7Click()
{
    // Uses its own handler instead of showModal(), because the print holder opens the printer's
    // settings itself and takes this window as their parent.
    guarded([this] {
        if (m_parts.fmPrint)
            m_parts.fmPrint->setUpPrinter(this);
    });
}
