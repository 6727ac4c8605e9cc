// The calculator window on real widgets: start-up state, the wizard's navigation and keys,
// the pages built when first entered, the dimension fields, the attribute lists, failing
// handlers, closing, accessible values.

#include "MainWindowTests.h"

#include "app/AppErrorSink.h"
#include "app/KWizard.h"
#include "app/SpinField.h"
#include "app/TfmAbout.h"
#include "app/TfmMain.h"
#include "app/WindowPlace.h"
#include "base/ErrorGuard.h"
#include "common/BdFixture.h"
#include "common/OrdinaryUser.h"
#include "data/SettingsStore.h"
#include "data/TData.h"
#include "dataset/Dataset.h"
#include "dbwidgets/DBMemo.h"
#include "dbwidgets/DbGrid.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmKarta.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "pricing/Calculator.h"
#include "pricing/PriceRules.h"
#include "report/view/QRPreview.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "store/Schema.h"
#include "store/StoredNames.h"
#include "text/NumText.h"
#include <functional>
#include <memory>
#include <QAbstractFileIconProvider>
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Drives the calculator as a user would and checks what reaches the widgets, the datasets and the
// table files. A test prepares m_fx and the settings, builds a Calc on them, shows it, and finds
// controls by object name; stored rows are then read back through m_fx. Texts that reach the error
// sink gather in m_errors, which most tests expect to be empty at the end. The order page is
// reached by Next, Next, Finish, and one more Next leads to the result page. The page names do not
// follow that order: KWizardInteriorPage5 is the order page at index 3, KWizardInteriorPage4 the
// result page at index 4.
class TestMainWindow : public WindowTestBase
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRun(); }
    // QtTest calls init and cleanup around each data row, not just around each test function, so
    // rows of one table do not share what setUpTest prepares.
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void startUpState_data();
    void startUpState();
    void hiddenPagesBuiltWhenEntered();
    void valuesGivenBeforeBuildShown();
    void tabCyclesThroughPage_data();
    void tabCyclesThroughPage();
    void navigation_data();
    void navigation();
    // QtTest pairs a test with its _data function by name, so the two need not stand next to each
    // other. Tests run in the order in which they are declared here.
    void priceColumnDragKeepsItemPrice_data();
    void thresholdReadUnderAnyLocale_data();
    void gridColumnsShowTheirTexts_data();
    void gridColumnsShowTheirTexts();
    void periodDatesShowWhole_data();
    void periodDatesShowWhole();
    void thresholdReadUnderAnyLocale();
    void priceColumnDragKeepsItemPrice();
    void dimensionInputPricedAsShown_data();
    void dimensionInputPricedAsShown();
    void dimensionChangeRecalculates();
    void refusedItemKeepsWhatWasTyped();
    void attributeMirroring_data();
    void attributeMirroring();
    void attributeCommentStoredOnMove();
    void attributeCommentStoredOnClose();
    void editorChangeNotStoredOnClose();
    void failingHandlerShowsMessage();
    void failingOpenDataStillShowsWindow();
    void readOnlyTablesReportedStillClose();
    void dialogPicturesShownOnFirstShowing();
    void attributeTickMakesRowCurrent();
    void valueLabelsSpeakTheirValue_data();
    void valueLabelsSpeakTheirValue();
    void pageChangeFocusesMainList_data();
    void pageChangeFocusesMainList();
    void deleteAsksWithNoAsDefault();
    void windowPlaceOnScreens_data();
    void windowPlaceOnScreens();
    void windowRemembersPlace_data();
    void windowRemembersPlace();
    void pagesFitAtMinimumSize();
    void everyWindowHasTheIcon();
    void resultPageHasPreviewControls();
};

void TestMainWindow::startUpState_data()
{
    QTest::addColumn<QString>(
        "suffix"); // the currency suffix in the stored settings; empty: none stored
    QTest::newRow("first start, no settings") << QString();
    QTest::newRow("settings with a currency suffix") << QStringLiteral("руб.");
}

void TestMainWindow::startUpState()
{
    QFETCH(QString, suffix);
    namespace S = StoredNames::Settings;
    // Takes the stored firm name and currency out again and resets the currency string held in
    // memory. Both are needed, since the string would otherwise outlive the settings it came from.
    const auto forget = [] {
        QSettings ini(SettingsStore().location(), kUserSettingsFormat);
        ini.remove(S::firmName);
        ini.remove(S::currency);
        resetCurrencyString();
    };
    // A failing QCOMPARE returns from the test at once, so the clean-up sits in a destructor. It
    // is declared before the Calc and therefore runs after the window is gone.
    struct Forget
    {
        std::function<void()> f;
        ~Forget() { f(); }
    } restore{forget};
    if (!suffix.isEmpty()) {
        // The block ends the life of this QSettings before the window is built, and its destructor
        // writes the values out, so the window finds them stored.
        QSettings ini(SettingsStore().location(), kUserSettingsFormat);
        ini.setValue(S::firmName, QStringLiteral("Фирма"));
        ini.setValue(S::currency, suffix);
    }
    Calc c(*m_fx);
    // The first activation happens while the window is built.
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage1"));
    // Entering the first page already starts an item, before the window is shown.
    QVERIFY(c.fmMain->calculator()->itemPending());
    QVERIFY(c.show());

    QCOMPARE(m_errors, QStringList());
    QCOMPARE(c.fmMain->windowTitle(), QStringLiteral("Защитные Тамбены"));
    QCOMPARE(c.wizard()->activeIndex(), 0);
    QVERIFY(c.wizard()->backButton()->isVisible());
    // Back is shown but disabled on the first page, while Finish is hidden altogether. The
    // navigation test relies on the difference between the two.
    QVERIFY(!c.wizard()->backButton()->isEnabled());
    QVERIFY(c.wizard()->nextButton()->isEnabled());
    QVERIFY(!c.wizard()->finishButton()->isVisible());
    QCOMPARE(c.wizard()->defaultButton(), c.wizard()->nextButton());
    QVERIFY(c.wizard()->nextButton()->isDefault());
    // Both dimensions stand at 1000, yet the area is still the placeholder: it gets a value when a
    // dimension changes.
    QCOMPARE(c.fmMain->findChild<QLabel *>("lbSqr")->text(), QStringLiteral("---"));
    QCOMPARE(c.fmMain->findChild<SpinField *>("seWidth")->text(), QStringLiteral("1000"));
    QCOMPARE(c.fmMain->findChild<SpinField *>("seHeight")->text(), QStringLiteral("1000"));
    QVERIFY(!c.fmMain->findChild<QCheckBox *>("cbAll")->isChecked());
    QCOMPARE(QApplication::focusWidget(), c.fmMain->findChild<DbGrid *>("dbgProfil"));
    // OpenData ran: the grids list the catalog, the attribute lists are filled (the lock
    // page's lists show what it was given once they are built).
    QCOMPARE(c.fmMain->findChild<DbGrid *>("dbgProfil")->model()->rowCount(), 2);
    QVERIFY(c.builtPage("KWizardInteriorPage3"));
    QCOMPARE(c.fmMain->findChild<QListWidget *>("clbAtributs")->count(), 3);
    // The third attribute is priced as a percentage, so it carries no currency suffix with or
    // without one stored. The suffix is looked for in the first row, whose price is an amount.
    QCOMPARE(c.fmMain->findChild<QListWidget *>("clbPrice")->item(2)->text(),
             QStringLiteral("10 %"));
    // The prices listed when the data opened, on the first showing, carry the stored suffix:
    // the settings are read before the window is shown.
    if (!suffix.isEmpty())
        QCOMPARE(c.fmMain->findChild<QListWidget *>("clbPrice")->item(0)->text(),
                 QStringLiteral("3 ") + suffix);
}

// The pages after the first build their controls when the user first goes there: at start
// they hold only their header, and each is built, bound and showing its rows when entered.
void TestMainWindow::hiddenPagesBuiltWhenEntered()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    KWizard *w = c.wizard();
    // Starts at 1 because the first page is entered, and so built, while the window is
    // constructed.
    for (int i = 1; i < w->pageCount(); ++i) {
        KWizardPage *page = w->page(i);
        QVERIFY2(!page->isBuilt(), qPrintable(page->objectName()));
        QCOMPARE(page->findChildren<QWidget *>().size(), 2); // the header's title and subtitle
    }
    // The one grid is the profile list. At the end of the walk there are four, one more for each
    // of the mechanism, lock and order pages; the result page adds none.
    QCOMPARE(w->findChildren<DbGrid *>().size(), 1);

    // Next, then Enter on the focused grid of the mechanism page, then Finish by Enter.
    w->nextButton()->click();
    QVERIFY(w->page(1)->isBuilt());
    QVERIFY(!w->page(2)->isBuilt());
    auto *mechanisms = c.fmMain->findChild<DbGrid *>("dbgMexanizm");
    QVERIFY(mechanisms && mechanisms->isVisible());
    QCOMPARE(QApplication::focusWidget(), mechanisms);
    // Compared with the query and not with a fixed number, as the query lists the mechanisms that
    // suit the chosen dimensions.
    QCOMPARE(mechanisms->model()->rowCount(), c.Data->QMexanizm.recordCount());
    QCOMPARE(mechanisms->model()->index(0, 0).data().toString(), QStringLiteral("Механизм 1"));
    QCOMPARE(mechanisms->currentIndex().row(), c.Data->QMexanizm.currentRow());
    // 1 m² of the first profile at 3.5 kg per m².
    QCOMPARE(c.fmMain->findChild<QLabel *>("lbMass")->text(), PriceRules::massText(3.5));

    // The grid does not keep Return for itself; it reaches the wizard's default button, which is
    // Next here and Finish on the lock page.
    QTest::keyClick(mechanisms, Qt::Key_Return);
    QCOMPARE(w->activeIndex(), 2);
    auto *locks = c.fmMain->findChild<DbGrid *>("dbgLock");
    QVERIFY(locks && locks->isVisible());
    QCOMPARE(QApplication::focusWidget(), locks);
    QCOMPARE(locks->model()->rowCount(), 2);
    QCOMPARE(c.fmMain->findChild<DBMemo *>("dbmLock")->toPlainText(),
             QStringLiteral("Замок с ключом"));
    // The attribute entries the data gave at start.
    auto *names = c.fmMain->findChild<QListWidget *>("clbAtributs");
    auto *prices = c.fmMain->findChild<QListWidget *>("clbPrice");
    QCOMPARE(names->count(), 3);
    QCOMPARE(names->item(1)->text(), QStringLiteral("Пружина"));
    QVERIFY(names->item(1)->flags().testFlag(Qt::ItemIsUserCheckable));
    QCOMPARE(prices->count(), 3);
    QCOMPARE(prices->item(2)->text(), QStringLiteral("10 %"));
    QVERIFY(!w->page(3)->isBuilt());

    QTest::keyClick(locks, Qt::Key_Return);
    QCOMPARE(w->activeIndex(), 3);
    auto *items = c.fmMain->findChild<DbGrid *>("DBGrid1");
    QVERIFY(items && items->isVisible());
    QCOMPARE(items->model()->rowCount(), 1);
    // Retail price 10 for 1 m², plus 50 for the mechanism and 5 for the lock, 65 in all. The label
    // belongs to the order page, which was built by this same step.
    QCOMPARE(c.fmMain->findChild<QLabel *>("lbAllSum")->text(), moneyText2(10.0 + 50.0 + 5.0));
    QVERIFY(!w->page(4)->isBuilt());

    w->nextButton()->click();
    QCOMPARE(w->activeIndex(), 4);
    QVERIFY(c.fmMain->findChild<QRPreview *>("QRPreview1")->isVisible());
    QCOMPARE(w->findChildren<DbGrid *>().size(), 4);
    QCOMPARE(m_errors, QStringList());
}

// What the window gives a page before it is built shows once it is.
void TestMainWindow::valuesGivenBeforeBuildShown()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    // Neither label exists yet: the mass belongs to the second page and the total to the order
    // page. The window has to hold the texts until the pages are built.
    c.fmMain->setMassText(QStringLiteral("12,50 кг"));
    c.fmMain->setTotalText(QStringLiteral("99,00"));
    // calcValues must answer from what the pages hold and not from their widgets, since neither
    // the attribute list nor the cbAllMex box has been created at this point.
    QCOMPARE(c.fmMain->calcValues().attributes.size(), 3);
    QVERIFY(!c.fmMain->calcValues().allMechanisms);

    auto *mass = c.builtPage("KWizardInteriorPage2")->findChild<QLabel *>("lbMass");
    QVERIFY(mass);
    QCOMPARE(mass->text(), QStringLiteral("12,50 кг"));
    // The accessible name is caption, colon and value, and it has to be set along with the text
    // when a held value is put into a new label.
    QCOMPARE(mass->accessibleName(), QStringLiteral("Масса тамбены: 12,50 кг"));
    auto *total = c.builtPage("KWizardInteriorPage5")->findChild<QLabel *>("lbAllSum");
    QVERIFY(total);
    QCOMPARE(total->text(), QStringLiteral("99,00"));
    QCOMPARE(total->accessibleName(), QStringLiteral("Общая стоимость: 99,00"));
    // The attribute entries, the same before and after the lock page is built.
    const QList<CalcValues::Attribute> before = c.fmMain->calcValues().attributes;
    c.builtPage("KWizardInteriorPage3");
    const QList<CalcValues::Attribute> after = c.fmMain->calcValues().attributes;
    // The sizes are compared first because the loop indexes both lists by the same i.
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].name, before[i].name);
        QCOMPARE(after[i].ticked, before[i].ticked);
    }
    QCOMPARE(after.at(2).name, QStringLiteral("Щеколда"));
    QCOMPARE(m_errors, QStringList());
}

// Tab goes round a page entered for the first time: its controls in their order, then the
// button bar's buttons, then back to the page's main list.
void TestMainWindow::tabCyclesThroughPage_data()
{
    QTest::addColumn<int>("page");
    // The first and last names are the same, so a list of n names takes n - 1 Tab presses. For the
    // mechanisms that is six names and five presses.
    QTest::addColumn<QStringList>("cycle"); // from the focused main list, back to it
    // The walk starts at the main list and not at the first control of the page, which is why
    // cbAllMex comes after the button bar here.
    QTest::newRow("mechanisms") << 1
                                << QStringList{"dbgMexanizm",
                                               "btnBack",
                                               "btnNext",
                                               "btnCancel",
                                               "cbAllMex",
                                               "dbgMexanizm"};
    // Finish stands where the other pages have Next. Both memos are in the round, so Tab has to
    // leave a memo and must not be typed into it.
    QTest::newRow("locks") << 2
                           << QStringList{"dbgLock",
                                          "dbmLock",
                                          "dbmAtributs",
                                          "clbAtributs",
                                          "clbPrice",
                                          "btnBack",
                                          "btnFinish",
                                          "btnCancel",
                                          "dbgLock"};
    // There is no btnBack in this round: Back is disabled on the order page, and Qt passes over
    // disabled controls.
    QTest::newRow("order") << 3
                           << QStringList{"DBGrid1",
                                          "SpeedButton2",
                                          "SpeedButton3",
                                          "btnNext",
                                          "btnCancel",
                                          "DBGrid1"};
}

void TestMainWindow::tabCyclesThroughPage()
{
    QFETCH(int, page);
    QFETCH(QStringList, cycle);
    Calc c(*m_fx);
    QVERIFY(c.show());
    // The third press has to be Finish, as the lock page offers it in place of Next. For page 3
    // the presses are Next, Next, Finish.
    for (int i = 0; i < page; ++i)
        (i == 2 ? c.wizard()->finishButton() : c.wizard()->nextButton())->click();
    QCOMPARE(c.wizard()->activeIndex(), page);
    QCOMPARE(QApplication::focusWidget()->objectName(), cycle.first());
    QStringList forward{cycle.first()};
    for (int i = 1; i < cycle.size(); ++i) {
        // The key goes to whatever has the focus at that moment, so a control that lets the focus
        // go astray shows up as a wrong name from that step on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(forward, cycle);
    // Shift+Tab goes the same way back.
    QStringList backward{cycle.last()};
    for (int i = 1; i < cycle.size(); ++i) {
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so both are
        // given.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(backward, cycle);
}

// A walk through the wizard: each step is a button press, a key on the focused control, or
// putting the focus on a named control.
void TestMainWindow::navigation_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("page");      // active page index at the end; -1: window closed
    QTest::addColumn<QString>("focus"); // objectName of the focused control ("" = not checked)
    QTest::addColumn<int>("items");     // items stored in the item table at the end

    // Each list extends the one before: two Next presses reach the lock page, Finish the order
    // page, another Next the result page. A row then adds just the steps it is about.
    const QStringList toLock{QStringLiteral("next"), QStringLiteral("next")};
    const QStringList toOrder = toLock + QStringList{QStringLiteral("finish")};
    const QStringList toResult = toOrder + QStringList{QStringLiteral("next")};

    QTest::newRow("next enters the mechanism page")
        << QStringList{"next"} << 1 << "dbgMexanizm" << 0;
    QTest::newRow("enter in a dimension field presses Next")
        << QStringList{"focus:seWidth", "enter"} << 1 << "dbgMexanizm" << 0;
    QTest::newRow("enter in the profile grid presses Next") << QStringList{"enter"} << 1 << "" << 0;
    QTest::newRow("lock page focuses its grid") << toLock << 2 << "dbgLock" << 0;
    // The mechanism page is entered twice on this walk, yet one item is stored, as storing belongs
    // to Finish and not to passing through pages.
    QTest::newRow("profile-next-back-next-next-finish stores one item")
        << QStringList{"next", "back", "next", "next", "finish"} << 3 << "DBGrid1" << 1;
    QTest::newRow("enter on the lock page presses Finish")
        << (toLock + QStringList{"enter"}) << 3 << "" << 1;
    // The memos keep Enter and Esc to themselves, unlike the grids and lists, where the same keys
    // press the default button or close the window. Otherwise a new line in a memo would store an
    // item.
    QTest::newRow("enter in the lock memo stays in the memo")
        << (toLock + QStringList{"focus:dbmLock", "enter"}) << 2 << "dbmLock" << 0;
    QTest::newRow("esc in the attribute memo stays in the memo")
        << (toLock + QStringList{"focus:dbmAtributs", "esc"}) << 2 << "dbmAtributs" << 0;
    // Back is visible but disabled here. The press helper lets that pass, and click() on a
    // disabled button does nothing, so the page stays at index 3.
    QTest::newRow("back is disabled on the order page")
        << (toOrder + QStringList{"back"}) << 3 << "" << 1;
    QTest::newRow("result page shows") << toResult << 4 << "" << 1;
    QTest::newRow("result page back stores none")
        << (toResult + QStringList{"back"}) << 3 << "" << 1;
    QTest::newRow("enter on the result page presses nothing")
        << (toResult + QStringList{"enter"}) << 4 << "" << 1;
    QTest::newRow("enter on the focused Back button presses Back")
        << (toLock + QStringList{"focus:btnBack", "enter"}) << 1 << "" << 0;
    // The item from the first round remains in the order while the second is made, so two are
    // stored at the end.
    QTest::newRow("add returns to the profile page and a second item")
        << (toOrder + QStringList{"add", "next", "next", "finish"}) << 3 << "" << 2;
    // The answer step comes before the closing key, because the key press does not return until
    // the question has been answered. The stored item is gone after closing, hence 0.
    QTest::newRow("esc closes with the close query")
        << (toOrder + QStringList{"answer:Да", "esc"}) << -1 << "" << 0;
    // No answer is prepared: nothing has been put into the order, so closing asks nothing.
    QTest::newRow("esc on the profile page closes") << QStringList{"esc"} << -1 << "" << 0;
    QTest::newRow("esc in a dimension field closes")
        << QStringList{"focus:seHeight", "esc"} << -1 << "" << 0;
    QTest::newRow("enter in the show-all box presses Next")
        << QStringList{"focus:cbAll", "enter"} << 1 << "" << 0;
    QTest::newRow("enter in the attribute list presses Finish")
        << (toLock + QStringList{"focus:clbAtributs", "enter"}) << 3 << "" << 1;
    QTest::newRow("esc in the price list closes")
        << (toLock + QStringList{"focus:clbPrice", "esc"}) << -1 << "" << 0;
    QTest::newRow("cancel closes with the close query")
        << (toResult + QStringList{"answer:Да", "cancel"}) << -1 << "" << 0;
}

void TestMainWindow::navigation()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(QString, focus);
    QFETCH(int, items);

    Calc c(*m_fx);
    QVERIFY(c.show());
    KWizard *w = c.wizard();
    // Refuses a hidden button, which a user could not press, but does not look at whether it is
    // enabled. The row that presses the disabled Back button depends on this.
    auto press = [](QPushButton *b) {
        if (!b->isVisible())
            return false;
        b->click();
        return true;
    };
    // "answer:<button>": the question that closing with items asks is answered with that button.
    QString answer;
    // The question runs its own event loop inside the step that closes the window, so the loop
    // over the steps is stuck until it is answered. A timer still fires in there and can press the
    // button.
    QTimer answering;
    connect(&answering, &QTimer::timeout, [&answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Only the closing question is answered. Any other message box is left alone, so it cannot
        // be dismissed unnoticed.
        if (!box || box->objectName() != QLatin1String("closeConfirmation"))
            return;
        // The click is queued, so it runs after this timer slot has returned and does not close
        // the box from inside it. A button is matched by its exact text.
        for (QAbstractButton *b : box->buttons())
            if (b->text() == answer)
                QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    });
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("answer:"))) {
            // Cuts off the seven characters of "answer:", leaving the button text; the focus step
            // below cuts six in the same way.
            answer = step.mid(7);
            answering.start(10);
        } else if (step == QLatin1String("next"))
            QVERIFY2(press(w->nextButton()), "Next hidden");
        else if (step == QLatin1String("back"))
            QVERIFY2(press(w->backButton()), "Back hidden");
        else if (step == QLatin1String("finish"))
            QVERIFY2(press(w->finishButton()), "Finish hidden");
        else if (step == QLatin1String("cancel"))
            QVERIFY2(press(w->cancelButton()), "Cancel hidden");
        else if (step == QLatin1String("add"))
            c.fmMain->findChild<QPushButton *>("SpeedButton2")->click();
        else if (step == QLatin1String("enter") || step == QLatin1String("esc")) {
            // The key goes to the focused control and not to the window, since what Enter or Esc
            // does depends on which control gets it first.
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target);
            QTest::keyClick(target,
                            step == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
        } else if (step.startsWith(QLatin1String("focus:"))) {
            auto *target = c.fmMain->findChild<QWidget *>(step.mid(6));
            QVERIFY2(target, qPrintable(step));
            target->setFocus();
            // Shows that the control really took the focus; a disabled or hidden one would not,
            // and the next key would go elsewhere.
            QCOMPARE(QApplication::focusWidget(), target);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    QCOMPARE(m_errors, QStringList());
    if (page < 0) {
        // Closed: the close query deleted the order's items and closed the data.
        QVERIFY(!c.fmMain->isVisible());
        QVERIFY(!c.Data->Db.isConnected());
    } else {
        QVERIFY(c.fmMain->isVisible());
        QCOMPARE(w->activeIndex(), page);
        QVERIFY(w->activePage()->isVisible());
        if (!focus.isEmpty()) {
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
    }
    // Counted in the table file and not through the window's data, which is closed already in the
    // rows that end with -1.
    QCOMPARE(m_fx->count(QStringLiteral("Davirid")), items);
    if (items == 1) {
        // 1000 x 1000 mm below the wholesale threshold: the retail price of the first profile
        // plus the cheapest mechanism able to lift it plus the first lock.
        const auto rows = m_fx->rows(QStringLiteral("Davirid"),
                                     {QStringLiteral("ZID"), QStringLiteral("RPrice")});
        QCOMPARE(rows.at(0).at(0).toInt(), 0);
        QCOMPARE(rows.at(0).at(1).toDouble(), 10.0 + 50.0 + 5.0);
    }
}

void TestMainWindow::priceColumnDragKeepsItemPrice_data()
{
    QTest::addColumn<QString>("grid");
    // Both numbers are positions on screen, as moveSection takes them. From 2 to 1 puts the third
    // column in front of the second.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // With from equal to to nothing moves, which gives the price to expect with the columns in
    // their usual order.
    QTest::newRow("no column dragged") << "dbgProfil" << 1 << 1;
    QTest::newRow("wholesale price before retail") << "dbgProfil" << 2 << 1;
    QTest::newRow("retail price to the end") << "dbgProfil" << 1 << 4;
    QTest::newRow("mechanism price first") << "dbgMexanizm" << 1 << 0;
    QTest::newRow("lock name after its price") << "dbgLock" << 0 << 1;
}

void TestMainWindow::priceColumnDragKeepsItemPrice()
{
    QFETCH(QString, grid);
    QFETCH(int, from);
    QFETCH(int, to);

    Calc c(*m_fx);
    QVERIFY(c.show());
    c.buildPages(); // the grid's page is not entered yet
    auto *view = c.fmMain->findChild<QTableView *>(grid);
    QVERIFY(view);
    // Dragging changes the order on screen and not the model's columns. A price taken by its place
    // on screen would change: with the wholesale price 8 the item would cost 1.5 * 8 + 50 + 5 = 67
    // and not 70.
    view->horizontalHeader()->moveSection(from, to); // the user drags a column header
    c.fmMain->findChild<SpinField *>("seWidth")->setText(QStringLiteral("1500"));
    c.fmMain->findChild<SpinField *>("seHeight")->setText(QStringLiteral("1000"));

    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    c.wizard()->finishButton()->click();
    QCOMPARE(m_errors, QStringList());
    const auto rows = m_fx->rows(QStringLiteral("Davirid"), {QStringLiteral("RPrice")});
    QCOMPARE(rows.size(), 1);
    // 1.5 m² at the first profile's retail price 10, the first mechanism 50, the first lock 5.
    QCOMPARE(rows.at(0).at(0).toDouble(), 70.0);
}

// No grid cuts what it shows: money columns, right-aligned, fit the widest amount with the
// currency suffix, and every title and text of the test catalog is whole.
void TestMainWindow::gridColumnsShowTheirTexts_data()
{
    QTest::addColumn<QString>("grid");
    // A value of -1 means that the grid is in the register dialog, which is opened directly and
    // not through the wizard.
    QTest::addColumn<int>("nexts"); // «Далее» presses from the profile page; 3: «Готово» after two
    QTest::newRow("profiles") << "dbgProfil" << 0;
    QTest::newRow("mechanisms") << "dbgMexanizm" << 1;
    QTest::newRow("locks") << "dbgLock" << 2;
    QTest::newRow("the order's items") << "DBGrid1" << 3;
    QTest::newRow("the register's orders") << "gridOrders" << -1;
    QTest::newRow("the register's items") << "gridItems" << -1;
}

void TestMainWindow::gridColumnsShowTheirTexts()
{
    QFETCH(QString, grid);
    QFETCH(int, nexts);

    const QString suffix = QStringLiteral("руб.");
    const QString keptSuffix = CurrencyString();
    // CurrencyString() hands out the shared string itself, so assigning to it changes it for the
    // whole program. The destructor puts the old suffix back even when a check fails and the test
    // returns early.
    struct Restore
    {
        QString s;
        ~Restore() { CurrencyString() = s; }
    } restore{keptSuffix};
    CurrencyString() = suffix;
    // Nine-digit amounts in every money column.
    m_fx->addProfil(QStringLiteral("Профиль В"), 123456789.5, 98765432.25, 0, 0, 3.5);
    m_fx->addMex(QStringLiteral("Механизм 3"), 123456789.0, 0);
    m_fx->addLock(QStringLiteral("Замок 3"), 123456789.0);
    // The same item is added twice: under 0 for the order on the window, and under 4 for the order
    // that is put into the register below.
    m_fx->addItem(0,
                  1500,
                  1200,
                  123456789.5,
                  QStringLiteral("Профиль В"),
                  QStringLiteral("Механизм 3"),
                  QStringLiteral("Замок 3"),
                  QStringLiteral("Ручка, Пружина, "));
    m_fx->addItem(4,
                  1500,
                  1200,
                  123456789.5,
                  QStringLiteral("Профиль В"),
                  QStringLiteral("Механизм 3"),
                  QStringLiteral("Замок 3"),
                  QStringLiteral("Ручка, Пружина, "));
    // ZNumber 4 is what selectOrder(4) looks for and what the second item above was added under.
    // The amounts agree: 100000000 and 23456789.5 make 123456789.5.
    m_fx->insert(QStringLiteral("Zakaz"),
                 {{QStringLiteral("ZNumber"), 4.0},
                  {QStringLiteral("ZName"), QStringLiteral("Иванов")},
                  {QStringLiteral("ZPrice"), 123456789.5},
                  {QStringLiteral("ZAvans"), 100000000.0},
                  {QStringLiteral("ZOstatok"), 23456789.5}});

    Calc c(*m_fx);
    QVERIFY(c.show());
    QWidget *window = c.fmMain.get();
    if (nexts < 0) {
        TfmKarta *karta = c.fmMain->parts().fmKarta;
        karta->show();
        QVERIFY(QTest::qWaitForWindowExposed(karta));
        // The register's item grid shows the items of the selected order, so without a selection
        // there might be no rows to measure.
        QVERIFY(karta->selectOrder(4));
        window = karta;
    } else {
        c.fmMain->findChild<SpinField *>("seWidth")->setText(QStringLiteral("1500"));
        c.fmMain->findChild<SpinField *>("seHeight")->setText(QStringLiteral("1200"));
        // At most two Next presses, since the lock page goes on by Finish. For nexts = 3 that
        // gives Next, Next, Finish.
        for (int i = 0; i < std::min(nexts, 2); ++i)
            c.wizard()->nextButton()->click();
        if (nexts == 3)
            c.wizard()->finishButton()->click();
    }
    // Lets pending layout and resize events run, as the column widths are measured next.
    QCoreApplication::processEvents();
    // Looked up in the window at hand, because the register's grids belong to the dialog and not
    // to the main window's pages.
    auto *view = window->findChild<QTableView *>(grid);
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QCOMPARE(m_errors, QStringList());
    QAbstractItemModel *model = view->model();
    QVERIFY(model->rowCount() > 0);

    const QFontMetrics cellFont(view->font());
    // Qt's item delegate leaves the focus frame margin plus one pixel free on each side of a text.
    // The text fits only if its width and both margins stay within the column.
    const int cellMargins
        = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    const QFontMetrics titleFont(view->horizontalHeader()->font());
    const int titleMargins = 2
                             * view->style()->pixelMetric(QStyle::PM_HeaderMargin,
                                                          nullptr,
                                                          view->horizontalHeader());
    // moneyColumns is raised for each cell that ends with the suffix, so it counts cells; it
    // matters only that it is above zero.
    int moneyColumns = 0, columns = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        const int width = view->columnWidth(column);
        columns += width;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(titleFont.horizontalAdvance(title) + titleMargins <= width,
                 qPrintable(QStringLiteral("title «%1»: %2 px wide").arg(title).arg(width)));
        // Every row is measured, as the widest text need not be in the row added last.
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data().toString();
            QVERIFY2(cellFont.horizontalAdvance(text) + cellMargins <= width,
                     qPrintable(
                         QStringLiteral("«%1» under «%2»: %3 px wide").arg(text, title).arg(width)));
            // A money cell is recognised by the suffix at the end of its text, which works for any
            // grid without a list of its columns.
            if (text.endsWith(suffix)) {
                ++moneyColumns;
                QVERIFY2(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight,
                         qPrintable(QStringLiteral("«%1» under «%2» is not right-aligned")
                                        .arg(text, title)));
            }
        }
    }
    // Without this the alignment check could pass by never having met an amount, for instance if
    // the suffix were not shown at all.
    QVERIFY(moneyColumns > 0);
    // The text columns share the rest: the last column is not pushed out of sight.
    QVERIFY2(columns <= view->viewport()->width(),
             qPrintable(QStringLiteral("%1 px of columns in %2 px")
                            .arg(columns)
                            .arg(view->viewport()->width())));
}

// The register's period shows its dates whole, whatever their digits.
void TestMainWindow::periodDatesShowWhole_data()
{
    QTest::addColumn<QDate>("date");
    // Repeated ones are narrow in a proportional font and repeated eights wide, so a width that
    // suits one date may cut another.
    QTest::newRow("narrow digits") << QDate(2011, 11, 11);
    QTest::newRow("wide digits") << QDate(2088, 8, 28);
    QTest::newRow("today") << QDate::currentDate();
}

void TestMainWindow::periodDatesShowWhole()
{
    QFETCH(QDate, date);

    Calc c(*m_fx);
    QVERIFY(c.show());
    TfmKarta *karta = c.fmMain->parts().fmKarta;
    karta->show();
    QVERIFY(QTest::qWaitForWindowExposed(karta));
    for (const char *name : {"deFrom", "deTo"}) {
        auto *edit = karta->findChild<QDateEdit *>(QLatin1String(name));
        QVERIFY(edit);
        edit->setDate(date);
        QCoreApplication::processEvents();
        // QDateEdit shows its text in a line edit of its own, and it is that inner field whose
        // width decides whether the date is cut.
        auto *line = edit->findChild<QLineEdit *>();
        QVERIFY(line);
        // The editor's text area: the line edit less its own margins and the cursor.
        const int room = line->contentsRect().width() - 2 * 2 - 1;
        QVERIFY2(QFontMetrics(line->font()).horizontalAdvance(line->text()) <= room,
                 qPrintable(QStringLiteral("%1: «%2» in %3 px")
                                .arg(QLatin1String(name), line->text())
                                .arg(room)));
    }
}

// The wholesale threshold as «Параметры» stored it under one system locale (or nothing stored
// yet: the first start's default) prices the first item at «Готово» under another.
void TestMainWindow::thresholdReadUnderAnyLocale_data()
{
    QTest::addColumn<QString>("storedUnder"); // empty: nothing stored yet
    QTest::addColumn<QString>("typed");  // into the threshold field before OK; empty: the default
    QTest::addColumn<QString>("stored"); // the text the settings then hold
    QTest::addColumn<QString>("readUnder");
    // The price tells how the threshold was read. The item is 1.5 m², so 1.5 * 10 + 50 + 5 = 70
    // means it was below the threshold, and 1.5 * 8 + 50 + 5 = 67 that it had reached it.
    QTest::addColumn<double>("price");

    // 1.5 m² at the first profile, the first mechanism 50, the first lock 5: retail 10 per m²
    // below the threshold, wholesale 8 from it on.
    QTest::newRow("first start under C") << ""
                                         << ""
                                         << ""
                                         << "C" << 70.0;
    QTest::newRow("first start under en_US") << ""
                                             << ""
                                             << ""
                                             << "en_US" << 70.0;
    // The default is stored with the decimal comma of the Russian locale. Under C, where the
    // separator is a point, it still has to be read as 2.5, so 1.5 m² stays at the retail price.
    QTest::newRow("Russian default read under C") << "ru_RU"
                                                  << ""
                                                  << "2,5"
                                                  << "C" << 70.0;
    // The threshold equals the item's area exactly, which also fixes the border: an item of the
    // threshold's size is already priced wholesale.
    QTest::newRow("typed under Russian, read under C") << "ru_RU"
                                                       << "1,5"
                                                       << "1,5"
                                                       << "C" << 67.0;
    QTest::newRow("typed under Russian, read under en_US") << "ru_RU"
                                                           << "1,5"
                                                           << "1,5"
                                                           << "en_US" << 67.0;
    QTest::newRow("C default read under Russian") << "C"
                                                  << ""
                                                  << "2.5"
                                                  << "ru_RU" << 70.0;
    QTest::newRow("typed under en_US, read under Russian") << "en_US"
                                                           << "1.5"
                                                           << "1.5"
                                                           << "ru_RU" << 67.0;
    QTest::newRow("typed under Russian, read under Russian") << "ru_RU"
                                                             << "1,5"
                                                             << "1,5"
                                                             << "ru_RU" << 67.0;
}

void TestMainWindow::thresholdReadUnderAnyLocale()
{
    QFETCH(QString, storedUnder);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, readUnder);
    QFETCH(double, price);

    namespace S = StoredNames::Settings;
    // Used before the test, so that nothing left in the settings decides the price, and after it.
    // The default locale is shared by the whole process and has to go back to C as well.
    const auto forget = [] {
        QSettings ini(SettingsStore().location(), kUserSettingsFormat);
        for (const QLatin1String key : {S::firmName,
                                        S::firmAddress,
                                        S::firmTelephone,
                                        S::wholesaleThreshold,
                                        S::currency,
                                        S::logoFile})
            ini.remove(key);
        QLocale::setDefault(QLocale::c());
    };
    forget();
    // Declared before the options dialog and the Calc, so it runs after both are gone, and also
    // when a check ends the test early.
    struct Forget
    {
        std::function<void()> f;
        ~Forget() { f(); }
    } restore{forget};

    if (!storedUnder.isEmpty()) {
        // The locale is set before the dialog is created, so both its default text and what it
        // stores are made under this locale.
        QLocale::setDefault(QLocale(storedUnder));
        TfmOptions options;
        options.loadSettings();
        options.findChild<QLineEdit *>("edFirmName")->setText(QStringLiteral("Фирма"));
        // When nothing is typed the field keeps what loadSettings put there, so OK stores the
        // default as this locale writes it, "2,5" or "2.5".
        if (!typed.isEmpty())
            options.findChild<QLineEdit *>("edOpt")->setText(typed);
        options.findChild<QPushButton *>("BitBtn1")->click();
        QCOMPARE(m_errors, QStringList());
    }
    // Reads the settings afresh and compares text and not a number: the separator is kept as
    // typed, which is what makes reading under another locale worth testing. In the first-start
    // rows the text is empty.
    QCOMPARE(QSettings(SettingsStore().location(), kUserSettingsFormat)
                 .value(QLatin1String(S::wholesaleThreshold))
                 .toString(),
             stored);

    // The locale changes between storing and reading, as if the program had been started again on
    // a system set up differently.
    QLocale::setDefault(QLocale(readUnder));
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.fmMain->findChild<SpinField *>("seWidth")->setText(QStringLiteral("1500"));
    c.fmMain->findChild<SpinField *>("seHeight")->setText(QStringLiteral("1000"));
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    c.wizard()->finishButton()->click();
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage5"));
    const auto rows = m_fx->rows(QStringLiteral("Davirid"), {QStringLiteral("RPrice")});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(0).toDouble(), price);
}

// However text gets into the width field, what the field shows after leaving it is the width
// the item is stored and priced with.
void TestMainWindow::dimensionInputPricedAsShown_data()
{
    QTest::addColumn<QString>("how"); // paste, input method, keys: into the emptied field
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown"); // the field's text after leaving it
    QTest::addColumn<bool>("rejected"); // the field beeped

    // These characters count as digits in Unicode but are not the ASCII 0 to 9. Accepting them
    // could leave a field that looks like 1500 but is priced differently.
    const QString arabic = QString::fromUtf8("١٥٠٠");
    const QString fullWidth = QString::fromUtf8("１５００");
    QTest::newRow("paste with a space") << "paste"
                                        << "1 500"
                                        << "1500" << false;
    QTest::newRow("paste with a no-break space")
        << "paste" << QString("1" + QString(QChar(0x00A0)) + "500") << "1500" << false;
    QTest::newRow("paste with a unit")
        << "paste" << QString::fromUtf8("1500 мм") << "1500" << false;
    // Nothing of the paste is taken. The field was emptied before, and an empty field becomes 0
    // when it is left.
    QTest::newRow("paste of Arabic-Indic digits") << "paste" << arabic << "0" << true;
    QTest::newRow("paste of full-width digits") << "paste" << fullWidth << "0" << true;
    // The paste is refused as a whole: the two ASCII digits in front are not kept, or the field
    // would show 15.
    QTest::newRow("paste of mixed digits") << "paste" << QString("15" + fullWidth) << "0" << true;
    QTest::newRow("input method, full-width digits") << "input method" << fullWidth << "0" << true;
    QTest::newRow("input method, Arabic-Indic digits") << "input method" << arabic << "0" << true;
    QTest::newRow("input method, ASCII digits") << "input method"
                                                << "1500"
                                                << "1500" << false;
    // The same text as in the first row, but typed. Each key is judged alone, so the space is
    // refused with a beep while the digits stay, whereas a paste with a space is tidied up
    // quietly.
    QTest::newRow("typed with a space") << "keys"
                                        << "1 500"
                                        << "1500" << true;
    QTest::newRow("typed with a unit") << "keys" << QString::fromUtf8("1500мм") << "1500" << true;
    QTest::newRow("typed digits") << "keys"
                                  << "1500"
                                  << "1500" << false;
}

void TestMainWindow::dimensionInputPricedAsShown()
{
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, shown);
    QFETCH(bool, rejected);

    Calc c(*m_fx);
    QVERIFY(c.show());
    SpinField *se = c.fmMain->findChild<SpinField *>("seWidth");
    se->setFocus();
    se->setText(QString());
    // Set up after the field has been emptied, so it counts rejections of the input under test and
    // nothing earlier.
    QSignalSpy rejections(se, &SpinField::keyRejected);
    if (how == QLatin1String("paste")) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(se, Qt::Key_V, Qt::ControlModifier);
    } else if (how == QLatin1String("input method")) {
        // Committed text from an input method arrives as one event and not as key presses, so a
        // filter on keys alone would never see it.
        QInputMethodEvent ime;
        ime.setCommitString(input);
        QApplication::sendEvent(se, &ime);
    } else {
        typeKeys(se, input);
    }
    c.fmMain->findChild<SpinField *>("seHeight")->setFocus(); // leave the field
    QCOMPARE(se->text(), shown);
    // Only whether the field beeped is compared, not how often: typing "1500мм" may be refused
    // once for each letter.
    QCOMPARE(rejections.count() > 0, rejected);

    // The item stored from here is priced with the width the field shows.
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    c.wizard()->finishButton()->click();
    QCOMPARE(m_errors, QStringList());
    const auto rows = m_fx->rows(QStringLiteral("Davirid"),
                                 {QStringLiteral("RWidth"), QStringLiteral("RPrice")});
    QCOMPARE(rows.size(), 1);
    // Holds for refused input too: the field then shows 0, and the item is stored with the width
    // 0.
    QCOMPARE(rows.at(0).at(0).toInt(), shown.toInt());
    if (shown == QLatin1String("1500")) // 1.5 m² of the first profile, the first mechanism and lock
        QCOMPARE(rows.at(0).at(1).toDouble(), 1.5 * 10.0 + 50.0 + 5.0);
}

// An item the table file turns away at «Готово» (another program holds it past the wait) is
// reported with its table named, and the wizard stays where it was with the dimensions typed,
// so that «Готово» stores it once the file is free.
void TestMainWindow::refusedItemKeepsWhatWasTyped()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    QSqlQuery(c.Data->Db.sql())
        .exec(QStringLiteral("PRAGMA busy_timeout = 100")); // a short wait, for the test
    SpinField *width = c.fmMain->findChild<SpinField *>("seWidth");
    SpinField *height = c.fmMain->findChild<SpinField *>("seHeight");
    width->setText(QStringLiteral("1500"));
    height->setText(QStringLiteral("1200"));
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    // Kept so that the page after the refused Finish can be compared with the very page it was
    // pressed on.
    KWizardPage *lockPage = c.wizard()->activePage();
    {
        // A connection of its own name stands in for the other program. The unnamed default
        // connection would be replaced or shared if no name were given.
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("reader"));
        reader.setDatabaseName(m_fx->tableFile(QStringLiteral("Davirid")));
        QVERIFY(reader.open());
        QSqlQuery q(reader);
        // In SQLite a plain BEGIN takes no lock yet. The SELECT takes the read lock, and the open
        // transaction holds it until ROLLBACK, which keeps the write at Finish out.
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Davirid")) && q.next());
        c.wizard()->finishButton()->click();
        // Gives the file free, so the second Finish further down can store the item.
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    // Must come after the block: Qt warns that a connection is still in use if it is removed while
    // a QSqlDatabase or QSqlQuery on it is alive.
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.at(0).startsWith(
                 QStringLiteral("Davirid: Запись не сохранена в таблице Davirid: ")),
             qPrintable(m_errors.at(0)));
    QCOMPARE(m_fx->count(QStringLiteral("Davirid")), 0);
    QCOMPARE(c.wizard()->activePage(), lockPage);
    QCOMPARE(width->text(), QStringLiteral("1500"));
    QCOMPARE(height->text(), QStringLiteral("1200"));

    // Cleared so that the check after the second Finish sees only what that attempt reports.
    m_errors.clear();
    c.wizard()->finishButton()->click();
    QCOMPARE(m_errors, QStringList());
    // Exactly one row with the typed sizes: the refused attempt left nothing behind, and the retry
    // did not store the item twice.
    QCOMPARE(m_fx->rows(QStringLiteral("Davirid"),
                        {QStringLiteral("RWidth"), QStringLiteral("RHeigth")}),
             QList<QVariantList>({{1500, 1200}}));
}

void TestMainWindow::dimensionChangeRecalculates()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    SpinField *se = c.fmMain->findChild<SpinField *>("seWidth");
    se->setFocus();
    // The cursor goes behind 1000, so the next key makes it 10000; typed at the front, a zero
    // would leave the number as it was.
    QTest::keyClick(se, Qt::Key_End);
    // Every keystroke raises the change event: 10000 x 1000 mm.
    QTest::keyClick(se, Qt::Key_0);
    QCOMPARE(c.fmMain->findChild<QLabel *>("lbSqr")->text(), QStringLiteral("10.00 кв.м."));
    // No profile in the test catalog reaches a width of 10000 mm, so the list becomes empty.
    // Deleting the digit must bring both rows back.
    QCOMPARE(c.fmMain->findChild<DbGrid *>("dbgProfil")->model()->rowCount(), 0);
    QTest::keyClick(se, Qt::Key_Backspace);
    QCOMPARE(c.fmMain->findChild<QLabel *>("lbSqr")->text(), QStringLiteral("1.00 кв.м."));
    QCOMPARE(c.fmMain->findChild<DbGrid *>("dbgProfil")->model()->rowCount(), 2);
    // A longer area text is shown whole.
    se->setText(QStringLiteral("1000000"));
    QCOMPARE(c.fmMain->findChild<QLabel *>("lbSqr")->text(), QStringLiteral("1000.00 кв.м."));
    QVERIFY(c.fmMain->findChild<QLabel *>("lbSqr")->width()
            >= c.fmMain->findChild<QLabel *>("lbSqr")->sizeHint().width());
    QCOMPARE(m_errors, QStringList());
}

void TestMainWindow::attributeMirroring_data()
{
    QTest::addColumn<bool>("clickPrice"); // click in clbPrice (else in clbAtributs)
    // The row is the same in the list clicked, in the other list and in the Atributs table, so one
    // number serves for all three checks.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("comment");

    QTest::newRow("third price") << true << 2 << "Комментарий 3";
    QTest::newRow("third name") << false << 2 << "Комментарий 3";
    QTest::newRow("first price") << true << 0 << "Комментарий 1";
    QTest::newRow("second name") << false << 1 << "Комментарий 2";
}

void TestMainWindow::attributeMirroring()
{
    QFETCH(bool, clickPrice);
    QFETCH(int, row);
    QFETCH(QString, comment);

    Calc c(*m_fx);
    QVERIFY(c.show());
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage3"));

    QListWidget *clicked = clickPrice ? c.fmMain->findChild<QListWidget *>("clbPrice")
                                      : c.fmMain->findChild<QListWidget *>("clbAtributs");
    QListWidget *other = clickPrice ? c.fmMain->findChild<QListWidget *>("clbAtributs")
                                    : c.fmMain->findChild<QListWidget *>("clbPrice");
    // The other list has to follow by having its current row set. A click signal from it would
    // mean that its own click handling ran as well and answered back.
    QSignalSpy otherClicks(other, &QListWidget::itemClicked);
    QTest::mouseClick(clicked->viewport(),
                      Qt::LeftButton,
                      {},
                      clicked->visualItemRect(clicked->item(row)).center());

    QCOMPARE(clicked->currentRow(), row);
    QCOMPARE(other->currentRow(), row);
    QVERIFY(other->item(row)->isSelected());
    QCOMPARE(otherClicks.count(), 0);
    // The click moves the table's cursor too, and the memo, being bound to the table, then shows
    // that row's comment.
    QCOMPARE(c.Data->Atributs.currentRow(), row);
    QCOMPARE(c.fmMain->findChild<DBMemo *>("dbmAtributs")->toPlainText(), comment);
    // The click landed in the middle of the row, away from the check box, so it selects the
    // attribute without ticking it.
    for (int i = 0; i < c.fmMain->findChild<QListWidget *>("clbAtributs")->count(); ++i)
        QCOMPARE(c.fmMain->findChild<QListWidget *>("clbAtributs")->item(i)->checkState(),
                 Qt::Unchecked);
    QCOMPARE(m_errors, QStringList());
}

void TestMainWindow::attributeCommentStoredOnMove()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    QListWidget *names = c.fmMain->findChild<QListWidget *>("clbAtributs");
    QTest::mouseClick(names->viewport(),
                      Qt::LeftButton,
                      {},
                      names->visualItemRect(names->item(2)).center());

    DBMemo *memo = c.fmMain->findChild<DBMemo *>("dbmAtributs");
    memo->setFocus();
    // Ctrl+End puts the cursor behind the existing comment, so the typed text is added to it.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral(" new"));
    // Typing alone puts the table into editing. Nothing is stored yet; that happens when the
    // cursor leaves the row.
    QCOMPARE(c.Data->Atributs.state(), DatasetState::Edit);
    // Space ticks the current entry of the check list; the next click moves the table,
    // which stores the typed comment.
    names->setFocus();
    QTest::keyClick(names, Qt::Key_Space);
    QCOMPARE(names->item(2)->checkState(), Qt::Checked);
    QTest::mouseClick(names->viewport(),
                      Qt::LeftButton,
                      {},
                      names->visualItemRect(names->item(0)).center());

    QCOMPARE(m_errors, QStringList());
    // Read from the table file, so it shows that the comment was really written and not merely
    // kept in the dataset.
    const auto stored = m_fx->rows(QStringLiteral("Atribute"), {QStringLiteral("AComent")});
    QCOMPARE(stored.at(2).at(0).toString(), QStringLiteral("Комментарий 3 new"));
    // The memo now shows the first row, so the text stored above went to the third row and was not
    // carried along with the move.
    QCOMPARE(memo->toPlainText(), QStringLiteral("Комментарий 1"));
}

void TestMainWindow::attributeCommentStoredOnClose()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    DBMemo *memo = c.fmMain->findChild<DBMemo *>("dbmAtributs");
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, QStringLiteral(" last"));
    // No other row is clicked here, so closing itself has to store the comment. This is the
    // counterpart of the next test, where a pending change to the name is dropped.
    c.wizard()->cancelButton()->click();

    QVERIFY(!c.fmMain->isVisible());
    QCOMPARE(m_errors, QStringList());
    const auto stored = m_fx->rows(QStringLiteral("Atribute"), {QStringLiteral("AComent")});
    QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("Комментарий 1 last"));
}

void TestMainWindow::editorChangeNotStoredOnClose()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    // A change left pending in the attribute editor (its "Отмена" keeps the row in editing).
    c.Data->Atributs.first();
    c.Data->Atributs.edit();
    // The change is made on the field and not through the memo. The table is in editing in both
    // cases, so closing cannot go by that state alone when it decides what to store.
    c.Data->Atributs.fieldByName(QStringLiteral("AName")).setAsString(QStringLiteral("Изменено"));
    c.wizard()->cancelButton()->click();

    QVERIFY(!c.fmMain->isVisible());
    QCOMPARE(m_errors, QStringList());
    const auto stored = m_fx->rows(QStringLiteral("Atribute"), {QStringLiteral("AName")});
    QCOMPARE(stored.at(0).at(0).toString(), QStringLiteral("Ручка"));
}

void TestMainWindow::failingHandlerShowsMessage()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    auto *threshold = c.fmMain->parts().fmOptions->findChild<QLineEdit *>("edOpt");
    // The order page reads the threshold from this field of the options dialog, so a text that is
    // no number makes entering that page fail, while the pages before it still work.
    threshold->setText(QStringLiteral("x"));
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    QCOMPARE(QApplication::focusWidget(), c.fmMain->findChild<DbGrid *>("dbgLock"));
    QTest::keyClick(c.fmMain->findChild<DbGrid *>("dbgLock"), Qt::Key_Return); // presses Finish

    // The order page's enter event failed: the message is shown, the change stopped there,
    // the lock page is still the active (and visible) page, nothing is stored.
    QCOMPARE(m_errors, QStringList{QStringLiteral("'x' is not a valid floating point value.")});
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage3"));
    QVERIFY(c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage3")->isVisible());
    QVERIFY(!c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage5")->isVisible());
    QCOMPARE(m_fx->count(QStringLiteral("Davirid")), 0);
    // The focus is back in the lock page's grid, so Enter presses Finish again.
    QCOMPARE(QApplication::focusWidget(), c.fmMain->findChild<DbGrid *>("dbgLock"));

    // The program goes on: with a threshold fixed, Finish stores the item.
    threshold->setText(QStringLiteral("2.5"));
    // Sent to whatever has the focus, as the user would press it, so it works only because the
    // focus was put back into the grid after the failure.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage5"));
    QCOMPARE(m_fx->count(QStringLiteral("Davirid")), 1);
    // The first message is still in the list, so a size of 1 means that the second Finish reported
    // nothing.
    QCOMPARE(m_errors.size(), 1);
}

void TestMainWindow::failingOpenDataStillShowsWindow()
{
    // Taken away before the window is built, so opening the data fails at this table when the
    // window is first shown.
    m_fx->removeTableFile(QStringLiteral("Lock"));
    Calc c(*m_fx);
    QVERIFY(c.show());
    QCOMPARE(m_errors.size(), 1);
    QVERIFY(m_errors.at(0).endsWith(QLatin1Char('.')));
    QVERIFY(c.fmMain->isVisible());
    QCOMPARE(c.wizard()->activeIndex(), 0);
    // The lists after the failing step stay empty.
    QVERIFY(c.builtPage("KWizardInteriorPage3"));
    QCOMPARE(c.fmMain->findChild<QListWidget *>("clbAtributs")->count(), 0);

    // Restoring the minimized window is no new showing: the data is not opened again.
    c.fmMain->showMinimized();
    // A window system may carry out minimising and restoring later, so the state is waited for and
    // not checked at once.
    QTRY_VERIFY(c.fmMain->isMinimized());
    c.fmMain->showNormal();
    QTRY_VERIFY(!c.fmMain->isMinimized());
    // Leaves time for a second opening to run and report; without the wait the count could be
    // compared before it happened.
    QTest::qWait(50);
    QCOMPARE(m_errors.size(), 1);
}

// Tables that cannot be written: start-up says so, naming the folder, and the window still
// closes (it stayed open for good before: every close met the engine's write error).
void TestMainWindow::readOnlyTablesReportedStillClose()
{
    // The folder's mode does not hold back a superuser, so where a rerun is called for, the row
    // runs there and its checks are skipped here.
    if (OrdinaryUser::mustRerun()) {
        OrdinaryUser::rerunCurrentRow();
        return;
    }
    // Has to be stored before the folder is locked. It gives closing something it would normally
    // delete.
    m_fx->addItem(0, 1000, 1000, 10.0);
    // Mode 0555 lets everyone read and enter the folder but nobody create or change entries in it.
    ModeChange folder(m_fx->bdFolder(), 0555);
    VERIFY_MODE_CHANGE(folder);
    Calc c(*m_fx);
    QVERIFY(c.show());
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.at(0).startsWith(
                 QStringLiteral("Таблицы в папке «%1» нельзя изменить").arg(m_fx->bdFolder())),
             qPrintable(m_errors.at(0)));
    QCOMPARE(c.fmMain->findChild<DbGrid *>("dbgProfil")->model()->rowCount(),
             2); // the catalog is there to price with
    // There is an item, but nothing in this test answers a question, so closing must go through
    // without one. The item stays in the table, as the last check shows.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!c.fmMain->isVisible());
    QCOMPARE(m_errors.size(), 1);
    QCOMPARE(m_fx->count(QStringLiteral("Davirid")), 1);
}

// The settings and customer dialogs read their buttons' pictures and the default logo only
// when first shown; shown, they carry them as always.
void TestMainWindow::dialogPicturesShownOnFirstShowing()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    TfmOptions *options = c.fmMain->parts().fmOptions;
    TfmIn *customer = c.fmMain->parts().fmIn;
    const auto button = [](QDialog *d, const char *name) {
        return d->findChild<QPushButton *>(QLatin1String(name));
    };
    const QList<std::pair<QDialog *, QList<QPushButton *>>>
        dialogs{{options, {button(options, "BitBtn1"), button(options, "BitBtn2")}},
                {customer, {button(customer, "BitBtn1"), button(customer, "BitBtn2")}}};
    for (const auto &[dialog, buttons] : dialogs) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (QPushButton *b : buttons) {
            QVERIFY(b);
            // An icon may be set and still have no picture behind it, so a pixmap is drawn from it
            // as well.
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
            QVERIFY(!b->icon().pixmap(16, 16).isNull());
        }
        dialog->hide();
    }
    const QImage logo = defaultLogoPicture().toImage();
    QVERIFY(!logo.isNull());
    QLabel *imLogo = options->findChild<QLabel *>(QStringLiteral("imLogo"));
    QVERIFY(imLogo);
    // Compared as images because QPixmap has no comparison of its own. The label and logoPicture()
    // must both hold the default logo when none is stored.
    QCOMPARE(imLogo->pixmap().toImage(), logo);
    QCOMPARE(options->logoPicture().toImage(), logo);
    QCOMPARE(m_errors, QStringList());
}

void TestMainWindow::attributeTickMakesRowCurrent()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    auto *list = c.fmMain->findChild<QListWidget *>(QStringLiteral("clbAtributs"));
    QVERIFY(list);
    // Row 2 comes first and row 0 second, so the second click really has to move the cursor back
    // and cannot pass just because the first row was current from the start.
    for (int row : {2, 0}) {
        QListWidgetItem *item = list->item(row);
        // The style is asked where it draws the check box, and it needs the row's rectangle and
        // the HasCheckIndicator feature to answer. A click at the row's centre would hit the text
        // and tick nothing.
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator,
                                                        &option,
                                                        list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(item->checkState(), Qt::Checked);
        QCOMPARE(list->currentRow(), row);
        // Ticking also carries the price list and the comment memo to the row, just as a click on
        // the text does.
        QCOMPARE(c.fmMain->findChild<QListWidget *>("clbPrice")->currentRow(), row);
        QCOMPARE(c.fmMain->findChild<DBMemo *>("dbmAtributs")->toPlainText(),
                 QStringLiteral("Комментарий %1").arg(row + 1));
    }
    QCOMPARE(m_errors, QStringList());
}

void TestMainWindow::valueLabelsSpeakTheirValue_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("page"); // how far the wizard goes: 0 profile, 1 mechanism, 2 order
    QTest::newRow("area") << "lbSqr"
                          << "Площадь" << 0;
    QTest::newRow("mass") << "lbMass"
                          << "Масса тамбены" << 1;
    QTest::newRow("order total") << "lbAllSum"
                                 << "Общая стоимость" << 2;
}

void TestMainWindow::valueLabelsSpeakTheirValue()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(int, page);
    Calc c(*m_fx);
    QVERIFY(c.show());
    // Changing the width gives the area label a value, as it holds the placeholder until then. For
    // 1500 x 1000 mm it reads 1.50 кв.м.
    c.fmMain->findChild<SpinField *>("seWidth")->setValue(1500);
    if (page >= 1)
        c.wizard()->nextButton()->click();
    if (page >= 2) {
        c.wizard()->nextButton()->click();
        c.wizard()->finishButton()->click();
    }
    auto *l = c.fmMain->findChild<QLabel *>(label);
    QVERIFY(l);
    QVERIFY(l->text() != QLatin1String("--") && l->text() != QLatin1String("---"));
    // Asks through Qt's accessibility interface, the way a screen reader does, and not for the
    // label's own property.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(l);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), caption + QStringLiteral(": ") + l->text());
    // It follows a change of the value.
    c.fmMain->findChild<SpinField *>("seWidth")->setValue(2000);
    // Compared again only for the area, which is worked out from the width on the page in view.
    if (page == 0)
        QCOMPARE(a->text(QAccessible::Name), caption + QStringLiteral(": ") + l->text());
    QCOMPARE(m_errors, QStringList());
}

void TestMainWindow::pageChangeFocusesMainList_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("list");
    QTest::newRow("profiles") << 0 << "dbgProfil";
    QTest::newRow("mechanisms") << 1 << "dbgMexanizm";
    QTest::newRow("locks") << 2 << "dbgLock";
    QTest::newRow("order") << 3 << "DBGrid1";
}

void TestMainWindow::pageChangeFocusesMainList()
{
    QFETCH(int, page);
    QFETCH(QString, list);
    Calc c(*m_fx);
    QVERIFY(c.show());
    for (int i = 0; i < page; ++i) {
        // The step from index 2 to 3 is Finish; the others are Next.
        if (i == 2)
            c.wizard()->finishButton()->click();
        else
            c.wizard()->nextButton()->click();
    }
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), list);
    // Back again from the next page lands in the list too.
    if (page == 1) {
        c.wizard()->nextButton()->click();
        c.wizard()->backButton()->click();
        QCOMPARE(QApplication::focusWidget()->objectName(), list);
    }
}

void TestMainWindow::deleteAsksWithNoAsDefault()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    c.wizard()->finishButton()->click();
    QCOMPARE(c.fmMain->findChild<DbGrid *>("DBGrid1")->model()->rowCount(), 1);
    auto *remove = c.fmMain->findChild<QPushButton *>(QStringLiteral("SpeedButton3"));
    QVERIFY(remove);

    // Answers the confirmation once it is open.
    const auto answer = [](std::function<void(QMessageBox *)> act) {
        // Created on the heap because it has to outlive this lambda; it removes itself once it has
        // found the box.
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                // Stopped before act runs, since act handles events and another tick could
                // otherwise answer the same box twice.
                poll->stop();
                poll->deleteLater();
                act(box);
            }
        });
        poll->start(10);
    };

    // Enter answers the default, «Нет»: the item stays.
    QString question, defaultText;
    // Captures local variables by reference. They are still alive when it runs, as the box opens
    // and closes within remove->click() below.
    answer([&](QMessageBox *box) {
        question = box->text();
        // The ampersand marks the shortcut letter in a button's text and is taken out before the
        // comparison.
        defaultText = box->defaultButton() ? box->defaultButton()->text().remove(QLatin1Char('&'))
                                           : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    remove->click();
    QCOMPARE(question, QStringLiteral("Удалить выбранный тамбен из заказа?"));
    QCOMPARE(defaultText, QStringLiteral("Нет"));
    QCOMPARE(c.fmMain->findChild<DbGrid *>("DBGrid1")->model()->rowCount(), 1);

    // «Да» deletes it.
    answer([](QMessageBox *box) {
        // Picks the button by its text, as the default is the other one and Enter would keep the
        // item.
        for (QAbstractButton *b : box->buttons())
            if (QString(b->text()).remove(QLatin1Char('&')) == QStringLiteral("Да"))
                b->click();
    });
    remove->click();
    QCOMPARE(c.fmMain->findChild<DbGrid *>("DBGrid1")->model()->rowCount(), 0);
    QCOMPARE(m_errors, QStringList());
}

void TestMainWindow::windowPlaceOnScreens_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");
    // The second screen starts where the first one ends, at x = 1920, and is lower, 1024 against
    // 1080.
    const QRect one(0, 0, 1920, 1080);
    const QRect two(1920, 0, 1280, 1024);
    QTest::newRow("on the screen: kept")
        << QRect(100, 100, 800, 600) << QList<QRect>{one} << QRect(100, 100, 800, 600);
    QTest::newRow("on the second screen: kept")
        << QRect(2000, 50, 800, 600) << QList<QRect>{one, two} << QRect(2000, 50, 800, 600);
    // Moved just as far as needed: the right edge goes to 1920, so x becomes 1920 - 800 = 1120,
    // while y and the size stay.
    QTest::newRow("right of every screen")
        << QRect(5000, 100, 800, 600) << QList<QRect>{one} << QRect(1120, 100, 800, 600);
    QTest::newRow("above the screen")
        << QRect(100, -900, 800, 600) << QList<QRect>{one} << QRect(100, 0, 800, 600);
    QTest::newRow("second screen gone")
        << QRect(2000, 50, 800, 600) << QList<QRect>{one} << QRect(1120, 50, 800, 600);
    // From x = 1700 to 2500 the window has 220 pixels on the first screen and 580 on the second,
    // so it moves to the second one's left edge at 1920.
    QTest::newRow("across two screens: onto the one it covers most")
        << QRect(1700, 100, 800, 600) << QList<QRect>{one, two} << QRect(1920, 100, 800, 600);
    QTest::newRow("larger than the screen: shrunk")
        << QRect(-50, -50, 3000, 2000) << QList<QRect>{one} << one;
    QTest::newRow("below the minimum: grown")
        << QRect(10, 10, 300, 200) << QList<QRect>{one} << QRect(10, 10, 637, 470);
    // The usable area starts at y = 32, so a window saved at 0 moves down by 32 and its title bar
    // is not hidden by the panel.
    QTest::newRow("a screen with a panel on top")
        << QRect(100, 0, 800, 600) << QList<QRect>{QRect(0, 32, 1920, 1048)}
        << QRect(100, 32, 800, 600);
}

void TestMainWindow::windowPlaceOnScreens()
{
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    // The last argument is the smallest size allowed, to which the 300 x 200 row is grown.
    QCOMPARE(placeOnScreens(saved, screens, QSize(637, 470)), placed);
}

// The window closed at a place opens there on the next start; `stored` puts a place into the
// settings instead of closing the window there.
void TestMainWindow::windowRemembersPlace_data()
{
    QTest::addColumn<QRect>("closedAt");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("moved and resized") << QRect(40, 30, 700, 520) << false << false;
    QTest::newRow("maximized") << QRect(20, 10, 660, 500) << false << true;
    QTest::newRow("saved off every screen") << QRect(5000, 4000, 700, 520) << true << false;
}

void TestMainWindow::windowRemembersPlace()
{
    QFETCH(QRect, closedAt);
    QFETCH(bool, stored);
    QFETCH(bool, maximized);
    if (stored) {
        // A place off every screen is put straight into the settings, as a window may not be
        // allowed to be moved there.
        SettingsStore().saveWindowPlacement({closedAt, maximized});
    } else {
        // The block destroys the first window before the second is built, as between two runs of
        // the program.
        Calc first(*m_fx);
        QVERIFY(first.show());
        // The place is set before maximising, so the window has a normal geometry to come back to.
        first.fmMain->setGeometry(closedAt);
        if (maximized)
            first.fmMain->showMaximized();
        QTRY_COMPARE(first.fmMain->isMaximized(), maximized);
        QVERIFY(first.fmMain->close());
    }
    const std::optional<WindowPlacement> place = SettingsStore().loadWindowPlacement();
    QVERIFY(place);
    // For the maximised row too this is the geometry from before maximising, not the size of the
    // screen.
    QCOMPARE(place->geometry, closedAt);
    QCOMPARE(place->maximized, maximized);

    Calc again(*m_fx);
    QVERIFY(again.show());
    QCOMPARE(again.fmMain->isMaximized(), maximized);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The saved place lies off the screen, so only its size can be kept. In the other rows the
    // exact place has to come back; normalGeometry gives it even while the window is maximised.
    if (stored) {
        QVERIFY(screen.contains(again.fmMain->geometry()));
        QCOMPARE(again.fmMain->size(), closedAt.size());
    } else {
        QCOMPARE(again.fmMain->normalGeometry(), closedAt);
    }
    QCOMPARE(m_errors, QStringList());
}

void TestMainWindow::pagesFitAtMinimumSize()
{
    // Made as small as it goes, every page still shows each of its controls whole.
    Calc c(*m_fx);
    QVERIFY(c.show());
    // Qt does not let a window become smaller than its minimum, so asking for 100 x 100 ends at
    // the minimum size whatever that is.
    c.fmMain->resize(100, 100);
    QCOMPARE(c.fmMain->size(), c.fmMain->minimumSize());
    for (int i = 0; i < 5; ++i) {
        // Moves on one page per round: Next, Next, Finish, Next for i = 1 to 4.
        if (i > 0)
            (i == 3 ? c.wizard()->finishButton() : c.wizard()->nextButton())->click();
        QWidget *page = c.wizard()->activePage();
        QVERIFY(page);
        QApplication::processEvents();
        for (QWidget *w : page->findChildren<QWidget *>()) {
            bool inScrolledArea = false;
            // Looks for a scroll area among the parents up to the page. What lies inside one may
            // be partly out of sight by design, so only the scroll area itself has to fit.
            for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget())
                inScrolledArea |= qobject_cast<QAbstractScrollArea *>(p) != nullptr;
            if (inScrolledArea || !w->isVisible())
                continue;
            // The position is taken relative to the page, since a nested control's own geometry is
            // relative to its direct parent.
            const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
            QVERIFY2(page->rect().contains(r),
                     qPrintable(page->objectName() + QLatin1Char(' ') + w->objectName()));
        }
        // A page could hold its controls and still stick out of the window itself, so the page is
        // checked against the window too.
        QVERIFY(c.fmMain->rect().contains(
            QRect(page->mapTo(c.fmMain.get(), QPoint(0, 0)), page->size())));
    }
    // The result page is the last one, so all five have been measured.
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage4"));
}

void TestMainWindow::everyWindowHasTheIcon()
{
    // Both pictures are brought to one format, because images in different formats do not compare
    // as equal even when they look the same.
    const QImage icon = QImage(QStringLiteral(":/app/shutter-calc-32.png"))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!icon.isNull());
    QMessageBox box;
    QDialog dialog;
    // Neither window is given an icon here, so each has to get it from the application.
    for (QWidget *w : std::initializer_list<QWidget *>{&box, &dialog})
        QCOMPARE(w->windowIcon().pixmap(32).toImage().convertToFormat(
                     QImage::Format_ARGB32_Premultiplied),
                 icon);
}

void TestMainWindow::resultPageHasPreviewControls()
{
    // The preview's controls sit in the result page's button strip, after the two print
    // buttons (the order form's, the workshop sheet's) in the Tab order, each with a name of its own.
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    c.wizard()->finishButton()->click();
    c.wizard()->nextButton()->click();
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage4"));
    // The start of the walk: each Tab below must land on the next name in the list, so the list's
    // order is the Tab order being checked.
    c.fmMain->findChild<QPushButton *>("SpeedButton1")->setFocus();
    for (const char *name :
         {"btnWorkshopSheet", "btnFitWidth", "btnWholePage", "btnZoomOut", "btnZoomIn"}) {
        // Searched inside Panel1, so a button of the right name placed anywhere else on the page
        // would not be found.
        auto *b = c.fmMain->findChild<QWidget *>("Panel1")->findChild<QPushButton *>(
            QLatin1String(name));
        QVERIFY2(b && b->isVisible(), name);
        // These buttons need a name that can be read out, whatever picture or short text they
        // show.
        QVERIFY(!b->accessibleName().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), b);
    }
    // The page buttons show their arrows (read when the bar is first shown).
    for (const char *name : {"btnPrevPage", "btnNextPage"}) {
        auto *b = c.fmMain->findChild<QWidget *>("Panel1")->findChild<QPushButton *>(
            QLatin1String(name));
        QVERIFY2(b && b->isVisible(), name);
        QVERIFY2(!b->icon().pixmap(16, 16).isNull(), name);
    }
    auto *label = c.fmMain->findChild<QWidget *>("Panel1")->findChild<QLabel *>(
        QStringLiteral("lbPage"));
    QVERIFY(label);
    QCOMPARE(label->text(),
             QStringLiteral("стр. 1 из 2")); // the form, and the page of the item's drawing
    auto *preview = qobject_cast<QRPreview *>(c.fmMain->findChild<QRPreview *>("QRPreview1"));
    QCOMPARE(preview->zoomMode(), QRPreview::ZoomMode::FitWidth);
    // With the page fitted to the width there is nothing to scroll sideways, so the bar's range is
    // empty.
    QCOMPARE(preview->horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
