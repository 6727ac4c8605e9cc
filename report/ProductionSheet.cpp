/*
 * Lays out the workshop sheet as a banded report and fills it from an order. build() creates the
 * bands and their named elements with blanks to write on. writeOrder() then looks up the title and
 * page header elements by those names, so it needs a report that build() has set up. rows()
 * supplies the detail band with one row per item, and its keys must equal the field names that
 * build() gives the data elements. The drawing of each item travels the same way, packed into a
 * text.
 */
#include "ProductionSheet.h"

#include "BandReport.h"
#include "ShutterDrawing.h"

#include <QLocale>

namespace ProductionSheet {

namespace {

using Kind = ReportElement::Kind;
using Production::noDataText;

QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The block's lines: caption and the row's field, top to bottom.
struct Line
{
    // Used three times: as the key looked up in the rows, and as the ending of both the caption's
    // and the value's element name. Renaming one here means renaming the key in rows() too.
    const char *field;
    const char *caption;
    bool wraps;
};
// The order here is the printed order, and the band's height follows from the number of entries,
// so a new line needs only an entry here and its key in rows().
const Line kLines[] = {
    {"number", "Изделие №", false},
    {"sizes", "Ширина × высота", false},
    {"profile", "Профиль", true},
    {"color", "Цвет", false},
    {"mechanism", "Механизм", true},
    {"side", "Сторона управления", false},
    {"lock", "Замок", true},
    {"attributes", "Аксессуары", true},
    {"box", "Короб", false},
    {"guides", "Направляющие", false},
    {"guideWidth", "Ширина шины", false},
    {"curtain", "Высота полотна", false},
    {"slats", "Ламели", false},
    {"endSlat", "Концевая ламель", false},
    {"shaft", "Вал", false},
    {"mass", "Масса полотна", false},
};

// Millimetres from the band's corner. Values start at 36 and wrap before 118, which leaves 2 mm to
// the drawing at 120.
constexpr double kTop = 2.0, kStep = 4.3, kCaptionLeft = 2.0, kValueLeft = 36.0,
                 kColumnRight = 118.0;
// The drawing ends at 120 + 68 = 188 mm, inside the 190 mm that an A4 sheet leaves between its 10
// mm margins.
constexpr double kDrawingLeft = 120.0, kDrawingWidth = 68.0;

const QString kTitle = QStringLiteral("Заявка в цех");

// Count and length make sense only together, so if either is unknown the whole text becomes the
// no-data text instead of a half-filled one.
QString piecesOf(const std::optional<int> &count, const std::optional<int> &length)
{
    if (!count || !length)
        return noDataText();
    return QStringLiteral("%1 шт. по %2").arg(*count).arg(Production::lengthText(length));
}

QString sideText(Production::ControlSide side)
{
    switch (side) {
    case Production::ControlSide::Left:
        return QStringLiteral("слева");
    case Production::ControlSide::Right:
        return QStringLiteral("справа");
    case Production::ControlSide::Unknown:
        break;
    }
    // An unknown side prints a blank with both choices after it, so that it can be settled by hand
    // on paper.
    return blank(16) + QStringLiteral(" (слева / справа)");
}

// A text of spaces counts as empty, but a text that is kept is returned as it came, with any
// spaces around it.
QString orText(const QString &text, const QString &none)
{
    return text.trimmed().isEmpty() ? none : text;
}

} // namespace

QString blank(int length)
{
    return QString(length, QLatin1Char('_'));
}

// Sets the paper, margins and title and fills four bands. Element names have to stay as they are,
// because writeOrder() finds its targets by them.
void build(BandReport &r)
{
    r.pageSize = QPageSize(QPageSize::A4);
    r.orientation = QPageLayout::Portrait;
    r.margins = QMarginsF(10, 10, 10, 10);
    r.title = kTitle;

    // Pages 2 onward: what the page is part of.
    {
        ReportBand *b = r.setBand(BandKind::PageHeader,
                                  QStringLiteral("SheetPageHeader"),
                                  9,
                                  BandFrame::bottomLine(1));
        b->addLabel(QStringLiteral("qlSheetHeadTitle"),
                    QRectF(0, 2, 60, 5),
                    arial(10, true),
                    kTitle);
        // The page header repeats the order number so that a loose later page can be matched to
        // its order; writeOrder() replaces this blank.
        b->addLabel(QStringLiteral("qlSheetHeadOrder"),
                    QRectF(60, 2, 70, 5),
                    arial(10),
                    QStringLiteral("Заказ № ") + blank(10));
        b->addLabel(QStringLiteral("qlSheetHeadPage"),
                    QRectF(150, 2, 18, 5),
                    arial(10),
                    QStringLiteral("Страница"));
        b->addSystemData(QStringLiteral("qsSheetHeadPage"),
                         QRectF(170, 2, 15, 5),
                         arial(10),
                         Kind::SysPageNumber);
    }

    // The order, once on page 1.
    {
        ReportBand *b = r.setBand(BandKind::Title,
                                  QStringLiteral("SheetTitle"),
                                  38,
                                  BandFrame::bottomLine(1.5));
        b->addLabel(QStringLiteral("qlSheetTitle"), QRectF(0, 1, 120, 9), arial(18, true), kTitle);
        const QFont caption = arial(10, true), value = arial(10);
        // The four lines stand 6 mm apart; the last one begins at 30 and ends at 35, within the
        // band's 38 mm.
        const struct
        {
            const char *caption, *captionName, *valueName;
            double top;
        } lines[] = {{"Заказ №", "qlSheetOrderCaption", "qlSheetOrder", 12},
                     {"Заказчик", "qlSheetCustomerCaption", "qlSheetCustomer", 18},
                     {"Срок изготовления", "qlSheetDueCaption", "qlSheetDue", 24},
                     {"Дата монтажа", "qlSheetMountCaption", "qlSheetMount", 30}};
        for (const auto &l : lines) {
            b->addLabel(QLatin1String(l.captionName),
                        QRectF(0, l.top, 40, 5),
                        caption,
                        QString::fromUtf8(l.caption) + QLatin1Char(':'));
            // The values begin as blanks, so a sheet that no order was written to can still be
            // filled in by hand.
            b->addLabel(QLatin1String(l.valueName), QRectF(42, l.top, 100, 5), value, blank(24));
        }
    }

    // One block per item: the lines on the left, the drawing on the right.
    {
        // With the 16 lines above this is 2 + 16 × 4.3 + 2 = 72.8 mm. The drawing leaves out the 2
        // mm at top and bottom and gets 68.8 mm.
        const double height = kTop + kStep * std::size(kLines) + 2.0;
        ReportBand *b
            = r.setBand(BandKind::Detail, QStringLiteral("SheetItem"), height, BandFrame::box(1));
        double top = kTop;
        for (const Line &l : kLines) {
            // The comparison is exact because top was just set from kTop and grows with each line.
            // It makes the value of the first line, the item's number, bold.
            const bool first = top == kTop;
            b->addLabel(QStringLiteral("qlSheet_%1").arg(QLatin1String(l.field)),
                        QRectF(kCaptionLeft, top, 32, 4),
                        arial(8, true),
                        QString::fromUtf8(l.caption));
            // The box width of 20 mm does not cut the value off: painting lets the width follow
            // the text.
            ReportElement *v
                = b->addDataText(QStringLiteral("qdSheet_%1").arg(QLatin1String(l.field)),
                                 QRectF(kValueLeft, top, 20, 4),
                                 arial(8, first),
                                 QLatin1String(l.field));
            // Limits long values to 118 - 36 = 82 mm, so that they break into lines before they
            // reach the drawing.
            if (l.wraps)
                v->wrapWidth = kColumnRight - kValueLeft;
            top += kStep;
        }
        ReportElement *d
            = addShutterDrawing(*b,
                                QStringLiteral("qdSheetDrawing"),
                                QRectF(kDrawingLeft, kTop, kDrawingWidth, height - 2 * kTop),
                                arial(7),
                                {});
        // With a field set, painting takes the drawing from each row's text; the empty drawing
        // passed above is then not used.
        d->field = QStringLiteral("drawing");
    }

    // Every page: the date it was printed and who took it in.
    {
        ReportBand *b = r.setBand(BandKind::PageFooter,
                                  QStringLiteral("SheetFooter"),
                                  12,
                                  BandFrame::topLine(1));
        b->addLabel(QStringLiteral("qlSheetDate"),
                    QRectF(0, 3, 12, 5),
                    arial(10),
                    QStringLiteral("Дата:"));
        b->addSystemData(QStringLiteral("qsSheetDate"),
                         QRectF(13, 3, 25, 5),
                         arial(10),
                         Kind::SysDate);
        b->addLabel(QStringLiteral("qlSheetTaken"),
                    QRectF(80, 3, 110, 5),
                    arial(10),
                    QStringLiteral("Принял в цех: ") + blank(30));
    }
}

// Each target is written on every call, with a blank where the order has no value, so nothing of a
// previously written order stays on the sheet.
void writeOrder(BandReport &r, const Production::WorkshopOrder &order)
{
    // Only a number above 0 is printed. Otherwise the title band gets a blank with a note that the
    // order is not saved yet, while the narrower page header gets just the blank.
    const QString number = order.number > 0
                               ? QString::number(order.number)
                               : blank(12) + QStringLiteral(" (заказ ещё не сохранён)");
    r.element(QStringLiteral("qlSheetOrder")).text = number;
    r.element(QStringLiteral("qlSheetHeadOrder")).text = QStringLiteral("Заказ № ")
                                                         + (order.number > 0
                                                                ? QString::number(order.number)
                                                                : blank(10));
    r.element(QStringLiteral("qlSheetCustomer")).text = orText(order.customer, blank(40));
    // An invalid date, such as a default QDate, becomes a blank instead of an empty text.
    r.element(QStringLiteral("qlSheetDue")).text = order.due.isValid()
                                                       ? QLocale().toString(order.due,
                                                                            QLocale::ShortFormat)
                                                       : blank(24);
    // No installation date is kept with an order: a blank to fill in by hand.
    r.element(QStringLiteral("qlSheetMount")).text = blank(24);
    // Order 15 gives the title «Заявка в цех 15»; without a number the plain title is put back.
    r.title = order.number > 0 ? QStringLiteral("%1 %2").arg(kTitle).arg(order.number) : kTitle;
}

// An order without items gives no rows. The order itself is only read, and the rows hold finished
// texts, so they must be made again after the order changes.
ListRowSource rows(const Production::WorkshopOrder &order)
{
    ListRowSource out;
    int n = 0;
    for (const Production::WorkshopItem &i : order.items) {
        const Production::CutList &c = i.cut;
        // Collects what the drawing needs from both the item and its cut list, the same values
        // that the text lines print, so the picture and the figures agree.
        ShutterDrawing d;
        d.width = i.width;
        d.height = i.height;
        d.box = c.box;
        d.guideWidth = c.guideWidth;
        // The two enums are separate types and are matched by name; whatever is neither left nor
        // right is drawn as unknown.
        d.controlSide = i.side == Production::ControlSide::Left    ? ShutterDrawing::Side::Left
                        : i.side == Production::ControlSide::Right ? ShutterDrawing::Side::Right
                                                                   : ShutterDrawing::Side::Unknown;
        // Numbers start at 1 in the order's sequence. Guides always count as 2 and the end slat as
        // 1, but only when their length is known; otherwise the count is left out as well and
        // piecesOf() gives the no-data text. The drawing is stored with rowText(), the form that
        // ShutterDrawing::fromRowText() reads back when the page is painted.
        out.append({
            {QStringLiteral("number"), QString::number(++n)},
            {QStringLiteral("sizes"), QStringLiteral("%1 × %2 мм").arg(i.width).arg(i.height)},
            {QStringLiteral("profile"), orText(i.profile, QStringLiteral("не указан"))},
            {QStringLiteral("color"), orText(i.color, QStringLiteral("не указан"))},
            {QStringLiteral("mechanism"), orText(i.mechanism, QStringLiteral("не указан"))},
            {QStringLiteral("side"), sideText(i.side)},
            {QStringLiteral("lock"), orText(i.lock, QStringLiteral("нет"))},
            {QStringLiteral("attributes"), orText(i.attributes, QStringLiteral("нет"))},
            {QStringLiteral("box"), Production::lengthText(c.box)},
            {QStringLiteral("guides"),
             piecesOf(c.guideLength ? std::optional<int>(2) : std::nullopt, c.guideLength)},
            {QStringLiteral("guideWidth"), Production::lengthText(c.guideWidth)},
            {QStringLiteral("curtain"), Production::lengthText(c.curtainHeight)},
            {QStringLiteral("slats"), piecesOf(c.slatCount, c.slatLength)},
            {QStringLiteral("endSlat"),
             piecesOf(c.endSlatLength ? std::optional<int>(1) : std::nullopt, c.endSlatLength)},
            {QStringLiteral("shaft"), Production::lengthText(c.shaftLength)},
            {QStringLiteral("mass"), Production::massText(c.mass)},
            {QStringLiteral("drawing"), d.rowText()},
        });
    }
    return out;
}

} // namespace ProductionSheet
