/*
 * Drives the four catalog dialogs through real mouse, key and focus events and compares what the
 * widgets show with what is stored in the BD folder. A test fills a BdFixture with rows, builds an
 * Editor on it (data module first, then the window), acts on the controls found by object name and
 * field name, and reads the result back from the grid, the dataset and the fixture. Messages reach
 * g_errors through a sink installed once for the run; the list is emptied before each test, so
 * comparing it whole also checks how many messages appeared. The default locale and the currency
 * text are global too, and tests that change them put them back.
 */
#include "common/BdFixture.h"
#include "common/FakeAttributeLists.h"

#include "data/ErrorGuard.h"
#include "data/NumText.h"
#include "data/TData.h"
#include "dbwidgets/DBNavigator.h"
#include "dbwidgets/DBMemo.h"
#include "dbwidgets/DBText.h"
#include "dbwidgets/DataControl.h"
#include "dbwidgets/RecordPanelGrid.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmProfil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

QStringList g_errors; // what the application's error handler showed

// A BD folder with chosen rows, the data module opened on it and one editor over it.
template<typename Window>
struct Editor
{
    BdFixture &fx;
    // Declared before the window because the window is given a pointer to it: members are
    // destroyed in reverse order, so the window goes first and never outlives the data module.
    TData data;
    std::unique_ptr<Window> w;

    explicit Editor(BdFixture &f) : fx(f)
    {
        // The path has to be set before OpenData, and the data opened before the window is built,
        // so that the window finds its rows when it is shown.
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        w = std::make_unique<Window>(&data);
        w->show();
        w->activateWindow();
        // Several tests compare QApplication::focusWidget(), which is only meaningful while one of
        // the application's windows is active, so construction waits for the activation.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    // The body runs before the members are destroyed, so the data is closed while the window still
    // exists.
    ~Editor() { data.CloseData(); }

    RecordPanelGrid *grid() const { return w->template findChild<RecordPanelGrid *>("DBCtrlGrid1"); }
    Dataset *ds() const { return grid()->dataset(); }
    RecordPanel *panel(int i) const { return grid()->panel(i); }
    template<typename W = QWidget>
    W *control(int panelIndex, const QString &field) const
    {
        // Gives null both when the panel has no control for the field and when its widget is not a
        // W. Asking for the default QWidget accepts whatever widget the field has.
        DataControl *c = panel(panelIndex)->control(field);
        return c ? qobject_cast<W *>(c->widget()) : nullptr;
    }
    DBNavigator *navigator() const { return w->template findChild<DBNavigator *>("DBNavigator1"); }
    QToolButton *button(DBNavigator::Button b) const { return navigator()->button(b); }
    QPushButton *ok() const { return w->template findChild<QPushButton *>("BitBtn1"); }
    QPushButton *cancel() const { return w->template findChild<QPushButton *>("BitBtn2"); }
};

// Types characters, Cyrillic ones included (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        // ASCII characters get the key code of their upper-case form, so 'a' is sent as Key_A with
        // the text "a"; other characters have no such code here and travel in the event's text
        // alone. For 'ж' the key is Key_unknown and the text is "ж".
        const int key = ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers before it returns, so the event may live on the stack and the effect
        // of one character is complete before the next is sent. The events go to `w` even if the
        // focus has moved elsewhere.
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Clicks into a control and types `text` over its contents, as a user would.
void typeOver(QWidget *w, const QString &text)
{
    // The click is what gives the control the focus and, in a panel that is not current, moves the
    // dataset to that row. Select-all then makes the first typed character replace the old
    // contents.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    typeText(w, text);
}

// Swaps the default locale for the length of a block. A QLocale object made earlier keeps its own
// settings, so the scope has to be opened before the window whose texts depend on it.
class LocaleScope
{
public:
    // m_old is initialised before the body runs, and a default-constructed QLocale is the current
    // default, so the previous locale is captured before it is replaced.
    explicit LocaleScope(const QLocale &l) : m_old(QLocale()) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// Six profiles "Профиль 0" .. "Профиль 5", for the moving tests.
void addSixProfiles(BdFixture &fx)
{
    // The number in the name equals the row index, so the text in a panel tells which row it
    // shows. Prices run from 10 to 15.
    for (int i = 0; i < 6; ++i)
        fx.addProfil(QStringLiteral("Профиль %1").arg(i), 10 + i, 8, 2000, 2.0, 3.5);
}

// Presses the key named like "Down" or "Ctrl+End" on `target`.
void pressKey(QWidget *target, const QString &key)
{
    // Only the first chord of the sequence is pressed: "Ctrl+End" becomes Key_End with
    // ControlModifier. An empty name holds no chord, so callers must not pass one.
    const QKeySequence seq(key);
    QTest::keyClick(target, Qt::Key(seq[0].key()), seq[0].keyboardModifiers());
}

} // namespace

class TstEditors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The sink replaces the way errors are shown for the whole run, so a failing post adds a
        // string here instead of stopping the test at a message. The C locale set next is the
        // baseline in which tests type numbers such as "1250.5" with a decimal point.
        setErrorSink([](const QString &text) { g_errors.append(text); });
        QLocale::setDefault(QLocale::c());
    }
    // Qt Test calls this before each test function and each of its data rows, so messages from one
    // row cannot leak into the next.
    void init() { g_errors.clear(); }

    void layout_data();
    void layout();
    void emptyCatalogFirstInsert();
    void editThenMoveStores();
    void navigatorByKeyboard();
    void unchangedNewRowDropped();
    void typingIntoAnotherPanel();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void navigation_data();
    void navigation();
    void tabEntersCurrentPanel_data();
    void tabEntersCurrentPanel();
    void displayAndEditText_data();
    void displayAndEditText();
    void keyFilter_data();
    void keyFilter();
    void conversionErrors_data();
    void conversionErrors();
    void failedMoveKeepsRow_data();
    void failedMoveKeepsRow();
    void okStoresPendingChange();
    void okKeepsWindowOnFailedPost();
    void cancelLeavesRowInEditing_data();
    void cancelLeavesRowInEditing();
    void percentAttributeListedAfterRestart();
};

// The values in a row are streamed in the order of the addColumn calls. `captions` and `controls`
// are parallel lists: entry i of both describes the same field, so a field added to one must be
// added to the other at the same place.
void TstEditors::layout_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<int>("gridHeight");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QRect>("ok");
    QTest::addColumn<QRect>("cancel");
    QTest::addColumn<QString>("firstHint");
    QTest::addColumn<QString>("cancelHint");
    // field -> caption text, caption position, control geometry
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<QRect>>("controls");

    // A caption entry reads field=text@x,y. "PName=Наименование:@72,24" means that the label of
    // PName shows "Наименование:" at (72, 24), while the first rectangle, (152, 16) with size 145
    // x 21, is the place of its edit.
    QTest::newRow("fmProfil") << "fmProfil" << "Профиль" << QSize(546, 378) << 305 << QSize(530, 101)
                              << QRect(184, 345, 75, 25) << QRect(264, 345, 75, 25) << "Первая запись"
                              << "Отменить редактирование"
                              << QStringList{"PName=Наименование:@72,24", "PPrice=Цена:@72,48",
                                             "PPrice2=Цена (опт):@72,72", "PMaxWidth=Макс. ширена (мм):@304,24",
                                             "PMaxSq=Макс. площадь (кв.м):@304,48", "PMas=Масса 1кв.м:@304,72"}
                              << QList<QRect>{{152, 16, 145, 21}, {152, 40, 73, 21}, {152, 64, 73, 21},
                                              {424, 16, 81, 21}, {424, 40, 81, 21}, {424, 64, 81, 21}};
    QTest::newRow("fmMex") << "fmMex" << "Механизм управления" << QSize(470, 298) << 225 << QSize(454, 75)
                           << QRect(160, 265, 75, 25) << QRect(240, 265, 75, 25) << "Первая запись"
                           << "Отменить редактирование"
                           << QStringList{"MName=Наименование:@56,24", "MPrice=Цена:@56,48",
                                          "MMass=Грузоподемность:@280,24"}
                           << QList<QRect>{{144, 16, 121, 21}, {144, 40, 57, 21}, {384, 16, 57, 21}};
    QTest::newRow("fmLock") << "fmLock" << "Запорные механизмы" << QSize(512, 360) << 287 << QSize(496, 95)
                            << QRect(176, 327, 75, 25) << QRect(264, 327, 75, 25) << "Первая запись"
                            << "Отменить редактирование"
                            << QStringList{"LName=Наименование:@32,28", "LPrice=Цена:@80,48",
                                           "LComent=Кментарий@256,12"}
                            << QList<QRect>{{120, 24, 121, 21}, {120, 48, 121, 21}, {320, 8, 169, 81}};
    // APercent has no "@x,y" part: it is a check box that carries its own text, so there is no
    // separate label whose position could be compared.
    QTest::newRow("fmAtributs") << "fmAtributs" << "Атрибуты" << QSize(513, 361) << 288 << QSize(497, 96)
                                << QRect(184, 328, 75, 25) << QRect(264, 328, 75, 25) << "First record"
                                << "Cancel edit"
                                << QStringList{"AName=Наименование:@32,28", "APrice=Цена:@80,56",
                                               "AComent=Кментарий:@264,12", "APercent=в процентах"}
                                << QList<QRect>{{120, 24, 121, 21}, {120, 48, 121, 21}, {328, 8, 161, 81},
                                                {120, 72, 97, 17}};
}

// Compares a freshly built window with exact pixel positions. The window is never shown, so its
// parts and their geometry have to be there as soon as the constructor returns.
void TstEditors::layout()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(int, gridHeight);
    QFETCH(QSize, panel);
    QFETCH(QRect, ok);
    QFETCH(QRect, cancel);
    QFETCH(QString, firstHint);
    QFETCH(QString, cancelHint);
    QFETCH(QStringList, captions);
    QFETCH(QList<QRect>, controls);

    TData data; // not opened: the layout is there before any row
    std::unique_ptr<CatalogEditor> w;
    if (window == "fmProfil")
        w = std::make_unique<TfmProfil>(&data);
    else if (window == "fmMex")
        w = std::make_unique<TfmMex>(&data);
    else if (window == "fmLock")
        w = std::make_unique<TfmLock>(&data);
    else
        w = std::make_unique<TfmAtributs>(&data);

    auto *grid = w->findChild<RecordPanelGrid *>("DBCtrlGrid1");
    auto *navigator = w->findChild<DBNavigator *>("DBNavigator1");
    auto *okButton = w->findChild<QPushButton *>("BitBtn1");
    auto *cancelButton = w->findChild<QPushButton *>("BitBtn2");
    QVERIFY(grid && navigator && okButton && cancelButton);
    QCOMPARE(w->objectName(), window);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->size(), client);
    // Minimum and maximum both equal to the client size mean that the user cannot resize the
    // window.
    QCOMPARE(w->minimumSize(), client);
    QCOMPARE(w->maximumSize(), client);
    QCOMPARE(grid->geometry(), QRect(0, 0, client.width(), gridHeight));
    QCOMPARE(grid->panelCount(), 3);
    // The second panel starts one panel height down: for fmProfil at y 101. The scroll bar starts
    // where the panels end, at x 530 of a 546 wide window, which leaves it 16 pixels.
    QCOMPARE(grid->panel(1)->geometry(), QRect(QPoint(0, panel.height()), panel));
    QCOMPARE(grid->scrollBar()->geometry().left(), panel.width());
    // The navigator sits directly under the grid over the full width: for fmProfil from y 305 to
    // 330, with the buttons below it at y 345.
    QCOMPARE(navigator->geometry(), QRect(0, gridHeight, client.width(), 25));
    QCOMPARE(okButton->geometry(), ok);
    QCOMPARE(okButton->text(), QStringLiteral("OK"));
    QCOMPARE(cancelButton->geometry(), cancel);
    QCOMPARE(cancelButton->text(), QStringLiteral("Отмена"));
    QCOMPARE(navigator->button(DBNavigator::First)->toolTip(), firstHint);
    QCOMPARE(navigator->button(DBNavigator::Cancel)->toolTip(), cancelHint);
    QCOMPARE(w->font().pixelSize(), 11);

    // The contents are checked on the third panel. Qt positions are relative to the parent widget,
    // so the expected values do not include the panel's own offset in the grid.
    RecordPanel *p = grid->panel(2);
    QCOMPARE(p->frameStyle(), int(QFrame::Panel | QFrame::Raised));
    QCOMPARE(p->numberCaption()->text(), QStringLiteral("№"));
    QCOMPARE(p->numberCaption()->pos(), QPoint(8, 8));
    QVERIFY(p->numberCaption()->font().bold());
    QCOMPARE(p->numberCaption()->font().pixelSize(), 13);
    QCOMPARE(p->recordNumber()->geometry(), QRect(24, 8, 41, 17));
    // Comparing the counts first catches a control that the table does not list; the loop below
    // only looks up the listed fields.
    QCOMPARE(p->controls().size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        // "PName=Наименование:@72,24" gives the field "PName" here and "Наименование:@72,24" as
        // the rest, which is split at '@' further down into the text and "72,24".
        const QString field = captions[i].section('=', 0, 0);
        const QString rest = captions[i].section('=', 1);
        DataControl *c = p->control(field);
        QVERIFY2(c, qPrintable(field));
        QCOMPARE(c->widget()->geometry(), controls[i]);
        if (auto *box = qobject_cast<QCheckBox *>(c->widget())) {
            QCOMPARE(box->text(), rest);
            continue;
        }
        // Labels are found by object name, "lb" followed by the field name, for example "lbPName".
        auto *lb = p->findChild<QLabel *>("lb" + field);
        QVERIFY2(lb, qPrintable(field));
        QCOMPARE(lb->text(), rest.section('@', 0, 0));
        const QStringList at = rest.section('@', 1).split(',');
        QCOMPARE(lb->pos(), QPoint(at[0].toInt(), at[1].toInt()));
    }
}

// Starts from a table without rows: no panel is visible until Insert brings up the first one, and
// the record number stays empty until the row has been stored.
void TstEditors::emptyCatalogFirstInsert()
{
    BdFixture fx;
    Editor<TfmMex> e(fx);
    QCOMPARE(e.ds()->recordCount(), 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!e.panel(i)->isVisible());
    // With no row and no pending edit there is nothing to post or delete, so both buttons must be
    // disabled.
    QVERIFY(!e.button(DBNavigator::Post)->isEnabled());
    QVERIFY(!e.button(DBNavigator::Delete)->isEnabled());

    e.button(DBNavigator::Insert)->click();
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    QVERIFY(e.panel(0)->isVisible());
    QVERIFY(e.panel(0)->isCurrent());
    QVERIFY(!e.panel(1)->isVisible());
    QCOMPARE(e.panel(0)->recordNumber()->text(), QString());
    QCOMPARE(e.control<QLineEdit>(0, "MName")->text(), QString());
    QVERIFY(e.button(DBNavigator::Post)->isEnabled());
    // The row is already open for typing while inserting, so Edit has nothing to do.
    QVERIFY(!e.button(DBNavigator::Edit)->isEnabled());

    typeOver(e.control(0, "MName"), QStringLiteral("Пружинный"));
    typeOver(e.control(0, "MPrice"), QStringLiteral("1250.5"));
    typeOver(e.control(0, "MMass"), QStringLiteral("40"));
    e.button(DBNavigator::Post)->click();

    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    // The values in each returned row follow the order of the column names, so index 0 is the ID
    // and index 1 the name.
    const QList<QVariantList> rows = fx.rows("Mexanixm", {"ID", "MName", "MPrice", "MMass"});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Пружинный"));
    QCOMPARE(rows[0][2].toDouble(), 1250.5);
    QCOMPARE(rows[0][3].toInt(), 40);
    // The number in the panel is the ID of the stored row, not its position in the list.
    QCOMPARE(e.panel(0)->recordNumber()->text(), rows[0][0].toString());
    QVERIFY(!e.button(DBNavigator::Post)->isEnabled());
}

void TstEditors::editThenMoveStores()
{
    BdFixture fx;
    const qint64 first = fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    fx.addProfil("Алюминий 45", 12, 9, 3000, 4.0, 4.5);
    Editor<TfmProfil> e(fx);
    QVERIFY(e.panel(0)->isCurrent());
    // This background colour marks the current panel; the next check makes sure that the second
    // panel does not have it.
    QCOMPARE(e.panel(0)->palette().color(QPalette::Window), QColor(166, 202, 240));
    QVERIFY(e.panel(1)->palette().color(QPalette::Window) != QColor(166, 202, 240));

    typeOver(e.control(0, "PName"), QStringLiteral("Сталь 55"));
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    // Typing changes only the row buffer. The table keeps the old name until the row is posted.
    QCOMPARE(fx.value("Profil", first, "PName").toString(), QStringLiteral("Алюминий 37"));

    // A click on the second panel leaves the edited row: it is stored.
    QTest::mouseClick(e.panel(1), Qt::LeftButton, {}, QPoint(300, 90));
    // The click landed on bare panel: the edits end at y 85 (64 + 21) and the point is at y 90. So
    // the move came from the panel itself, not from a control taking the focus.
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->currentRow(), 1);
    QVERIFY(e.panel(1)->isCurrent());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(fx.value("Profil", first, "PName").toString(), QStringLiteral("Сталь 55"));
    QCOMPARE(e.control<QLineEdit>(0, "PName")->text(), QStringLiteral("Сталь 55"));
}

void TstEditors::navigatorByKeyboard()
{
    BdFixture fx;
    const qint64 first = fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    fx.addProfil("Алюминий 45", 12, 9, 3000, 4.0, 4.5);
    Editor<TfmProfil> e(fx);
    // Tab from the focused widget until `target` has the focus; false if it never gets it.
    auto tabTo = [](QWidget *target) {
        // The focus widget is asked for again on each round because every Tab may move it. The
        // limit of 40 ends the loop when the target is not in the tab order.
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };

    typeOver(e.control(0, "PName"), QStringLiteral("Сталь 55"));
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    QVERIFY(tabTo(e.button(DBNavigator::Post)));
    // Space on the focused button must do what a click does. The button is reached by Tab alone,
    // so this also shows that navigator buttons take part in the tab order.
    QTest::keyClick(e.button(DBNavigator::Post), Qt::Key_Space);
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(fx.value("Profil", first, "PName").toString(), QStringLiteral("Сталь 55"));

    QVERIFY(tabTo(e.button(DBNavigator::Insert)));
    QTest::keyClick(e.button(DBNavigator::Insert), Qt::Key_Space);
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    QCOMPARE(g_errors, QStringList());
}

// A new row into which nothing was typed is discarded when the user leaves it, without the
// complaint about a missing name that a partly filled row brings in failedMoveKeepsRow.
void TstEditors::unchangedNewRowDropped()
{
    BdFixture fx;
    fx.addMex("Ленточный", 650, 15);
    fx.addMex("Шнуровой", 780, 20);
    Editor<TfmMex> e(fx);
    e.grid()->setFocus();
    QTest::keyClick(e.grid(), Qt::Key_Down);
    e.button(DBNavigator::Insert)->click();
    // Insert puts the blank row at the current position: the two stored rows become three visible
    // ones, with the blank row in panel 1 and "Шнуровой" pushed down from panel 1 to panel 2.
    QCOMPARE(e.grid()->visualCount(), 3);
    QCOMPARE(e.grid()->currentPanel()->index(), 1);
    QCOMPARE(e.control<QLineEdit>(2, "MName")->text(), QStringLiteral("Шнуровой"));
    // The point (20, 60) lies left of the captions, which start at x 56, and below the record
    // number, so the click hits the panel and no control.
    QTest::mouseClick(e.panel(0), Qt::LeftButton, {}, QPoint(20, 60));
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(e.ds()->currentRow(), 0);
    QCOMPARE(e.grid()->visualCount(), 2);
    QCOMPARE(fx.count("Mexanixm"), 2);
}

void TstEditors::typingIntoAnotherPanel()
{
    BdFixture fx;
    fx.addLock("Ригель", 100);
    const qint64 second = fx.addLock("Засов", 200);
    Editor<TfmLock> e(fx);
    QVERIFY(e.panel(0)->isCurrent());

    // Typing into the second panel's edit makes its row current and puts it into editing.
    typeOver(e.control(1, "LName"), QStringLiteral("Засов усиленный"));
    QCOMPARE(e.ds()->currentRow(), 1);
    QVERIFY(e.panel(1)->isCurrent());
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    // The text is still in the focused edit at this point, so Post has to take it from there
    // before it stores the row.
    e.button(DBNavigator::Post)->click();
    QCOMPARE(fx.value("Lock", second, "LName").toString(), QStringLiteral("Засов усиленный"));
}

void TstEditors::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("declined keeps the row") << false << QStringList{"Уголок", "Ручка"};
    QTest::newRow("confirmed deletes it") << true << QStringList{"Ручка"};
}

// The confirmation is replaced by a callback that counts its calls and gives the answer from the
// data row, so no dialog has to be operated.
void TstEditors::deleteAsksFirst()
{
    QFETCH(bool, confirm);
    QFETCH(QStringList, left);
    BdFixture fx;
    fx.addAttr("Уголок", 15, false);
    fx.addAttr("Ручка", 2.5, false);
    Editor<TfmAtributs> e(fx);
    int asked = 0;
    e.navigator()->setConfirmDelete([&](QWidget *) {
        ++asked;
        return confirm;
    });
    e.button(DBNavigator::Delete)->click();
    // Exactly one question is expected in both cases; the answer decides only whether the row
    // goes.
    QCOMPARE(asked, 1);
    QStringList names;
    for (const QVariantList &r : fx.rows("Atribute", {"AName"}))
        names.append(r[0].toString());
    QCOMPARE(names, left);
    // The first panel must show the row that is now first: "Уголок" after a refusal, "Ручка" after
    // the deletion.
    QCOMPARE(e.control<QLineEdit>(0, "AName")->text(), left.first());
}

// `how` is a comma-separated list of steps: a plain name is a key sent to the grid, "edit:" sends
// the key to the name edit of the current panel, "scroll:" sets the scroll bar, "click:" takes a
// panel index and "nav:" a navigator button. Steps run from left to right.
void TstEditors::navigation_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("currentPanel");
    QTest::newRow("Down") << "Down" << 1 << 1;
    QTest::newRow("Down in an edit") << "edit:Down" << 1 << 1;
    // A page is three rows, as many as there are panels. From row 0 it leads to row 3, and the
    // grid scrolls just far enough to show it in the last panel, with rows 1 to 3 visible.
    QTest::newRow("PageDown") << "PgDown" << 3 << 2;
    QTest::newRow("End") << "End" << 5 << 2;
    QTest::newRow("Ctrl+End in an edit") << "edit:Ctrl+End" << 5 << 2;
    // After End the panels show rows 3, 4 and 5. Row 4 is already visible, so Up moves the current
    // panel from 2 to 1 without scrolling.
    QTest::newRow("End then Up") << "End,Up" << 4 << 1;
    QTest::newRow("End then Home") << "End,Home" << 0 << 0;
    // From row 5 a page up leads to row 2, which is above the visible rows 3 to 5, so the grid
    // scrolls until that row is in the first panel.
    QTest::newRow("End then PageUp") << "End,PgUp" << 2 << 0;
    QTest::newRow("scroll bar") << "scroll:4" << 4 << 2;
    QTest::newRow("third panel") << "click:2" << 2 << 2;
    QTest::newRow("navigator last") << "nav:Last" << 5 << 2;
    QTest::newRow("navigator last, prior") << "nav:Last,nav:Prior" << 4 << 1;
}

void TstEditors::navigation()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(int, currentPanel);
    BdFixture fx;
    addSixProfiles(fx);
    Editor<TfmProfil> e(fx);
    e.grid()->setFocus();
    for (const QString &step : how.split(',')) {
        if (step.startsWith("scroll:")) {
            // mid(7) skips "scroll:"; "scroll:4" sets the value 4. The bar stands for the current
            // row, so this moves the dataset and does not merely shift the view.
            e.grid()->scrollBar()->setValue(step.mid(7).toInt());
        } else if (step.startsWith("click:")) {
            QTest::mouseClick(e.panel(step.mid(6).toInt()), Qt::LeftButton, {}, QPoint(20, 60));
        } else if (step.startsWith("nav:")) {
            e.button(step == "nav:Last" ? DBNavigator::Last : DBNavigator::Prior)->click();
        } else {
            QWidget *target = e.grid();
            QString key = step;
            if (step.startsWith("edit:")) {
                // The edit is looked up at the moment of the step, because earlier steps may have
                // made another panel current.
                target = e.control(e.grid()->currentPanel()->index(), "PName");
                target->setFocus();
                key = step.mid(5);
            }
            pressKey(target, key);
        }
    }
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->currentRow(), row);
    QCOMPARE(e.grid()->currentPanel()->index(), currentPanel);
    QCOMPARE(e.grid()->currentPanel()->palette().color(QPalette::Window), QColor(166, 202, 240));
    QCOMPARE(e.control<QLineEdit>(currentPanel, "PName")->text(), QStringLiteral("Профиль %1").arg(row));
    // The bar's value is the current row, not the first visible one: after End it is 5 although
    // the top panel shows row 3.
    QCOMPARE(e.grid()->scrollBar()->value(), row);
    // With six rows the last index is 5, where Next must be disabled; on row 0 the same holds for
    // First.
    QCOMPARE(e.button(DBNavigator::Next)->isEnabled(), row < 5);
    QCOMPARE(e.button(DBNavigator::First)->isEnabled(), row > 0);
}

void TstEditors::tabEntersCurrentPanel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("currentPanel");
    QTest::newRow("first row") << "" << 0 << 0;
    QTest::newRow("second row") << "Down" << 1 << 1;
    QTest::newRow("last row") << "End" << 5 << 2;
}

void TstEditors::tabEntersCurrentPanel()
{
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(int, currentPanel);
    BdFixture fx;
    addSixProfiles(fx);
    Editor<TfmProfil> e(fx);
    e.grid()->setFocus();
    // The "first row" case passes an empty key and stays where the window opened.
    if (!key.isEmpty())
        pressKey(e.grid(), key);
    // Tab from the grid enters the current panel, never another one (which would move the row).
    QTest::keyClick(e.grid(), Qt::Key_Tab);
    // PName is the control expected to take the focus, in the panel that is current at that
    // moment. After End that is panel 2, so a fixed tab order starting at panel 0 would fail here.
    QCOMPARE(QApplication::focusWidget(), e.control(currentPanel, "PName"));
    QCOMPARE(e.ds()->currentRow(), row);
    QCOMPARE(e.grid()->currentPanel()->index(), currentPanel);
    QCOMPARE(g_errors, QStringList());
}

void TstEditors::displayAndEditText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    // The no-break space is built from its code because it looks like an ordinary space in the
    // source but compares unequal to it. The Russian money text has it both between the digit
    // groups and before the currency text.
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("money, comma locale") << "ru_RU" << "PPrice" << "1" + nbsp + "234,50" + nbsp + "р." << "1234,50";
    // The place of the currency text follows the locale: behind the amount for ru_RU, in front of
    // it for en_US. The edit text has neither currency nor grouping, only the locale's decimal
    // sign.
    QTest::newRow("money, point locale") << "en_US" << "PPrice" << "р.1,234.50" << "1234.50";
    // The fixture stores no value for PPrice2, and an absent amount must show as empty text in
    // both forms, not as zero.
    QTest::newRow("empty money") << "ru_RU" << "PPrice2" << "" << "";
    QTest::newRow("float") << "ru_RU" << "PMaxSq" << "2,5" << "2,5";
    QTest::newRow("text") << "ru_RU" << "PName" << "Сталь 55" << "Сталь 55";
}

void TstEditors::displayAndEditText()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    // Braces are needed: with round brackets the line would declare a function taking a QLocale
    // parameter named `locale`, and the default locale would stay unchanged.
    LocaleScope scope{QLocale(locale)};
    const QString oldSuffix = CurrencyString();
    // CurrencyString() gives access to one global text, so the assignment affects all later
    // formatting. It is set before the window exists and restored after the inner block has
    // destroyed it.
    CurrencyString() = QStringLiteral("р.");
    BdFixture fx;
    fx.addProfil("Сталь 55", 1234.5, QVariant(), 2000, 2.5, 3.5);
    fx.addProfil("Сталь 60", 1500, 1400, 3000, 4.0, 4.5);
    {
        Editor<TfmProfil> e(fx);
        auto *ed = e.control<QLineEdit>(0, field);
        QCOMPARE(ed->text(), display);
        ed->setFocus();
        QCOMPARE(ed->text(), edit);      // the edit text while focused
        e.control(0, "PMas")->setFocus(); // left unchanged: the display text again
        QCOMPARE(ed->text(), display);
        // Entering and leaving the control without typing changes only the text shown; it must not
        // open the row for editing.
        QCOMPARE(e.ds()->state(), DatasetState::Browse);
        QCOMPARE(e.control<QLineEdit>(1, "PName")->text(), QStringLiteral("Сталь 60"));
    }
    CurrencyString() = oldSuffix;
}

// The filter judges single characters, not the number as a whole, so the expected text need not be
// a valid number.
void TstEditors::keyFilter_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The 'a', the comma and the 'x' are dropped; digits, the point, signs and both cases of the
    // exponent letter remain, which turns "1a2.5,E+x-e" into "12.5E+-e".
    QTest::newRow("money, point locale") << "C" << "MPrice" << "1a2.5,E+x-e" << "12.5E+-e";
    // With a comma as the decimal sign the point is the one refused: "1a2.5,E+" becomes "125,E+".
    QTest::newRow("money, comma locale") << "ru_RU" << "MPrice" << "1a2.5,E+" << "125,E+";
    // A whole number takes digits and signs only, so the point, the comma and the 'e' are dropped
    // as well.
    QTest::newRow("small integer") << "C" << "MMass" << "1.5-+a,e" << "15-+";
    QTest::newRow("text") << "C" << "MName" << "a.1,E ж" << "a.1,E ж";
    QTest::newRow("text, 50 characters at most") << "C" << "MName" << QString(55, 'x') << QString(50, 'x');
}

void TstEditors::keyFilter()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    LocaleScope scope{QLocale(locale)};
    BdFixture fx;
    fx.addMex("Ручной", 100, 20);
    Editor<TfmMex> e(fx);
    auto *edit = e.control<QLineEdit>(0, field);
    typeOver(edit, typed);
    // Read while the edit still has the focus, so this is the raw typed text and not the formatted
    // display text.
    QCOMPARE(edit->text(), shown);
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
}

// The typed texts consist of characters that the key filter lets through, so the mistake is found
// only when the whole text is converted. 40000 is a proper whole number but exceeds the upper
// limit of 32767.
void TstEditors::conversionErrors_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("money") << "MPrice" << "1.2.3"
                           << "'1.2.3' is not a valid floating point value for field 'MPrice'.";
    QTest::newRow("not a whole number") << "MMass" << "12-"
                                        << "'12-' is not a valid integer value for field 'MMass'.";
    QTest::newRow("out of range") << "MMass" << "40000"
                                  << "40000 is not a valid value for field 'MMass'. The allowed range is "
                                     "-32768 to 32767.";
}

void TstEditors::conversionErrors()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    BdFixture fx;
    const qint64 id = fx.addMex("Ручной", 100, 20);
    Editor<TfmMex> e(fx);
    QWidget *edit = e.control(0, field);
    typeOver(edit, typed);
    e.control(0, "MName")->setFocus(); // leaving the edit writes the text: refused
    QCOMPARE(g_errors, QStringList());  // shown once the focus change is over
    // The message arrives from the event loop after the focus change, so the check keeps
    // processing events until it is there. By then the focus is back in the refused edit.
    QTRY_COMPARE(g_errors, QStringList{error});
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(e.ds()->state(), DatasetState::Edit);

    // Posting refuses it too, and the stored row is unchanged.
    g_errors.clear();
    // click() on a button does not move the focus, so no leaving of the edit is involved: Post
    // itself has to read and convert the text. Its message is there at once, which is why the next
    // check does not wait.
    e.button(DBNavigator::Post)->click();
    QCOMPARE(g_errors, QStringList{error});
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    // Both columns are checked for each data row, so a refused price must not have let anything
    // else into the table, and the other way round.
    QCOMPARE(fx.value("Mexanixm", id, "MMass").toInt(), 20);
    QCOMPARE(fx.value("Mexanixm", id, "MPrice").toDouble(), 100.0);
}

void TstEditors::failedMoveKeepsRow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on another panel") << "panel";
    QTest::newRow("click into another panel's edit") << "edit";
    QTest::newRow("Down in the edit") << "down";
    QTest::newRow("navigator next") << "next";
}

// Tries four ways of leaving a new row that cannot be stored. Typing a price makes the row
// changed, so unlike an untouched one it is posted rather than dropped, and the post fails.
void TstEditors::failedMoveKeepsRow()
{
    QFETCH(QString, how);
    BdFixture fx;
    fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    fx.addProfil("Алюминий 45", 12, 9, 3000, 4.0, 4.5);
    Editor<TfmProfil> e(fx);
    // Insert on the first row puts the blank one into panel 0 and moves "Алюминий 37" to panel 1,
    // the panel that the mouse cases click.
    e.button(DBNavigator::Insert)->click();
    typeOver(e.control(0, "PPrice"), QStringLiteral("15"));
    if (how == "panel")
        QTest::mouseClick(e.panel(1), Qt::LeftButton, {}, QPoint(20, 60));
    else if (how == "edit")
        QTest::mouseClick(e.control(1, "PMas"), Qt::LeftButton, {}, QPoint(4, 4));
    else if (how == "down")
        QTest::keyClick(e.control(0, "PPrice"), Qt::Key_Down);
    else
        e.button(DBNavigator::Next)->click();
    // The new row cannot be stored without a name: one message, the row stays current and
    // inserting, and the focus goes to the name.
    QTRY_COMPARE(g_errors, QStringList{"Field 'PName' must have a value."});
    // A refused post must leave the insert open with the typed price still in the buffer, so that
    // the user only has to add the name. The table still has its two rows.
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    QCOMPARE(e.grid()->currentPanel()->index(), 0);
    QCOMPARE(e.ds()->fieldByName("PPrice").asFloat(), 15.0);
    QTRY_COMPARE(QApplication::focusWidget(), e.control(0, "PName"));
    QCOMPARE(fx.count("Profil"), 2);
    // Further events get 20 ms to run before the count is compared. A second message from a late
    // focus change would arrive in that time and make the count 2.
    QTest::qWait(20);
    QCOMPARE(g_errors.size(), 1);
}

// Two texts are pending when OK is clicked: the name in an edit already left, and the comment in
// the memo that still has the focus. Both have to reach the table in one post.
void TstEditors::okStoresPendingChange()
{
    BdFixture fx;
    const qint64 id = fx.addLock("Ригель", 100);
    Editor<TfmLock> e(fx);
    typeOver(e.control(0, "LName"), QStringLiteral("Ригель 2"));
    // The memo receives mouse events through its viewport, so the click goes there, while the
    // characters are sent to the memo itself.
    QTest::mouseClick(e.control<DBMemo>(0, "LComent")->viewport(), Qt::LeftButton);
    typeText(e.control(0, "LComent"), QStringLiteral("для ворот"));
    e.ok()->click();
    QCOMPARE(g_errors, QStringList());
    QVERIFY(!e.w->isVisible());
    QCOMPARE(e.w->result(), int(QDialog::Accepted));
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(fx.value("Lock", id, "LName").toString(), QStringLiteral("Ригель 2"));
    QCOMPARE(fx.value("Lock", id, "LComent").toString(), QStringLiteral("для ворот"));
}

// OK closes the window only after a successful post. Here the name is missing, so the window stays
// open, the row stays in insertion, and the focus goes from the price to the field that needs a
// value.
void TstEditors::okKeepsWindowOnFailedPost()
{
    BdFixture fx;
    fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    Editor<TfmProfil> e(fx);
    e.button(DBNavigator::Insert)->click();
    QCOMPARE(e.grid()->currentPanel()->index(), 0);
    // One stored row plus the new one that exists only in the buffer; the table itself still
    // counts one at the end.
    QCOMPARE(e.grid()->visualCount(), 2);
    typeOver(e.control(0, "PPrice"), QStringLiteral("15"));
    e.ok()->click();
    QCOMPARE(g_errors, QStringList{"Field 'PName' must have a value."});
    QVERIFY(e.w->isVisible());
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    QCOMPARE(QApplication::focusWidget(), e.control(0, "PName"));
    QCOMPARE(fx.count("Profil"), 1);
}

void TstEditors::cancelLeavesRowInEditing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("Enter on the focused button") << "enter";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

// Leaving by Cancel closes the window but does not undo the row: the edit stays open in the
// dataset, and the table keeps the old name. The four ways of closing must all end in this same
// state.
void TstEditors::cancelLeavesRowInEditing()
{
    QFETCH(QString, how);
    BdFixture fx;
    const qint64 id = fx.addLock("Ригель", 100);
    // The second row gives Next somewhere to go at the end of the test; moving off the first row
    // is what stores it.
    fx.addLock("Засов", 200);
    Editor<TfmLock> e(fx);
    typeOver(e.control(0, "LName"), QStringLiteral("Ригель 2"));
    if (how == "click") {
        QTest::mouseClick(e.cancel(), Qt::LeftButton);
    } else if (how == "enter") {
        e.cancel()->setFocus();
        QTest::keyClick(e.cancel(), Qt::Key_Return);
    } else if (how == "esc") {
        QTest::keyClick(e.control(0, "LName"), Qt::Key_Escape);
    } else {
        // Closing a QDialog by its window frame counts as rejecting it, so the result is the same
        // as for the button.
        e.w->close();
    }
    QVERIFY(!e.w->isVisible());
    QCOMPARE(e.w->result(), int(QDialog::Rejected));
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    QCOMPARE(fx.value("Lock", id, "LName").toString(), QStringLiteral("Ригель"));

    // Shown again: still editing with the new name; moving off the row stores it.
    e.w->show();
    QCOMPARE(e.control<QLineEdit>(0, "LName")->text(), QStringLiteral("Ригель 2"));
    e.button(DBNavigator::Next)->click();
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(fx.value("Lock", id, "LName").toString(), QStringLiteral("Ригель 2"));
}

// The inner block ends the first session: its window and data module are closed before a second
// module opens the same folder, so whatever the second one lists must have come from the stored
// table.
void TstEditors::percentAttributeListedAfterRestart()
{
    BdFixture fx;
    // Both rows start with a null percent flag. The first is left alone and shows that null is
    // listed as a plain price.
    fx.addAttr("Уголок декоративный", 15, QVariant());
    fx.addAttr("Москитная сетка", 10, QVariant());
    {
        Editor<TfmAtributs> e(fx);
        // One click on the check box of a panel that is not current has to do two things: make row
        // 1 current and tick the box.
        QTest::mouseClick(e.control(1, "APercent"), Qt::LeftButton);
        QVERIFY(e.control<QCheckBox>(1, "APercent")->isChecked());
        QCOMPARE(e.ds()->currentRow(), 1);
        e.ok()->click();
        QCOMPARE(g_errors, QStringList());
    }
    // The next start lists it as a percentage.
    TData data;
    FakeAttributeLists lists;
    // The lists are attached before OpenData and checked right after it, since opening is what
    // fills them. Entry i belongs to row i, so prices 1 is the "10 %" of the ticked attribute.
    data.setAttributeLists(&lists);
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(lists.names, (QStringList{"Уголок декоративный", "Москитная сетка"}));
    QCOMPARE(lists.prices.value(1), QStringLiteral("10 %"));
    QVERIFY(!lists.prices.value(0).contains('%'));
    data.CloseData();
}

QTEST_MAIN(TstEditors)
#include "tst_editors.moc"
