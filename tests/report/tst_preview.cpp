// The result page's preview: a new page set replaces the one shown, dragging scrolls, a new
// set starts at the top, zoom and page moves with its controls.
#include "ReportTests.h"

#include "report/view/QRPreview.h"
#include "report/view/QRPreviewBar.h"
#include "report/view/TfmPrint.h"

#include "data/TData.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

// Each test builds a QRPreview, alone or inside PreviewWithBar, gives it a page set from
// TfmPrint::resultPages or BandReport::generate, then drives it with Qt events and reads back
// scroll bars, zoom, labels and page rectangles. The zoom and page tests are table driven: a _data
// slot lists steps as text, and the slot of the same name without the suffix tells clicks, wheel
// turns, scrolling and keys apart by prefix. Tests that scroll or type wait until the window is
// exposed, because scroll ranges and fitted zooms depend on the final layout.
class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void previewReplacesPageSet();
    void previewDragScrolls();
    void previewNewPageSetStartsAtTop();
    void previewZoom_data();
    void previewZoom();
    void previewPages_data();
    void previewPages();

private:
    // Handed to setUpReportTest by address, so it is a member that lives as long as the test
    // object and not a local of initTestCase.
    QStringList m_errors;
};

void TestPreview::initTestCase()
{
    setUpReportTest(&m_errors);
}

void TestPreview::previewReplacesPageSet()
{
    TData data;
    TfmPrint print(&data);
    // The row source is passed by address and read again by the second resultPages call, so it has
    // to stay alive until then.
    ListRowSource rows = items(8);
    print.setRowSource(&rows);
    QRPreview preview;
    preview.setZoomFactor(1.0);
    ResultPageHeader h{QPixmap(),
                       QStringLiteral("ООО Ставни"),
                       QStringLiteral("пр. Мира, 1"),
                       QStringLiteral("555-12-12"),
                       2500};
    preview.setPageSet(print.resultPages(h));
    // A weak_ptr watches the first set without owning it. It expires only when the last shared
    // owner lets go, so a copy kept by the preview or by print would show up below.
    std::weak_ptr<const PageSet> first = preview.pageSet();
    QVERIFY(!first.expired());
    // Two pages of the form, one of the items' drawings.
    QCOMPARE(preview.pageSet()->pageCount(), 3);
    QCOMPARE(print.lastPageCount(), 3);
    QCOMPARE(print.qlFirmName->text, h.firmName);
    // The 2500 of the header comes back as money text. The separators are no-break spaces, so an
    // expected string typed with ordinary spaces would not match.
    QCOMPARE(print.qlResult->text, QStringLiteral("2\u00A0500,00\u00A0у.е."));
    QCOMPARE(print.qiLogo->image.isNull(), true);
    const double dpi = preview.logicalDpiX();
    // At zoom 1.0 the page has its physical width: 210 mm / 25.4 * dpi, which at 96 dpi is 793.7,
    // rounded to 794 pixels.
    QCOMPARE(preview.pageSizePixels().width(), qRound(210 / 25.4 * dpi));

    h.firmName = QStringLiteral("ООО Ставни и Ворота");
    preview.setPageSet(print.resultPages(h));
    QVERIFY(first.expired()); // the previous page set is released
    // A placed band holds the index of its snapshot, so the element texts are reached through
    // bandSnapshots. The firm name is expected as the first element of the first band on page 1.
    const auto &title = preview.pageSet()->bandSnapshots().at(
        size_t(preview.pageSet()->bandsOnPage(0).front()->band));
    QCOMPARE(title.elements.front().text, h.firmName);
}

void TestPreview::previewDragScrolls()
{
    BandReport form;
    buildOrderForm(form);
    QRPreview preview;
    preview.resize(300, 300);
    preview.setZoomFactor(1.0); // wider than the view
    // No row source is needed: the form without items is already larger than the 300 by 300 view,
    // which gives both scroll bars a range.
    preview.setPageSet(form.generate(nullptr));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QWidget *page = preview.widget();
    // Sends the event straight to the page widget. `at` is in that widget's coordinates, and
    // `buttons` is the state after the event, which is why the release passes NoButton.
    auto send = [page](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, page->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    };
    send(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton);
    send(QEvent::MouseMove, {150, 120}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {150, 120}, Qt::NoButton);
    // The pointer went from (200, 200) to (150, 120), 50 left and 80 up. Both bars started at 0,
    // so they must now stand at exactly those distances.
    QCOMPARE(preview.horizontalScrollBar()->value(), 50); // the page follows the mouse
    QCOMPARE(preview.verticalScrollBar()->value(), 80);
    // With tracking on, the bar reports its value while the slider is still being dragged, not
    // just when it is let go.
    QVERIFY(preview.verticalScrollBar()->hasTracking());
}

void TestPreview::previewNewPageSetStartsAtTop()
{
    BandReport form;
    buildOrderForm(form);
    QRPreview preview;
    preview.resize(300, 300);
    preview.setZoomFactor(1.0); // wider than the view
    preview.setPageSet(form.generate(nullptr));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.horizontalScrollBar()->setValue(120);
    preview.verticalScrollBar()->setValue(400);
    // setValue clamps to the bar's range, so this confirms that the view really was scrolled down
    // before the new set arrives.
    QCOMPARE(preview.verticalScrollBar()->value(), 400);
    // The same form gives pages of the same size, so the return to 0 cannot be put down to a
    // smaller scroll range.
    preview.setPageSet(form.generate(nullptr));
    QCOMPARE(preview.horizontalScrollBar()->value(), 0);
    QCOMPARE(preview.verticalScrollBar()->value(), 0);
}

// The preview with its controls, as the result page holds them; driven through object names.
struct PreviewWithBar
{
    // The declaration order matters: the window is the parent of both widgets, and the bar is
    // built on an existing preview. The window owns them, so they need no delete.
    QWidget window;
    QRPreview *preview = new QRPreview(&window);
    QRPreviewBar *bar = new QRPreviewBar(preview, &window);

    PreviewWithBar()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(preview, 1);
        layout->addWidget(bar);
        window.resize(700, 500);
    }
    bool show(PageSetPtr pages)
    {
        preview->setPageSet(std::move(pages));
        window.show();
        // Key sequences depend on the active window and the focus widget, so both are set before a
        // test starts typing.
        window.activateWindow();
        preview->setFocus();
        return QTest::qWaitForWindowExposed(&window);
    }
    template<typename W>
    W *child(const char *name) const
    {
        // Searches all descendants by type and object name. The names used in the tests must stay
        // equal to the ones the bar gives its controls.
        return window.findChild<W *>(QLatin1String(name));
    }
    void click(const char *name) const
    {
        QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
    }
    // The first page's left offset inside the scrolled widget, which the zoom checks count as the
    // border on each side.
    int gapPixels() const { return preview->pageRect(0).left(); }
};

PageSetPtr formOfItems(int count)
{
    // One TData serves every call, while print and the rows end with the function. The returned
    // page set therefore has to hold all that the preview paints later.
    static TData data;
    TfmPrint print(&data);
    ListRowSource rows = items(count);
    print.setRowSource(&rows);
    return print.resultPages(ResultPageHeader{QPixmap(),
                                              QStringLiteral("Ф"),
                                              QStringLiteral("А"),
                                              QStringLiteral("Т"),
                                              1.0});
}

// Zoom steps from a start (a fixed factor, or 0 for the opening fit width); `expected` is the
// factor reached, or 0 where the page must fit the view's width (-1: the whole page).

void TestPreview::previewZoom_data()
{
    QTest::addColumn<double>("start");
    // A comma-separated list of steps: a btn name is clicked, wheel+ or wheel- turns the wheel
    // with Ctrl held, and the rest is read as a key sequence.
    QTest::addColumn<QString>("action");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("zoomText");
    QTest::addColumn<int>("height"); // of the window
    QTest::newRow("opens at fit width") << 0.0 << QString() << 0.0 << QString() << 500;
    QTest::newRow("Ctrl+plus zooms in") << 1.0 << "Ctrl++" << 1.25 << "125 %" << 500;
    QTest::newRow("Ctrl+equals zooms in") << 1.0 << "Ctrl+=" << 1.25 << "125 %" << 500;
    QTest::newRow("Ctrl+minus zooms out") << 1.0 << "Ctrl+-" << 0.75 << "75 %" << 500;
    // The zoom levels are not evenly spaced: 1.0 goes up to 1.25, but 1.5 goes up to 2.0 and 0.5
    // goes down to 0.33.
    QTest::newRow("zoom in button") << 1.5 << "btnZoomIn" << 2.0 << "200 %" << 500;
    QTest::newRow("zoom out button") << 0.5 << "btnZoomOut" << 0.33 << "33 %" << 500;
    QTest::newRow("Ctrl+wheel up") << 1.0 << "wheel+" << 1.25 << "125 %" << 500;
    QTest::newRow("Ctrl+wheel down") << 1.0 << "wheel-" << 0.75 << "75 %" << 500;
    QTest::newRow("stops at 400 %") << 4.0 << "Ctrl++" << 4.0 << "400 %" << 500;
    QTest::newRow("stops at 25 %") << 0.25 << "Ctrl+-" << 0.25 << "25 %" << 500;
    QTest::newRow("fit width after 200 %") << 2.0 << "btnFitWidth" << 0.0 << QString() << 500;
    QTest::newRow("whole page") << 2.0 << "btnWholePage" << -1.0 << QString() << 500;
    QTest::newRow("whole page in a low window, below 25 %")
        << 1.0 << "btnWholePage" << -1.0 << QString() << 260;
    // A fitted zoom may lie under the lowest fixed level. Zooming out from there must neither jump
    // up to 25 % nor leave the whole page mode.
    QTest::newRow("no zooming out below a fitting zoom")
        << 1.0 << "btnWholePage,btnZoomOut,Ctrl+-" << -1.0 << QString() << 260;
}

void TestPreview::previewZoom()
{
    QFETCH(double, start);
    QFETCH(QString, action);
    QFETCH(double, expected);
    QFETCH(QString, zoomText);
    QFETCH(int, height);
    PreviewWithBar w;
    w.window.resize(700, height);
    QVERIFY(w.show(formOfItems(8)));
    QRPreview *p = w.preview;
    // Set after the window is shown, so the fixed factor replaces the fit width the preview opens
    // with. A start of 0 keeps that opening mode.
    if (start > 0)
        p->setZoomFactor(start);
    // Skipping empty parts makes an empty action mean no steps, where a plain split would yield
    // one empty key sequence.
    for (const QString &step : action.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (step.startsWith(QLatin1String("btn"))) {
            // At the end of the zoom range the button may be disabled. The step is then passed
            // over, and the checks below judge the state reached.
            if (w.child<QPushButton>(step.toLatin1().constData())->isEnabled())
                w.click(step.toLatin1().constData());
        } else if (step.startsWith(QLatin1String("wheel"))) {
            // The wheel event goes to the viewport, where a scroll area receives it. An angle
            // delta of 120 is one notch, up when positive.
            const QPoint at = p->viewport()->rect().center();
            QWheelEvent e(at,
                          p->viewport()->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, step.endsWith('+') ? 120 : -120),
                          Qt::NoButton,
                          Qt::ControlModifier,
                          Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(p->viewport(), &e);
        } else {
            QTest::keySequence(p, QKeySequence(step));
        }
    }
    // Read after the steps, because a scroll bar that appears or goes away changes the viewport's
    // width.
    const int viewWidth = p->viewport()->width();
    if (expected > 0) {
        QCOMPARE(p->zoomFactor(), expected);
        QCOMPARE(w.child<QLabel>("lbZoom")->text(), zoomText);
        QCOMPARE(p->pageSizePixels().width(), qRound(210 / 25.4 * p->logicalDpiX() * expected));
    } else if (expected == 0) {
        // The page and its border fill the width: no horizontal scrolling, nothing left over.
        QCOMPARE(p->zoomMode(), QRPreview::ZoomMode::FitWidth);
        QVERIFY(w.child<QPushButton>("btnFitWidth")->isChecked());
        QCOMPARE(p->horizontalScrollBar()->maximum(), 0);
        // The page and both borders may fall at most 2 pixels short of the view, which leaves room
        // for rounding: a view of 680 accepts 678 to 680.
        QVERIFY(p->pageSizePixels().width() + 2 * w.gapPixels() <= viewWidth);
        QVERIFY(p->pageSizePixels().width() + 2 * w.gapPixels() >= viewWidth - 2);
        QVERIFY(p->verticalScrollBar()->maximum() > 0); // two pages run below the view
    } else {
        // The whole of page 1 in view, from its top to its bottom.
        QCOMPARE(p->zoomMode(), QRPreview::ZoomMode::WholePage);
        QCOMPARE(p->horizontalScrollBar()->maximum(), 0);
        // pageRect counts from the top of the scrolled contents, so the scroll value is taken off
        // to get viewport coordinates.
        const QRect page = p->pageRect(0).translated(0, -p->verticalScrollBar()->value());
        QVERIFY(page.top() >= 0);
        // QRect::bottom() is the last pixel row inside the rectangle, hence strictly less than the
        // height.
        QVERIFY(page.bottom() < p->viewport()->height());
        QVERIFY(page.height() >= p->viewport()->height() - 2 * w.gapPixels() - 2);
        if (height < 300)
            QVERIFY(p->zoomFactor() < QRPreview::kMinZoom);
    }
}

// Moves through a three-page form; `steps` are keys on the preview, buttons, or "scroll:N"
// (the scroll bar put on page N's top).

void TestPreview::previewPages_data()
{
    QTest::addColumn<QStringList>("steps");
    // Page numbers in the table count from 1, while currentPage and pageRect count from 0.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("label");
    QTest::newRow("opens on page 1") << QStringList() << 1 << "стр. 1 из 3";
    QTest::newRow("PgDn moves to page 2") << QStringList{"PgDown"} << 2 << "стр. 2 из 3";
    QTest::newRow("PgDn stops at the last page")
        << QStringList{"PgDown", "PgDown", "PgDown"} << 3 << "стр. 3 из 3";
    QTest::newRow("PgUp goes back")
        << QStringList{"PgDown", "PgDown", "PgUp"} << 2 << "стр. 2 из 3";
    QTest::newRow("Ctrl+End, Ctrl+Home")
        << QStringList{"Ctrl+End", "Ctrl+Home"} << 1 << "стр. 1 из 3";
    QTest::newRow("next page button")
        << QStringList{"btnNextPage", "btnNextPage"} << 3 << "стр. 3 из 3";
    QTest::newRow("previous page button")
        << QStringList{"Ctrl+End", "btnPrevPage"} << 2 << "стр. 2 из 3";
    QTest::newRow("scrolling follows the page") << QStringList{"scroll:3"} << 3 << "стр. 3 из 3";
    QTest::newRow("scrolling back") << QStringList{"Ctrl+End", "scroll:1"} << 1 << "стр. 1 из 3";
}

void TestPreview::previewPages()
{
    QFETCH(QStringList, steps);
    QFETCH(int, page);
    QFETCH(QString, label);
    PreviewWithBar w;
    QVERIFY(w.show(formOfItems(8))); // two pages of the form, one of the drawings
    QRPreview *p = w.preview;
    QCOMPARE(p->pageCount(), 3);
    // For "scroll:3" the seven characters of the prefix are cut off, leaving 3, and page index 2
    // is scrolled to. Other steps are a button's name or a key sequence.
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("btn")))
            w.click(step.toLatin1().constData());
        else if (step.startsWith(QLatin1String("scroll:")))
            p->verticalScrollBar()->setValue(p->pageRect(step.mid(7).toInt() - 1).top());
        else
            QTest::keySequence(p, QKeySequence(step));
    }
    QCOMPARE(p->currentPage() + 1, page);
    QCOMPARE(w.child<QLabel>("lbPage")->text(), label);
    QCOMPARE(w.child<QLabel>("lbPage")->accessibleName(),
             QStringLiteral("Страница %1 из 3").arg(page));
    QCOMPARE(w.child<QPushButton>("btnPrevPage")->isEnabled(), page > 1);
    QCOMPARE(w.child<QPushButton>("btnNextPage")->isEnabled(), page < 3);
    // The page moved to is in view from its top (the last one as far as the scroll goes).
    const QRect shown = p->pageRect(page - 1).translated(0, -p->verticalScrollBar()->value());
    // The empty list is tested first because last() needs an element. Half the view is allowed
    // since the scroll bar may reach its maximum before the last page's top gets to the upper
    // edge.
    if (!steps.isEmpty() && !steps.last().startsWith(QLatin1String("scroll")))
        QVERIFY2(shown.top() >= 0 && shown.top() < p->viewport()->height() / 2,
                 qPrintable(QString::number(shown.top())));
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
