/*
 * Tests the catalog windows as whole dialogs: their layout, what OK and the ways of cancelling do
 * to a row being edited, and how refusals by the data layer reach the user. Apart from layout(),
 * which uses an unopened TData, the tests put rows into a BdFixture, open an Editor and work
 * through clicks and keys. They then compare the window, the dataset and the stored table, since
 * an edit may be present in the first two and absent from the third. Messages collect in g_errors,
 * emptied before each data row. Some tests open a second TData on the same folder, to act as a
 * restart or as another seat.
 */
#include "editors/CatalogWindow.h"

#include "common/FakeAttributeLists.h"
#include "dbwidgets/DBMemo.h"
#include "dbwidgets/DBText.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmProfil.h"
#include "dialogs/TfmProfilGeom.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

class TstCatalogEditor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        catchErrors();
        QLocale::setDefault(QLocale::c());
    }
    void init() { g_errors.clear(); }

    void layout_data();
    void layout();
    void okStoresPendingChange();
    void okKeepsWindowOnFailedPost();
    void cancelLeavesRowInEditing_data();
    void cancelLeavesRowInEditing();
    void percentAttributeListedAfterRestart();
    void rowDeletedElsewhereRefusedAndListReread_data();
    void rowDeletedElsewhereRefusedAndListReread();
    void geometryEditedFromProfileEditor();
    void amountBeyondStoreRefusedInField_data();
    void amountBeyondStoreRefusedInField();

private:
    // Kept outside the slots: Qt Test would run a private slot as a test, and a template cannot be
    // a slot.
    template<typename Window>
    void typeAmountAndOk(const QString &table,
                         const QString &field,
                         const QString &caption,
                         const QString &typed,
                         bool fits);
};

namespace {

// Where a widget draws, in its parent: a caption's text, any other widget as a whole.
QRect drawnArea(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        // A label is often wider than its caption, so the text is measured and aligned within the
        // label, then moved into the parent's coordinates. A 40x13 text, left-aligned and
        // vertically centred in a frameless 100x20 label at (10, 5), gives a 40x13 area at (10,
        // 9).
        const QSize text = l->fontMetrics().size(Qt::TextShowMnemonic, l->text());
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(), text, l->contentsRect())
            .translated(l->pos());
    }
    return w->geometry();
}

// Widgets a user sees side by side: none may cover another, and each lies inside `area`.
void checkApartAndInside(const QList<QWidget *> &widgets, const QRect &area, const QString &where)
{
    // A failing QVERIFY2 returns from this helper alone, so callers must ask
    // QTest::currentTestFailed() afterwards and stop themselves.
    for (int i = 0; i < widgets.size(); ++i) {
        const QRect r = drawnArea(widgets[i]);
        // The whole widget has to lie inside the area, while the overlap test below uses the drawn
        // part: the blank end of a label may reach under its neighbour.
        QVERIFY2(area.contains(widgets[i]->geometry()),
                 qPrintable(where + ": " + widgets[i]->objectName() + " sticks out"));
        // Starting at i + 1 compares each pair once and no widget with itself.
        for (int j = i + 1; j < widgets.size(); ++j)
            QVERIFY2(!r.intersects(drawnArea(widgets[j])),
                     qPrintable(where + ": " + widgets[i]->objectName() + " covers "
                                + widgets[j]->objectName()));
    }
}

} // namespace

void TstCatalogEditor::layout_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("firstHint");
    QTest::addColumn<QString>("cancelHint");
    QTest::addColumn<QStringList>("captions"); // every panel's captions, in Tab order

    QTest::newRow("fmProfil") << "fmProfil"
                              << "Профиль" << QSize(546, 378) << "Первая запись"
                              << "Отменить редактирование"
                              << QStringList{"Наименование:",
                                             "Цена:",
                                             "Цена (опт):",
                                             "Макс. ширена (мм):",
                                             "Макс. площадь (кв.м):",
                                             "Масса 1кв.м:"};
    QTest::newRow("fmMex") << "fmMex"
                           << "Механизм управления" << QSize(470, 298) << "Первая запись"
                           << "Отменить редактирование"
                           << QStringList{"Наименование:", "Цена:", "Грузоподемность:"};
    QTest::newRow("fmLock") << "fmLock"
                            << "Запорные механизмы" << QSize(512, 360) << "Первая запись"
                            << "Отменить редактирование"
                            << QStringList{"Наименование:", "Цена:", "Кментарий"};
    // The last caption is the check box's own text, which layout() reads from the box instead of
    // from a label. This window's navigator hints are expected in English, unlike those of the
    // other rows.
    QTest::newRow("fmAtributs") << "fmAtributs"
                                << "Атрибуты" << QSize(513, 361) << "First record"
                                << "Cancel edit"
                                << QStringList{"Наименование:", "Цена:", "Кментарий:", "в процентах"};
    QTest::newRow("fmProfilGeom") << "fmProfilGeom"
                                  << "Размеры профиля для цеха, мм" << QSize(546, 378)
                                  << "Первая запись"
                                  << "Отменить редактирование"
                                  << QStringList{"Профиль:",
                                                 "Шаг ламели:",
                                                 "Концевая ламель:",
                                                 "Ламель короче на:",
                                                 "Ширина шины:",
                                                 "Вал короче на:",
                                                 "Запас в короб:"};
    QTest::newRow("fmProfilBox") << "fmProfilBox"
                                 << "Короба по высоте ставни, мм" << QSize(546, 378)
                                 << "Первая запись"
                                 << "Отменить редактирование"
                                 << QStringList{"Профиль:", "Высота до:", "Короб:"};
    QTest::newRow("fmColor") << "fmColor"
                             << "Цвета профиля" << QSize(470, 298) << "Первая запись"
                             << "Отменить редактирование"
                             << QStringList{"Наименование:", "Надбавка (%):"};
}

void TstCatalogEditor::layout()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(QString, firstHint);
    QFETCH(QString, cancelHint);
    QFETCH(QStringList, captions);

    TData data; // not opened: the layout is there before any row
    // Declared after data, so the window is destroyed before the module it points to.
    std::unique_ptr<CatalogEditor> w;
    // A window name that matches no branch ends up as TfmAtributs and then fails the objectName
    // comparison, so a new data row needs a branch here.
    if (window == "fmProfil")
        w = std::make_unique<TfmProfil>(&data);
    else if (window == "fmMex")
        w = std::make_unique<TfmMex>(&data);
    else if (window == "fmLock")
        w = std::make_unique<TfmLock>(&data);
    else if (window == "fmProfilGeom")
        w = std::make_unique<TfmProfilGeom>(&data);
    else if (window == "fmProfilBox")
        w = std::make_unique<TfmProfilBox>(&data);
    else if (window == "fmColor")
        w = std::make_unique<TfmColor>(&data);
    else
        w = std::make_unique<TfmAtributs>(&data);

    // The window: its title, a size that cannot change, the dialogs' font.
    QCOMPARE(w->objectName(), window);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->size(), client);
    QCOMPARE(w->minimumSize(), client);
    QCOMPARE(w->maximumSize(), client);
    QCOMPARE(w->font().pixelSize(), 11);

    // The panels, the navigator and the two buttons, apart and inside the window (made when it
    // is first shown).
    QVERIFY(!w->findChild<RecordPanelGrid *>("DBCtrlGrid1"));
    w->show();
    // Being exposed is enough, as no keys are sent in this test.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *grid = w->findChild<RecordPanelGrid *>("DBCtrlGrid1");
    auto *navigator = w->findChild<DBNavigator *>("DBNavigator1");
    auto *okButton = w->findChild<QPushButton *>("BitBtn1");
    auto *cancelButton = w->findChild<QPushButton *>("BitBtn2");
    QVERIFY(grid && navigator && okButton && cancelButton);
    QList<QWidget *> parts{grid, navigator, okButton, cancelButton};
    // The profile editor's buttons that open the workshop's catalogs of the profiles.
    if (window == "fmProfil") {
        for (const char *name : {"btnGeometry", "btnBoxSizes"}) {
            auto *b = w->findChild<QPushButton *>(name);
            // Each button must be reachable with Tab and have an accessible name; the width check
            // below makes sure its caption is not cut.
            QVERIFY2(b && !b->accessibleName().isEmpty() && (b->focusPolicy() & Qt::TabFocus), name);
            QVERIFY2(b->width() >= b->sizeHint().width(), name);
            parts.append(b);
        }
    }
    // Starts at (0, 0) because child geometry is relative to the window's client area.
    checkApartAndInside(parts, QRect(QPoint(), client), window);
    // The failure happened inside the helper and has not ended this function; going on would only
    // add follow-up errors.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(okButton->text(), QStringLiteral("OK"));
    QCOMPARE(cancelButton->text(), QStringLiteral("Отмена"));
    QCOMPARE(navigator->button(DBNavigator::First)->toolTip(), firstHint);
    QCOMPARE(navigator->button(DBNavigator::Cancel)->toolTip(), cancelHint);

    // Three panels one under the other, the scroll bar beside them.
    QCOMPARE(grid->panelCount(), 3);
    QList<QWidget *> inGrid{grid->scrollBar()};
    for (int i = 0; i < grid->panelCount(); ++i)
        inGrid.append(grid->panel(i));
    checkApartAndInside(inGrid, grid->rect(), "DBCtrlGrid1");
    if (QTest::currentTestFailed())
        return;
    // QRect::bottom() is the last row of pixels inside the rectangle: a panel at y 0 with height
    // 100 has bottom 99, so the next one must start at 100, with no gap and no overlap.
    for (int i = 1; i < grid->panelCount(); ++i)
        QCOMPARE(grid->panel(i)->y(), grid->panel(i - 1)->geometry().bottom() + 1);

    for (int i = 0; i < grid->panelCount(); ++i) {
        RecordPanel *p = grid->panel(i);
        const QString where = p->objectName();
        QCOMPARE(p->frameStyle(), int(QFrame::Panel | QFrame::Raised));
        QCOMPARE(p->numberCaption()->text(), QStringLiteral("№"));
        QVERIFY(p->numberCaption()->font().bold());
        QVERIFY(p->recordNumber()->isVisibleTo(p));
        // Has to come before the overlap check, which measures label texts: an empty number would
        // take up no width and hide a collision.
        p->recordNumber()->setText(QStringLiteral("999")); // a record number as a catalog has them

        // Every caption there and readable in full, each naming its control; nothing covers
        // anything else and all of it lies inside the panel.
        QList<QWidget *> shown;
        // Direct children only, since the geometry of deeper widgets is relative to their own
        // parent and could not be compared with the panel's rectangle.
        for (QWidget *c : p->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (c->isVisibleTo(p))
                shown.append(c);
        }
        checkApartAndInside(shown, p->contentsRect(), where);
        if (QTest::currentTestFailed())
            return;
        QStringList seen;
        for (DataControl *c : p->controls()) {
            QWidget *cw = c->widget();
            QVERIFY2(cw->isVisibleTo(p), qPrintable(where + ": " + c->fieldName()));
            // A check box carries its caption itself, so it is checked for width and skips the
            // search for a label.
            if (auto *box = qobject_cast<QCheckBox *>(cw)) {
                QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
                seen.append(box->text());
                continue;
            }
            QLabel *label = nullptr;
            for (QLabel *l : p->findChildren<QLabel *>()) {
                // The buddy link, not the position, ties a caption to its control; it is also what
                // lets a mnemonic in the label move the focus there.
                if (l->buddy() == cw)
                    label = l;
            }
            QVERIFY2(label && label->isVisibleTo(p),
                     qPrintable(where + ": no caption for " + c->fieldName()));
            // Narrower than its size hint, the label would cut off its text.
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            // Captions stand to the left of their control without touching it.
            QVERIFY2(label->geometry().right() < cw->geometry().left(), qPrintable(label->text()));
            QCOMPARE(cw->accessibleName(), label->text());
            seen.append(label->text());
        }
        // Comparing whole lists also catches a missing or an additional control and a changed
        // order.
        QCOMPARE(seen, captions);
    }
}

void TstCatalogEditor::okStoresPendingChange()
{
    BdFixture fx;
    const qint64 id = fx.addLock("Ригель", 100);
    Editor<TfmLock> e(fx);
    typeOver(e.control(0, "LName"), QStringLiteral("Ригель 2"));
    // The memo is a scroll area whose viewport receives the mouse, so typeOver(), which clicks the
    // widget it is given, is not used here.
    QTest::mouseClick(e.control<DBMemo>(0, "LComent")->viewport(), Qt::LeftButton);
    typeText(e.control(0, "LComent"), QStringLiteral("для ворот"));
    // click() does not take the focus, so the comment is still in a focused memo. OK has to
    // collect that text as well as the name, which the focus has already left.
    e.ok()->click();
    QCOMPARE(g_errors, QStringList());
    QVERIFY(!e.w->isVisible());
    QCOMPARE(e.w->result(), int(QDialog::Accepted));
    // OK posts the row before closing, so no edit is left open in the dataset.
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(fx.value("Lock", id, "LName").toString(), QStringLiteral("Ригель 2"));
    QCOMPARE(fx.value("Lock", id, "LComent").toString(), QStringLiteral("для ворот"));
}

// The profile editor opens the profiles' geometry from the keyboard; what is typed there is
// stored in the geometry's own table, the profile table unchanged.
void TstCatalogEditor::geometryEditedFromProfileEditor()
{
    BdFixture fx;
    fx.addProfil("Алюминий 39", 10, 8, 2000, 2.0, 3.5);
    Editor<TfmProfil> e(fx);
    auto *open = e.w->findChild<QPushButton *>("btnGeometry");
    QVERIFY(open);
    // The keyboard route is under test: the button is focused as if by Tab and then pressed with
    // Space.
    open->setFocus(Qt::TabFocusReason);
    // Set as the last step before OK. It stays false if no dialog opens or another window is in
    // front, so the test cannot pass without the typing.
    bool typed = false;
    // Queued before the key press, because a modal dialog runs its own event loop and the
    // keyClick() below does not return until it closes. The timer fires inside that loop and works
    // the dialog from there.
    QTimer::singleShot(0, [&] {
        auto *geometry = qobject_cast<CatalogEditor *>(QApplication::activeModalWidget());
        if (!geometry || geometry->objectName() != "fmProfilGeom")
            return;
        auto *grid = geometry->findChild<RecordPanelGrid *>("DBCtrlGrid1");
        auto *nav = geometry->findChild<DBNavigator *>("DBNavigator1");
        nav->button(DBNavigator::Insert)->click();
        typeOver(grid->panel(0)->control("GProfil")->widget(), QStringLiteral("Алюминий 39"));
        typeOver(grid->panel(0)->control("GSlat")->widget(), QStringLiteral("39"));
        typeOver(grid->panel(0)->control("GRollIn")->widget(), QStringLiteral("250"));
        typed = true;
        // OK stores the row and closes the dialog, which lets the waiting keyClick() return.
        geometry->findChild<QPushButton *>("BitBtn1")->click();
    });
    QTest::keyClick(open, Qt::Key_Space);
    QVERIFY(typed);
    QCOMPARE(g_errors, QStringList());
    // GEndSlat was not typed into and must be stored as null, not as 0.
    QCOMPARE(fx.rows("ProfilGeom", {"GProfil", "GSlat", "GEndSlat", "GRollIn"}),
             QList<QVariantList>({{"Алюминий 39", 39, QVariant(), 250}}));
    QCOMPARE(fx.count("Profil"), 1);
}

void TstCatalogEditor::okKeepsWindowOnFailedPost()
{
    BdFixture fx;
    fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    Editor<TfmProfil> e(fx);
    // The new row goes in front of the stored one: it takes panel 0, and two rows are now shown.
    e.button(DBNavigator::Insert)->click();
    QCOMPARE(e.grid()->currentPanel()->index(), 0);
    QCOMPARE(e.grid()->visualCount(), 2);
    // Changing the price while leaving the name empty gives a row that has to be stored but cannot
    // be.
    typeOver(e.control(0, "PPrice"), QStringLiteral("15"));
    e.ok()->click();
    // The message must be there as soon as click() returns, so there is no waiting here.
    QCOMPARE(g_errors, QStringList{"Field 'PName' must have a value."});
    QVERIFY(e.w->isVisible());
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    // The focus jumps from the price, where the typing happened, to the field that lacks a value.
    QCOMPARE(QApplication::focusWidget(), e.control(0, "PName"));
    QCOMPARE(fx.count("Profil"), 1);
}

void TstCatalogEditor::cancelLeavesRowInEditing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("Enter on the focused button") << "enter";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void TstCatalogEditor::cancelLeavesRowInEditing()
{
    QFETCH(QString, how);
    BdFixture fx;
    const qint64 id = fx.addLock("Ригель", 100);
    fx.addLock("Засов", 200);
    Editor<TfmLock> e(fx);
    typeOver(e.control(0, "LName"), QStringLiteral("Ригель 2"));
    // Four ways out of the window that have to behave alike: the Cancel button by mouse, the same
    // button by Enter, Esc pressed in the edit itself, and closing the window.
    if (how == "click") {
        QTest::mouseClick(e.cancel(), Qt::LeftButton);
    } else if (how == "enter") {
        e.cancel()->setFocus();
        QTest::keyClick(e.cancel(), Qt::Key_Return);
    } else if (how == "esc") {
        QTest::keyClick(e.control(0, "LName"), Qt::Key_Escape);
    } else {
        e.w->close();
    }
    QVERIFY(!e.w->isVisible());
    QCOMPARE(e.w->result(), int(QDialog::Rejected));
    // Cancelling closes the window but does not undo the edit: the dataset keeps the new name
    // while the table still has the old one.
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    QCOMPARE(fx.value("Lock", id, "LName").toString(), QStringLiteral("Ригель"));

    // Shown again: still editing with the new name; moving off the row stores it.
    e.w->show();
    QCOMPARE(e.control<QLineEdit>(0, "LName")->text(), QStringLiteral("Ригель 2"));
    // Next leaves the edited row, and leaving is what stores it.
    e.button(DBNavigator::Next)->click();
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(fx.value("Lock", id, "LName").toString(), QStringLiteral("Ригель 2"));
}

void TstCatalogEditor::percentAttributeListedAfterRestart()
{
    BdFixture fx;
    // Both rows start with a null percent flag, so the test also covers a check box that has had
    // no value yet.
    fx.addAttr("Уголок декоративный", 15, QVariant());
    fx.addAttr("Москитная сетка", 10, QVariant());
    {
        // The block ends the first session: ~Editor closes its data before the second module opens
        // the same folder.
        Editor<TfmAtributs> e(fx);
        // One click has to do three things: make row 1 current, start editing it and tick the box.
        QTest::mouseClick(e.control(1, "APercent"), Qt::LeftButton);
        QVERIFY(e.control<QCheckBox>(1, "APercent")->isChecked());
        QCOMPARE(e.ds()->currentRow(), 1);
        e.ok()->click();
        QCOMPARE(g_errors, QStringList());
    }
    // The next start lists it as a percentage.
    TData data;
    FakeAttributeLists lists;
    // Connected before OpenData(), because opening is what fills the lists.
    data.setAttributeLists(&lists);
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    QCOMPARE(lists.names, (QStringList{"Уголок декоративный", "Москитная сетка"}));
    // Index 1 is the ticked row: its 10 is listed as "10 %". Index 0 kept the null flag and is
    // listed without a percent sign.
    QCOMPARE(lists.prices.value(1), QStringLiteral("10 %"));
    QVERIFY(!lists.prices.value(0).contains('%'));
    data.CloseData();
}

void TstCatalogEditor::rowDeletedElsewhereRefusedAndListReread_data()
{
    QTest::addColumn<bool>("typedBeforeDelete"); // the edit began before the other seat deleted
    QTest::addColumn<QString>("message");
    // Both messages end with this sentence; they differ in whether an edit was lost.
    const QString shown = "Список обновлён и показывает записи, которые есть сейчас.";
    QTest::newRow("typing begun after the delete")
        << false
        << "Profil: Запись удалена на другом рабочем месте и больше не существует; изменить её "
           "нельзя. "
               + shown;
    QTest::newRow("stored after the delete")
        << true
        << "Profil: Запись удалена на другом рабочем месте, пока вы её правили, и больше не "
           "существует; правка не "
           "сохранена. "
               + shown;
}

// A row of the catalog window deleted through another connection to the BD folder, as by a
// second seat: typing into it or storing it is refused with what happened, the window shows
// the rows there are now, and the keyboard goes on working in it.
void TstCatalogEditor::rowDeletedElsewhereRefusedAndListReread()
{
    QFETCH(bool, typedBeforeDelete);
    QFETCH(QString, message);
    BdFixture fx;
    const qint64 gone = fx.addProfil("Первый", 10, 8, 2000, 2.0, 3.5);
    // This row survives the deletion, and its ID is used at the end to find the stored price.
    const qint64 kept = fx.addProfil("Второй", 20, 15, 3000, 5.0, 4.0);
    Editor<TfmProfil> e(fx);
    QCOMPARE(e.grid()->visualCount(), 2);
    // The price list of the main window, part-read, would hold the table file against the other
    // connection's writing; the catalog window reads the table by rows and holds nothing.
    e.data.QProfil.close();
    // A second data module on the same folder plays the other seat; it opens just the Profil
    // table.
    TData other;
    other.setExecutableFile(fx.exeFile());
    other.Profil.open();
    auto deleteElsewhere = [&] {
        other.Profil.first();
        // Makes sure the row about to be removed is the one that the window shows in panel 0.
        QCOMPARE(other.Profil.fieldByName("ID").asInteger(), gone);
        other.Profil.remove();
    };

    // The order of typing and deleting is the whole difference. Typed first, the edit begins
    // normally and fails when stored; deleted first, the edit is refused at the first key.
    if (typedBeforeDelete) {
        typeOver(e.control(0, "PPrice"), QStringLiteral("11"));
        deleteElsewhere();
        QTest::keyClick(e.control(0, "PPrice"), Qt::Key_Down); // leaving the row stores it
    } else {
        deleteElsewhere();
        typeOver(e.control(0, "PPrice"), QStringLiteral("7")); // the message then takes the keys
    }
    // Exactly one message, although typing or leaving the row could each give rise to one.
    QCOMPARE(g_errors, QStringList{message});
    QCOMPARE(fx.count("Profil"), 1);
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    // The list was reread: two rows became one, and "Второй" moved up into panel 0.
    QCOMPARE(e.grid()->visualCount(), 1);
    QCOMPARE(e.control<QLineEdit>(0, "PName")->text(), QStringLiteral("Второй"));
    // The focused control must still belong to this window, or the user's next keys would go
    // nowhere.
    QVERIFY(e.w->isAncestorOf(QApplication::focusWidget()));

    // The window goes on: a price typed over the row that is there now is stored by OK.
    g_errors.clear();
    typeOver(e.control(0, "PPrice"), QStringLiteral("21"));
    QTest::keyClick(e.control(0, "PPrice"), Qt::Key_Return);
    e.ok()->click();
    QCOMPARE(g_errors, QStringList());
    // Looked up by ID, so the price must have gone into the surviving row.
    QCOMPARE(fx.value("Profil", kept, "PPrice").toDouble(), 21.0);
    other.CloseData();
}

void TstCatalogEditor::amountBeyondStoreRefusedInField_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("fits");
    const struct
    {
        const char *window, *field, *caption;
    } fields[] = {
        {"fmProfil", "PPrice", "Цена"},
        {"fmProfil", "PPrice2", "Цена (опт)"},
        {"fmMex", "MPrice", "Цена"},
        {"fmLock", "LPrice", "Цена"},
        {"fmAtributs", "APrice", "Цена"},
    };
    // Each money field of these windows gets the same far too large amount, which checks that the
    // refusal names the right caption.
    for (const auto &f : fields)
        QTest::addRow("%s %s: 1e300", f.window, f.field)
            << f.window << f.field << f.caption << "1e300" << false;
    // Values around the limit are tried in one field: 930000000000000 lies just above
    // 922337203685477 and is refused, the limit itself is accepted, and the same holds with a
    // minus sign. The -9.3e14 case also covers exponent notation.
    for (const auto &[name, typed, fits] :
         {std::tuple("9.3e14", "930000000000000", false),
          std::tuple("-9.3e14", "-9.3e14", false),
          std::tuple("the largest amount stored", "922337203685477", true),
          std::tuple("the largest negative amount", "-922337203685477", true)})
        QTest::addRow("fmProfil PPrice: %s", name) << "fmProfil"
                                                   << "PPrice"
                                                   << "Цена" << typed << fits;
}

// An amount typed into a money field of a catalog window: beyond what money fields store, it is
// refused in the field, which keeps the text and the focus, and nothing is stored; up to it, OK
// stores it.
void TstCatalogEditor::amountBeyondStoreRefusedInField()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    QFETCH(QString, typed);
    QFETCH(bool, fits);
    // Pairs each window type with the table behind it; the final branch serves fmAtributs.
    if (window == "fmProfil")
        typeAmountAndOk<TfmProfil>("Profil", field, caption, typed, fits);
    else if (window == "fmMex")
        typeAmountAndOk<TfmMex>("Mexanixm", field, caption, typed, fits);
    else if (window == "fmLock")
        typeAmountAndOk<TfmLock>("Lock", field, caption, typed, fits);
    else
        typeAmountAndOk<TfmAtributs>("Atribute", field, caption, typed, fits);
}

// Opens the window over a single row, types the amount and presses OK, then expects either a
// stored value and a closed window or a refusal that leaves everything in place.
template<typename Window>
void TstCatalogEditor::typeAmountAndOk(const QString &table,
                                       const QString &field,
                                       const QString &caption,
                                       const QString &typed,
                                       bool fits)
{
    BdFixture fx;
    // The table name picks the matching helper; anything but the three named tables gets an
    // attribute row.
    const qint64 id = table == "Profil"     ? fx.addProfil("Профиль", 10, 8, 2000, 2.0, 3.5)
                      : table == "Mexanixm" ? fx.addMex("Механизм", 10, 5)
                      : table == "Lock"     ? fx.addLock("Замок", 10)
                                            : fx.addAttr("Сетка", 10, false);
    // Read before the window opens, to prove later that a refusal left the stored amount alone.
    const QVariant before = fx.value(table, id, field);
    Editor<Window> e(fx);
    typeOver(e.control(0, field), typed);
    // The focus stays in the field during click(), so OK itself has to take over the typed text
    // and notice that it does not fit.
    e.ok()->click();
    if (fits) {
        QCOMPARE(g_errors, QStringList());
        QVERIFY(!e.w->isVisible());
        QCOMPARE(fx.value(table, id, field).toDouble(), typed.toDouble());
        return;
    }
    // The message quotes the field's caption and the text exactly as typed: for PPrice2 it names
    // «Цена (опт)» and «1e300».
    QCOMPARE(g_errors,
             QStringList{"В поле «" + caption + "» сумма вне допустимых пределов: «" + typed
                         + "». Введите сумму от -922337203685477 до 922337203685477."});
    QVERIFY(e.w->isVisible());
    QCOMPARE(QApplication::focusWidget(), e.control(0, field));
    // The template keyword is required because the type of e depends on Window. The refused text
    // stays in the field for the user to correct.
    QCOMPARE(e.template control<QLineEdit>(0, field)->text(), typed);
    QCOMPARE(fx.value(table, id, field), before);
}

QTEST_MAIN(TstCatalogEditor)
#include "tst_catalogeditor.moc"
