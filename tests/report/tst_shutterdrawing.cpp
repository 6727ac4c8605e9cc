// The drawing of one shutter as a report element: drawn to scale inside its box, with the
// width and the height dimensioned and the control side marked, on paper as on screen.

#include "report/BandReport.h"
#include "report/RowSource.h"
#include "report/ShutterDrawing.h"

#include "common/PdfFile.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using Side = ShutterDrawing::Side;
using Mm = std::optional<int>;

Q_DECLARE_METATYPE(Side)
Q_DECLARE_METATYPE(Mm)

namespace {

const QPointF kAt(20, 10);     // the element's corner in its band
constexpr double kMargin = 10; // mm, the report's margins: the band starts here on the page

struct Drawn
{
    QRectF boxOnPage; // mm
    std::shared_ptr<PageSet> pages;
};

Drawn draw(const ShutterDrawing &d, const QSizeF &size)
{
    BandReport report; // the pages keep copies of its elements
    ReportBand *band = report.setBand(BandKind::Title, QStringLiteral("Title"), 120);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7);
    addShutterDrawing(*band, QStringLiteral("Drawing"), QRectF(kAt, size), font, d);
    return {QRectF(kAt + QPointF(kMargin, kMargin), size), report.generate(nullptr)};
}

QString writePdf(const PageSet &pages, const QString &file)
{
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter p(&writer);
    pages.paintPage(p, 0);
    return file;
}

// The left and right edges of each word as pdftotext finds it, in millimetres from the page's left.
QMap<QString, QPair<double, double>> wordEdges(const QString &file)
{
    const QString html = pdfWordBoxes(file);
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QMap<QString, QPair<double, double>> edges;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        edges.insert(m.captured(3),
                     {m.captured(1).toDouble() / 72 * 25.4, m.captured(2).toDouble() / 72 * 25.4});
    }
    return edges;
}

QImage pageImage(const PageSet &pages, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    QImage image(qRound(210 * pxPerMm), qRound(297 * pxPerMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(pxPerMm * 1000));
    image.setDotsPerMeterY(qRound(pxPerMm * 1000));
    image.fill(Qt::white);
    QPainter p(&image);
    pages.paintPage(p, 0);
    return image;
}

} // namespace

class TestShutterDrawing : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

    void drawing_data();
    void drawing();
    void drawingPerRow();
};

void TestShutterDrawing::drawing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<Mm>("box");
    QTest::addColumn<Mm>("guide");
    QTest::addColumn<Side>("side");
    QTest::addColumn<QSizeF>("size"); // the element's box, mm

    QTest::newRow("wide, control right")
        << 3000 << 1200 << Mm(165) << Mm(53) << Side::Right << QSizeF(70, 45);
    QTest::newRow("narrow, control left")
        << 600 << 2000 << Mm(180) << Mm(53) << Side::Left << QSizeF(50, 60);
    QTest::newRow("tall in a narrow box, control right")
        << 1000 << 3000 << Mm(205) << Mm(53) << Side::Right << QSizeF(32, 70);
    QTest::newRow("wide in a low box, control left")
        << 2800 << 900 << Mm(165) << Mm(53) << Side::Left << QSizeF(60, 25);
    QTest::newRow("no box nor guides known")
        << 1500 << 1200 << Mm() << Mm() << Side::Right << QSizeF(60, 45);
    QTest::newRow("side not known")
        << 1400 << 1600 << Mm(180) << Mm(53) << Side::Unknown << QSizeF(60, 45);
}

void TestShutterDrawing::drawing()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Mm, box);
    QFETCH(Mm, guide);
    QFETCH(Side, side);
    QFETCH(QSizeF, size);

    ShutterDrawing d;
    d.width = width;
    d.height = height;
    d.box = box;
    d.guideWidth = guide;
    d.controlSide = side;
    const Drawn drawn = draw(d, size);
    const QRectF &inBox = drawn.boxOnPage;

    // To scale: the outline has the shutter's proportions and stands inside the box.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7);
    const ShutterDrawingLayout layout = shutterDrawingLayout(d, inBox, font);
    QVERIFY(layout.drawn);
    QVERIFY(inBox.contains(layout.outline));
    QVERIFY2(qAbs(layout.outline.width() / layout.outline.height() - double(width) / height) < 1e-9,
             qPrintable(
                 QStringLiteral("%1 x %2").arg(layout.outline.width()).arg(layout.outline.height())));

    // The dimensions and the control side are in the printed text, the control text on its side.
    QTemporaryDir dir;
    const QString file = writePdf(*drawn.pages, dir.filePath(QStringLiteral("drawing.pdf")));
    const QString text = pdfText(file);
    for (const QString &expected : {d.widthText(), d.heightText(), d.controlText()})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    // The control text starts at the outline's left for the left side and ends at its right
    // for the right side.
    const auto edges = wordEdges(file);
    if (side == Side::Unknown) {
        QVERIFY2(!text.contains(QStringLiteral("Управление")), qPrintable(text));
    } else if (side == Side::Left) {
        QVERIFY2(edges.contains(QStringLiteral("Управление")), qPrintable(text));
        QVERIFY2(qAbs(edges.value(QStringLiteral("Управление")).first - layout.outline.left()) < 1,
                 qPrintable(QString::number(edges.value(QStringLiteral("Управление")).first)));
    } else {
        QVERIFY2(edges.contains(QStringLiteral("справа")), qPrintable(text));
        QVERIFY2(qAbs(edges.value(QStringLiteral("справа")).second - layout.outline.right()) < 1,
                 qPrintable(QString::number(edges.value(QStringLiteral("справа")).second)));
    }

    // Rendered, every mark lies inside the box (a pixel of smoothing aside), and there is one.
    const double dpi = 150, pxPerMm = dpi / 25.4;
    const QImage image = pageImage(*drawn.pages, dpi);
    const QRect allowed = QRectF(inBox.topLeft() * pxPerMm, inBox.size() * pxPerMm)
                              .toAlignedRect()
                              .adjusted(-1, -1, 1, 1);
    int inside = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == 0xffffff)
                continue;
            QVERIFY2(allowed.contains(x, y),
                     qPrintable(QStringLiteral("a mark at %1, %2 outside %3, %4 %5 x %6")
                                    .arg(x)
                                    .arg(y)
                                    .arg(allowed.x())
                                    .arg(allowed.y())
                                    .arg(allowed.width())
                                    .arg(allowed.height())));
            ++inside;
        }
    }
    QVERIFY(inside > 0);
}

// In a detail band a drawing element naming a field draws each row's own shutter.
void TestShutterDrawing::drawingPerRow()
{
    BandReport report;
    ReportBand *band = report.setBand(BandKind::Detail, QStringLiteral("Detail"), 50);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(7);
    ReportElement *e
        = addShutterDrawing(*band, QStringLiteral("Drawing"), QRectF(kAt, QSizeF(60, 40)), font, {});
    e->field = QStringLiteral("drawing");
    ListRowSource rows;
    ShutterDrawing first, second;
    first.width = 1234;
    first.height = 1567;
    first.box = 165;
    first.controlSide = Side::Left;
    second.width = 2345;
    second.height = 987;
    second.guideWidth = 53;
    for (const ShutterDrawing &d : {first, second})
        rows.append({{QStringLiteral("drawing"), d.rowText()}});
    QCOMPARE(ShutterDrawing::fromRowText(first.rowText()).rowText(), first.rowText());
    QTemporaryDir dir;
    const QString text = pdfText(
        writePdf(*report.generate(&rows), dir.filePath(QStringLiteral("rows.pdf"))));
    for (const QString &expected : {QStringLiteral("1234"),
                                    QStringLiteral("1567"),
                                    QStringLiteral("Управление слева"),
                                    QStringLiteral("2345"),
                                    QStringLiteral("987"),
                                    QStringLiteral("Управление справа")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
}

QTEST_MAIN(TestShutterDrawing)
#include "tst_shutterdrawing.moc"
