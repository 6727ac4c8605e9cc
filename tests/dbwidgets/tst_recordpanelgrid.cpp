/*
 * Checks how a grid of three record panels follows its dataset: the current row, the panel it sits
 * in, the scroll bar, the navigator buttons and the focus have to agree after every kind of move.
 * Rows are added to a BdFixture before Editor opens the window over them. Leaving a row is the
 * step that matters most: a changed row is stored, an untouched new one is dropped, and a row that
 * cannot be stored stops the move. The tests therefore look at g_errors, the dataset state and the
 * stored table together.
 */
#include "editors/CatalogWindow.h"

#include "dbwidgets/DBText.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmProfil.h"

#include <QLineEdit>
#include <QScrollBar>

class TstRecordPanelGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        catchErrors();
        QLocale::setDefault(QLocale::c());
    }
    void init() { g_errors.clear(); }

    void navigation_data();
    void navigation();
    void tabEntersCurrentPanel_data();
    void tabEntersCurrentPanel();
    void typingIntoAnotherPanel();
    void failedMoveKeepsRow_data();
    void failedMoveKeepsRow();
    void emptyCatalogFirstInsert();
    void editThenMoveStores();
    void unchangedNewRowDropped();
};

void TstRecordPanelGrid::navigation_data()
{
    // Comma-separated steps. A bare name is a key for the grid, "edit:" a key for the name edit of
    // the current panel, "scroll:" a scroll bar value, "click:" a panel index and "nav:" a
    // navigator button.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("currentPanel");
    QTest::newRow("Down") << "Down" << 1 << 1;
    QTest::newRow("Down in an edit") << "edit:Down" << 1 << 1;
    // A page is three rows: 0 + 3 = 3. Row 3 comes in from below, so it lands in the bottom panel,
    // index 2.
    QTest::newRow("PageDown") << "PgDown" << 3 << 2;
    QTest::newRow("End") << "End" << 5 << 2;
    QTest::newRow("Ctrl+End in an edit") << "edit:Ctrl+End" << 5 << 2;
    // End leaves rows 3, 4 and 5 in view; Up to row 4 needs no scrolling and just moves the mark
    // to panel 1.
    QTest::newRow("End then Up") << "End,Up" << 4 << 1;
    QTest::newRow("End then Home") << "End,Home" << 0 << 0;
    // 5 - 3 = 2, which lies above the rows in view, so the grid scrolls and row 2 takes the top
    // panel.
    QTest::newRow("End then PageUp") << "End,PgUp" << 2 << 0;
    // The scroll bar's value is a row number, not the first row in view: 4 makes row 4 current.
    QTest::newRow("scroll bar") << "scroll:4" << 4 << 2;
    QTest::newRow("third panel") << "click:2" << 2 << 2;
    QTest::newRow("navigator last") << "nav:Last" << 5 << 2;
    QTest::newRow("navigator last, prior") << "nav:Last,nav:Prior" << 4 << 1;
}

void TstRecordPanelGrid::navigation()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    QFETCH(int, currentPanel);
    BdFixture fx;
    // Six rows are twice what the three panels hold, so both scrolling and moving without it
    // occur.
    addSixProfiles(fx);
    Editor<TfmProfil> e(fx);
    e.grid()->setFocus();
    for (const QString &step : how.split(',')) {
        if (step.startsWith("scroll:")) {
            // "scroll:" is seven characters long, so "scroll:4" yields 4; the other prefixes are
            // cut off the same way.
            e.grid()->scrollBar()->setValue(step.mid(7).toInt());
        } else if (step.startsWith("click:")) {
            QTest::mouseClick(e.panel(step.mid(6).toInt()), Qt::LeftButton, {}, QPoint(20, 60));
        } else if (step.startsWith("nav:")) {
            e.button(step == "nav:Last" ? DBNavigator::Last : DBNavigator::Prior)->click();
        } else {
            QWidget *target = e.grid();
            QString key = step;
            if (step.startsWith("edit:")) {
                // Looked up anew for each step, because an earlier step may have made another
                // panel current.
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
    // The current panel is marked by this background colour.
    QCOMPARE(e.grid()->currentPanel()->palette().color(QPalette::Window), QColor(166, 202, 240));
    QCOMPARE(e.control<QLineEdit>(currentPanel, "PName")->text(),
             QStringLiteral("Профиль %1").arg(row));
    QCOMPARE(e.grid()->scrollBar()->value(), row);
    // With rows 0 to 5, Next goes dead on row 5 and First on row 0.
    QCOMPARE(e.button(DBNavigator::Next)->isEnabled(), row < 5);
    QCOMPARE(e.button(DBNavigator::First)->isEnabled(), row > 0);
}

void TstRecordPanelGrid::tabEntersCurrentPanel_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("currentPanel");
    // An empty key means no move before Tab.
    QTest::newRow("first row") << "" << 0 << 0;
    QTest::newRow("second row") << "Down" << 1 << 1;
    QTest::newRow("last row") << "End" << 5 << 2;
}

void TstRecordPanelGrid::tabEntersCurrentPanel()
{
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(int, currentPanel);
    BdFixture fx;
    addSixProfiles(fx);
    Editor<TfmProfil> e(fx);
    e.grid()->setFocus();
    if (!key.isEmpty())
        pressKey(e.grid(), key);
    // Tab from the grid enters the current panel, never another one (which would move the row).
    QTest::keyClick(e.grid(), Qt::Key_Tab);
    // The name edit is the first stop inside a panel. After End that is the one in panel 2,
    // showing row 5.
    QCOMPARE(QApplication::focusWidget(), e.control(currentPanel, "PName"));
    QCOMPARE(e.ds()->currentRow(), row);
    QCOMPARE(e.grid()->currentPanel()->index(), currentPanel);
    QCOMPARE(g_errors, QStringList());
}

void TstRecordPanelGrid::typingIntoAnotherPanel()
{
    BdFixture fx;
    fx.addLock("Ригель", 100);
    const qint64 second = fx.addLock("Засов", 200);
    Editor<TfmLock> e(fx);
    QVERIFY(e.panel(0)->isCurrent());

    // Typing into the second panel's edit makes its row current and puts it into editing.
    typeOver(e.control(1, "LName"), QStringLiteral("Засов усиленный"));
    // The click inside typeOver() has to move the dataset before the first character arrives, or
    // the text would go to row 0.
    QCOMPARE(e.ds()->currentRow(), 1);
    QVERIFY(e.panel(1)->isCurrent());
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    e.button(DBNavigator::Post)->click();
    // Read by the second row's ID, which proves the text went into the row that was clicked.
    QCOMPARE(fx.value("Lock", second, "LName").toString(), QStringLiteral("Засов усиленный"));
}

void TstRecordPanelGrid::failedMoveKeepsRow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on another panel") << "panel";
    QTest::newRow("click into another panel's edit") << "edit";
    QTest::newRow("Down in the edit") << "down";
    QTest::newRow("navigator next") << "next";
}

void TstRecordPanelGrid::failedMoveKeepsRow()
{
    QFETCH(QString, how);
    BdFixture fx;
    fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    fx.addProfil("Алюминий 45", 12, 9, 3000, 4.0, 4.5);
    Editor<TfmProfil> e(fx);
    // The new row takes panel 0 and pushes the stored ones down, so panel 1 now shows "Алюминий
    // 37" and can be clicked.
    e.button(DBNavigator::Insert)->click();
    // The price makes the new row a changed one. Left untouched, it would be dropped without a
    // message, as unchangedNewRowDropped() shows.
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
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    QCOMPARE(e.grid()->currentPanel()->index(), 0);
    // The refusal must not cost the user what was already typed.
    QCOMPARE(e.ds()->fieldByName("PPrice").asFloat(), 15.0);
    QTRY_COMPARE(QApplication::focusWidget(), e.control(0, "PName"));
    QCOMPARE(fx.count("Profil"), 2);
    // Gives a second, delayed message time to turn up before the count is checked.
    QTest::qWait(20);
    QCOMPARE(g_errors.size(), 1);
}

void TstRecordPanelGrid::emptyCatalogFirstInsert()
{
    BdFixture fx;
    Editor<TfmMex> e(fx);
    QCOMPARE(e.ds()->recordCount(), 0);
    // Panels without a row are hidden, so an empty table shows none of them.
    for (int i = 0; i < 3; ++i)
        QVERIFY(!e.panel(i)->isVisible());
    QVERIFY(!e.button(DBNavigator::Post)->isEnabled());
    QVERIFY(!e.button(DBNavigator::Delete)->isEnabled());

    e.button(DBNavigator::Insert)->click();
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    QVERIFY(e.panel(0)->isVisible());
    QVERIFY(e.panel(0)->isCurrent());
    QVERIFY(!e.panel(1)->isVisible());
    // The record number stays blank until the row is stored; after Post it shows the ID the table
    // holds.
    QCOMPARE(e.panel(0)->recordNumber()->text(), QString());
    QCOMPARE(e.control<QLineEdit>(0, "MName")->text(), QString());
    // Post is available as soon as the insert begins, before anything is typed.
    QVERIFY(e.button(DBNavigator::Post)->isEnabled());
    QVERIFY(!e.button(DBNavigator::Edit)->isEnabled());

    typeOver(e.control(0, "MName"), QStringLiteral("Пружинный"));
    typeOver(e.control(0, "MPrice"), QStringLiteral("1250.5"));
    typeOver(e.control(0, "MMass"), QStringLiteral("40"));
    e.button(DBNavigator::Post)->click();

    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    const QList<QVariantList> rows = fx.rows("Mexanixm", {"ID", "MName", "MPrice", "MMass"});
    // The inner index follows the order of the requested columns: 0 is ID, 1 MName, 2 MPrice and 3
    // MMass.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][1].toString(), QStringLiteral("Пружинный"));
    QCOMPARE(rows[0][2].toDouble(), 1250.5);
    QCOMPARE(rows[0][3].toInt(), 40);
    QCOMPARE(e.panel(0)->recordNumber()->text(), rows[0][0].toString());
    QVERIFY(!e.button(DBNavigator::Post)->isEnabled());
}

void TstRecordPanelGrid::editThenMoveStores()
{
    BdFixture fx;
    const qint64 first = fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    fx.addProfil("Алюминий 45", 12, 9, 3000, 4.0, 4.5);
    Editor<TfmProfil> e(fx);
    QVERIFY(e.panel(0)->isCurrent());
    QCOMPARE(e.panel(0)->palette().color(QPalette::Window), QColor(166, 202, 240));
    QVERIFY(e.panel(1)->palette().color(QPalette::Window) != QColor(166, 202, 240));

    typeOver(e.control(0, "PName"), QStringLiteral("Сталь 55"));
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    // Typing changes the row being edited, not the table, which still has the old name.
    QCOMPARE(fx.value("Profil", first, "PName").toString(), QStringLiteral("Алюминий 37"));

    // A click on the second panel leaves the edited row: it is stored.
    QTest::mouseClick(e.panel(1), Qt::LeftButton, {}, QPoint(300, 90));
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->currentRow(), 1);
    QVERIFY(e.panel(1)->isCurrent());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(fx.value("Profil", first, "PName").toString(), QStringLiteral("Сталь 55"));
    // Both rows fit into the panels, so the stored row stays visible in panel 0 with its new name.
    QCOMPARE(e.control<QLineEdit>(0, "PName")->text(), QStringLiteral("Сталь 55"));
}

void TstRecordPanelGrid::unchangedNewRowDropped()
{
    BdFixture fx;
    fx.addMex("Ленточный", 650, 15);
    fx.addMex("Шнуровой", 780, 20);
    Editor<TfmMex> e(fx);
    e.grid()->setFocus();
    // Moves to row 1 first, so that the insert happens between two rows instead of at the top.
    QTest::keyClick(e.grid(), Qt::Key_Down);
    e.button(DBNavigator::Insert)->click();
    // The unsaved row is counted too: 2 stored + 1 new = 3. It takes panel 1 and "Шнуровой" moves
    // down to panel 2.
    QCOMPARE(e.grid()->visualCount(), 3);
    QCOMPARE(e.grid()->currentPanel()->index(), 1);
    QCOMPARE(e.control<QLineEdit>(2, "MName")->text(), QStringLiteral("Шнуровой"));
    // Nothing was typed, so leaving the row discards it; no message about the missing name may
    // appear.
    QTest::mouseClick(e.panel(0), Qt::LeftButton, {}, QPoint(20, 60));
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(e.ds()->currentRow(), 0);
    QCOMPARE(e.grid()->visualCount(), 2);
    QCOMPARE(fx.count("Mexanixm"), 2);
}

QTEST_MAIN(TstRecordPanelGrid)
#include "tst_recordpanelgrid.moc"
