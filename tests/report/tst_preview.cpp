// The result page's preview: a new page set replaces the one shown, dragging scrolls, a new
// set starts at the top.
#include "ReportTests.h"

#include "report/view/QRPreview.h"
#include "report/view/TfmPrint.h"

#include "data/TData.h"

#include <QScrollBar>
#include <QtTest>

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void previewReplacesPageSet();
    void previewDragScrolls();
    void previewNewPageSetStartsAtTop();

private:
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
    ListRowSource rows = items(8);
    print.setRowSource(&rows);
    QRPreview preview;
    ResultPageHeader h{QPixmap(), QStringLiteral("ООО Ставни"), QStringLiteral("пр. Мира, 1"),
                       QStringLiteral("555-12-12"), QStringLiteral("2\u00A0500,00 у.е.")};
    preview.setPageSet(print.KWizardInteriorPage4Page(h));
    std::weak_ptr<const PageSet> first = preview.pageSet();
    QVERIFY(!first.expired());
    QCOMPARE(preview.pageSet()->pageCount(), 2);
    QCOMPARE(print.lastPageCount(), 2);
    QCOMPARE(print.qlFirmName->text, h.firmName);
    QCOMPARE(print.qlResult->text, h.total);
    QCOMPARE(print.qiLogo->image.isNull(), true);
    const double dpi = preview.logicalDpiX();
    QCOMPARE(preview.pageSizePixels().width(), qRound(210 / 25.4 * dpi));

    h.firmName = QStringLiteral("ООО Ставни и Ворота");
    preview.setPageSet(print.KWizardInteriorPage4Page(h));
    QVERIFY(first.expired()); // the previous page set is released
    const auto &title = preview.pageSet()->bandSnapshots().at(size_t(preview.pageSet()->bandsOnPage(0).front()->band));
    QCOMPARE(title.elements.front().text, h.firmName);
}

void TestPreview::previewDragScrolls()
{
    BandReport form;
    buildOrderForm(form);
    QRPreview preview;
    preview.resize(300, 300);
    preview.setPageSet(form.generate(nullptr));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QWidget *page = preview.widget();
    auto send = [page](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, page->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    };
    send(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton);
    send(QEvent::MouseMove, {150, 120}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {150, 120}, Qt::NoButton);
    QCOMPARE(preview.horizontalScrollBar()->value(), 50); // the page follows the mouse
    QCOMPARE(preview.verticalScrollBar()->value(), 80);
    QVERIFY(preview.verticalScrollBar()->hasTracking());
}

void TestPreview::previewNewPageSetStartsAtTop()
{
    BandReport form;
    buildOrderForm(form);
    QRPreview preview;
    preview.resize(300, 300);
    preview.setPageSet(form.generate(nullptr));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.horizontalScrollBar()->setValue(120);
    preview.verticalScrollBar()->setValue(400);
    QCOMPARE(preview.verticalScrollBar()->value(), 400);
    preview.setPageSet(form.generate(nullptr));
    QCOMPARE(preview.horizontalScrollBar()->value(), 0);
    QCOMPARE(preview.verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
