// The data-bound grids on the calculator window: the profile grid's model, columns and
// cursor; the row indicator's width; the order grid's selection, price change and context menu.

#include "MainWindowTests.h"

#include "app/SpinField.h"
#include "dataset/Dataset.h"
#include "dbwidgets/DbGrid.h"
#include "store/Schema.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

namespace {

// `rows` profile rows held in memory; rows can be deleted.
class ProfileRowsInMemory : public Dataset
{
public:
    explicit ProfileRowsInMemory(int rows)
        : Dataset(QStringLiteral("QProfil"),
                  Schema::fields(QStringLiteral("Profil"), {"PName", "PPrice"}))
    {
        for (int i = 0; i < rows; ++i)
            m_ids.append(i);
    }

protected:
    void doOpen() override {}
    void doClose() override {}
    int doKnownRows() const override { return int(m_ids.size()); }
    bool doCanFetchMore() const override { return false; }
    void doFetchMore(int) override {}
    QVariantList doRow(int row) override
    {
        return {QStringLiteral("Профиль %1").arg(m_ids.at(row)), 10.0 + m_ids.at(row)};
    }
    bool doWritable() const override { return true; }
    void doDelete(int row) override { m_ids.removeAt(row); }

private:
    QList<int> m_ids;
};

} // namespace

class TestDbGrid : public WindowTestBase
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpRun(); }
    void init() { setUpTest(); }
    void cleanup() { tearDownTest(); }

    void gridModel();
    void gridRowIndicatorWidth_data();
    void gridRowIndicatorWidth();
    void gridReadsTheRowsItShows_data();
    void gridReadsTheRowsItShows();
    void orderGridSelectionFollowsFocus();
    void rowMarkFollowsTheCursor_data();
    void rowMarkFollowsTheCursor();
    void rowMarkIsDrawnOnTheCurrentRowOnly_data();
    void rowMarkIsDrawnOnTheCurrentRowOnly();
    void gridOnTheDatasetRow_data();
    void gridOnTheDatasetRow();
};

void TestDbGrid::gridModel()
{
    Calc c(*m_fx);
    QAbstractItemModel *model = c.fmMain->findChild<DbGrid *>("dbgProfil")->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(c.show());
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Профиль Б"));
    // The prices take what nine digits and the suffix need, more than the default width; the
    // name shares the rest of the grid's width.
    DbGrid *profiles = c.fmMain->findChild<DbGrid *>("dbgProfil");
    QVERIFY(profiles->columnWidth(1) > DbGrid::DefaultColumnWidth);
    int columns = 0;
    for (int i = 0; i < model->columnCount(); ++i)
        columns += profiles->columnWidth(i);
    QCOMPARE(columns, profiles->viewport()->width());

    // The query reruns as a dimension changes: 2500 x 1000 leaves the wider profile only.
    c.fmMain->findChild<SpinField *>("seWidth")->setText(QStringLiteral("2500"));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Профиль Б"));

    // Clicking a row moves the query's cursor; the cursor moving moves the selection.
    c.fmMain->findChild<SpinField *>("seWidth")->setText(QStringLiteral("1000"));
    QTableView *grid = c.fmMain->findChild<DbGrid *>("dbgProfil");
    QTest::mouseClick(grid->viewport(),
                      Qt::LeftButton,
                      {},
                      grid->visualRect(model->index(1, 0)).center());
    QCOMPARE(c.Data->QProfil.currentRow(), 1);
    c.Data->QProfil.first();
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
    QVERIFY(!grid->selectionModel()->isRowSelected(1, {}));
}

// The row indicator column is measured as a plain header measures the same rows: the mark
// counts when the current row is among the first or last hundred rows, nothing is measured in
// an empty grid.
void TestDbGrid::gridRowIndicatorWidth_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::newRow("empty") << 0 << -1;
    QTest::newRow("one row") << 1 << 0;
    QTest::newRow("first of 300") << 300 << 0;
    QTest::newRow("last of 300") << 300 << 299;
    QTest::newRow("middle of 300, not measured") << 300 << 150;
    QTest::newRow("101st of 150, measured from the end") << 150 << 100;
}

void TestDbGrid::gridRowIndicatorWidth()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    ProfileRowsInMemory rowsInMemory(rows);
    rowsInMemory.open();
    DbGrid grid;
    grid.bind(&rowsInMemory,
              {{QStringLiteral("PName"), QStringLiteral("Наименование"), 200},
               {QStringLiteral("PPrice"), QStringLiteral("Цена"), 0}});
    grid.model()->fetchMore({});
    while (grid.model()->canFetchMore({}))
        grid.model()->fetchMore({});
    if (current >= 0)
        rowsInMemory.moveTo(current);
    QCOMPARE(rowsInMemory.currentRow(), current);
    QCOMPARE(grid.model()->rowCount(), rows);
    // Where the mark is not measured, the column is a plain header's over the same rows; where
    // it is, the column is as wide as over the one marked row alone, wider than a plain one.
    const bool measured = current >= 0 && (current < 100 || current >= rows - 100);
    if (!measured) {
        QTableView plain;
        plain.verticalHeader()->setFont(grid.verticalHeader()->font());
        plain.setModel(grid.model());
        QCOMPARE(grid.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
        return;
    }
    ProfileRowsInMemory oneRow(1);
    oneRow.open();
    DbGrid marked;
    marked.bind(&oneRow, {{QStringLiteral("PName"), QStringLiteral("Наименование"), 200}});
    marked.model()->fetchMore({});
    QCOMPARE(oneRow.currentRow(), 0);
    QCOMPARE(grid.verticalHeader()->sizeHint().width(), marked.verticalHeader()->sizeHint().width());
    QVERIFY(grid.verticalHeader()->sizeHint().width()
            > QTableView().verticalHeader()->sizeHint().width());
}

void TestDbGrid::orderGridSelectionFollowsFocus()
{
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.wizard()->nextButton()->click();
    c.wizard()->nextButton()->click();
    c.wizard()->finishButton()->click();
    DbGrid *order = c.fmMain->findChild<DbGrid *>("DBGrid1");
    QCOMPARE(QApplication::focusWidget(), order);
    const QColor base = order->palette().color(QPalette::Base);
    QCOMPARE(base, QColor(166, 202, 240));
    QVERIFY(order->palette().color(QPalette::Highlight) != base);
    c.fmMain->findChild<QPushButton *>("SpeedButton2")->setFocus();
    QCOMPARE(order->palette().color(QPalette::Highlight), base);
    // The catalog grids keep their selection in sight.
    QVERIFY(c.fmMain->findChild<DbGrid *>("dbgProfil")->palette().color(QPalette::Highlight)
            != QColor(192, 220, 192));

    // A double click on an item asks for its new price; the item list and total follow.
    QStringList asked;
    c.fmMain->setInputBox(
        [&asked](const QString &caption, const QString &prompt, const QString &text) {
            asked << caption << prompt << text;
            return QStringLiteral("100");
        });
    const QPoint firstRow = order->visualRect(order->model()->index(0, 0)).center();
    QTest::mouseClick(order->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(order->viewport(), Qt::LeftButton, {}, firstRow);
    QCOMPARE(asked,
             (QStringList{QStringLiteral("Изменение цены"),
                          QStringLiteral("Введите цену"),
                          QStringLiteral("65")}));
    QCOMPARE(m_fx->rows(QStringLiteral("Davirid"), {QStringLiteral("RPrice")}).at(0).at(0).toDouble(),
             100.0);
    QCOMPARE(order->model()->rowCount(), 1);

    // The context-menu key opens the grid's context menu.
    order->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard,
                              QPoint(10, 10),
                              order->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(order->viewport(), &menuKey);
    QVERIFY(c.fmMain->findChild<QMenu *>("PopupMenu1")->isVisible());
    QCOMPARE(c.fmMain->findChild<QMenu *>("PopupMenu1")->actions().size(), 3);
    c.fmMain->findChild<QMenu *>("PopupMenu1")->hide();
    // "Добавть" leads back to the profile page.
    c.fmMain->findChild<QAction *>("N13")->trigger();
    QCOMPARE(c.wizard()->activePage(), c.fmMain->findChild<KWizardPage *>("KWizardInteriorPage1"));
    QCOMPARE(m_errors, QStringList());
}

void TestDbGrid::rowMarkFollowsTheCursor_data()
{
    QTest::addColumn<bool>("rerun");
    QTest::addColumn<int>("moveTo");
    QTest::addColumn<QList<int>>("toldRows");
    QTest::newRow("list re-run, cursor stays on the first row") << true << -1 << QList<int>{};
    QTest::newRow("cursor moved down two rows") << false << 2 << QList<int>{0, 2};
    QTest::newRow("cursor moved to the row it is on") << false << 0 << QList<int>{};
}

// The row indicator shows the mark on the current row only; the header is told of the rows
// whose mark changed and of no other (a header told of a change measures its sections and
// its view lays the items out again).
void TestDbGrid::rowMarkFollowsTheCursor()
{
    QFETCH(bool, rerun);
    QFETCH(int, moveTo);
    QFETCH(QList<int>, toldRows);
    ProfileRowsInMemory rowsInMemory(5);
    rowsInMemory.open();
    DatasetModel model(&rowsInMemory,
                       {{QStringLiteral("PName"), QStringLiteral("Наименование"), 200}});
    QSignalSpy told(&model, &QAbstractItemModel::headerDataChanged);
    if (rerun) {
        const DatasetControlsPause pause(rowsInMemory);
        rowsInMemory.close();
        rowsInMemory.open();
    }
    if (moveTo >= 0)
        rowsInMemory.moveTo(moveTo);
    QList<int> rows;
    for (const QList<QVariant> &args : told) {
        QCOMPARE(args.at(0).value<Qt::Orientation>(), Qt::Vertical);
        QCOMPARE(args.at(1).toInt(), args.at(2).toInt());
        rows.append(args.at(1).toInt());
    }
    QCOMPARE(rows, toldRows);
    const int current = moveTo >= 0 ? moveTo : 0;
    QCOMPARE(rowsInMemory.currentRow(), current);
    for (int r = 0; r < model.rowCount(); ++r)
        QCOMPARE(model.headerData(r, Qt::Vertical).toString(),
                 r == current ? QStringLiteral("\u25B6") : QString());
}

void TestDbGrid::gridReadsTheRowsItShows_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("taller");
    QTest::newRow("short grid made tall") << 120 << 700;
    QTest::newRow("tall grid made taller") << 400 << 900;
}

// A re-run list reads what the grid shows and a margin, not a fixed number of rows; a grid
// made taller reads what then comes into sight.
void TestDbGrid::gridReadsTheRowsItShows()
{
    QFETCH(int, height);
    QFETCH(int, taller);
    BdFixture fx;
    QList<QVariantList> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), 10.0, double(i), 1.0});
    fx.insertRows("Profil", {"PName", "PPrice", "PMaxWidth", "PMaxSq"}, rows);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Query &q = data.QProfil;
    DbGrid grid;
    grid.resize(300, height);
    grid.bind(&q, {{QStringLiteral("PName"), QStringLiteral("Наименование"), 200}});
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    q.close();
    q.open();
    QCoreApplication::processEvents();
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    auto check = [&] {
        const int shown = grid.viewport()->height() / rowHeight + 1;
        const int known = grid.model()->rowCount();
        QCOMPARE(known, q.fetchedCount());
        QVERIFY2(known >= shown && known <= shown + 10,
                 qPrintable(QStringLiteral("%1 rows read, %2 shown").arg(known).arg(shown)));
        // The last row read lies below the viewport, so the view does not read on by itself.
        QVERIFY(grid.rowViewportPosition(known - 1) >= grid.viewport()->height());
        QCOMPARE(grid.model()->index(shown - 1, 0).data().toString(),
                 QStringLiteral("p%1").arg(shown - 1, 3, 10, QLatin1Char('0')));
    };
    check();
    if (QTest::currentTestFailed())
        return;
    grid.resize(300, taller);
    QCoreApplication::processEvents();
    check();
    if (QTest::currentTestFailed())
        return;
    // Scrolling on still reads every row.
    grid.setFocus();
    for (int i = 0; i < 300 && grid.currentIndex().row() < 299; ++i)
        QTest::keyClick(&grid, Qt::Key_PageDown);
    QCOMPARE(grid.currentIndex().row(), 299);
    QCOMPARE(q.currentRow(), 299);
}

void TestDbGrid::rowMarkIsDrawnOnTheCurrentRowOnly_data()
{
    QTest::addColumn<int>("current");
    QTest::newRow("first row") << 0;
    QTest::newRow("middle row") << 2;
    QTest::newRow("last row") << 4;
}

// The mark is drawn, in the header's text colour, inside the current row's section and in no
// other section.
void TestDbGrid::rowMarkIsDrawnOnTheCurrentRowOnly()
{
    QFETCH(int, current);
    ProfileRowsInMemory rowsInMemory(5);
    rowsInMemory.open();
    DbGrid grid;
    grid.bind(&rowsInMemory, {{QStringLiteral("PName"), QStringLiteral("Наименование"), 200}});
    rowsInMemory.moveTo(current);
    grid.resize(320, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView *header = grid.verticalHeader();
    const QImage picture = header->grab().toImage();
    const QColor ink = header->palette().color(QPalette::ButtonText);
    for (int row = 0; row < 5; ++row) {
        const QRect section(0,
                            header->sectionViewportPosition(row),
                            header->width(),
                            header->sectionSize(row));
        int inked = 0;
        for (int y = section.top(); y <= section.bottom(); ++y) {
            for (int x = section.left(); x <= section.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (qAbs(c.red() - ink.red()) + qAbs(c.green() - ink.green())
                        + qAbs(c.blue() - ink.blue())
                    < 90)
                    ++inked;
            }
        }
        if (row == current)
            QVERIFY2(inked >= 20,
                     qPrintable(
                         QStringLiteral("row %1: %2 pixels of the mark").arg(row).arg(inked)));
        else
            QCOMPARE(inked, 0);
    }
}

void TestDbGrid::gridOnTheDatasetRow_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("from"); // the cursor's row before the change
    QTest::addColumn<int>("row");  // the dataset's row after it
    QTest::newRow("walk with the grid paused, from the first row") << "walk" << 0 << 4;
    QTest::newRow("walk with the grid paused, from a middle row") << "walk" << 2 << 4;
    QTest::newRow("walk with the grid paused, from the last row") << "walk" << 4 << 4;
    QTest::newRow("middle row deleted") << "delete" << 2 << 2;
    QTest::newRow("last row deleted") << "delete" << 4 << 3;
}

// After a walk over the rows with the grid paused, and after a delete, the grid stands on the
// row the dataset does.
void TestDbGrid::gridOnTheDatasetRow()
{
    QFETCH(QString, change);
    QFETCH(int, from);
    QFETCH(int, row);
    ProfileRowsInMemory rowsInMemory(5);
    rowsInMemory.open();
    DbGrid grid;
    grid.bind(&rowsInMemory, {{QStringLiteral("PName"), QStringLiteral("Наименование"), 200}});
    rowsInMemory.moveTo(from);
    QCOMPARE(grid.currentIndex().row(), from);
    if (change == QLatin1String("walk")) {
        const DatasetControlsPause pause(rowsInMemory);
        for (rowsInMemory.first(); !rowsInMemory.eof(); rowsInMemory.next()) {
        }
    } else {
        rowsInMemory.remove();
    }
    QCOMPARE(rowsInMemory.currentRow(), row);
    QCOMPARE(grid.currentIndex().row(), row);
    QCOMPARE(grid.model()->headerData(row, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
}

QTEST_MAIN(TestDbGrid)
#include "tst_dbgrid.moc"
