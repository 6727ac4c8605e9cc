/*
 * Lays the items of an order out as drawings, two to a row. build() sets up a title band and a
 * detail band of two like halves, and Rows turns the item source it wraps into rows that hold a
 * left and a right item. The two meet by field name: a digit at the end, 1 or 2, picks the half.
 * BandReport::generate() calls first(), which reads the source to its end, and then asks
 * displayText() for the fields of each pair.
 */
#include "OrderDrawings.h"

#include "BandReport.h"
#include "ShutterDrawing.h"

#include "store/StoredNames.h"

namespace OrderDrawings {

namespace {

namespace F = StoredNames::Fields;

QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

} // namespace

void build(BandReport &r)
{
    r.pageSize = QPageSize(QPageSize::A4);
    r.orientation = QPageLayout::Portrait;
    r.margins = QMarginsF(10, 10, 10, 10);
    {
        ReportBand *b = r.setBand(BandKind::Title,
                                  QStringLiteral("DrawingsTitle"),
                                  12,
                                  BandFrame::bottomLine(1));
        b->addLabel(QStringLiteral("qlDrawTitle"),
                    QRectF(0, 2, 60, 6),
                    arial(12, true),
                    QStringLiteral("Чертежи изделий"));
        b->addLabel(QStringLiteral("qlDrawNumberCaption"),
                    QRectF(62, 3, 22, 5),
                    arial(10),
                    QStringLiteral("к заказу №"));
        // The underscores print as a blank line until the caller writes a number into this label.
        b->addLabel(QStringLiteral("qlDrawNumber"),
                    QRectF(85, 3, 50, 5),
                    arial(10, true),
                    QString(24, QLatin1Char('_')));
    }
    {
        ReportBand *b = r.setBand(BandKind::Detail,
                                  QStringLiteral("DrawingsItems"),
                                  64,
                                  BandFrame::bottomLine(0.5));
        const double half = r.bandWidth() / 2;
        // On A4 with 10 mm margins the band is 190 mm wide, so the halves start at 0 and 95 mm.
        // Each drawing is 92 mm wide, which leaves a gap of 3 mm.
        for (int side = 1; side <= 2; ++side) {
            const double left = (side - 1) * half;
            const QString n = QString::number(side);
            b->addDataText(QStringLiteral("qdDrawTitle") + n,
                           QRectF(left, 2, 40, 5),
                           arial(9, true),
                           QStringLiteral("title") + n);
            ReportElement *profile = b->addDataText(QStringLiteral("qdDrawProfile") + n,
                                                    QRectF(left, 7, 40, 4.5),
                                                    arial(8),
                                                    QStringLiteral("profile") + n);
            // A wrapped profile pushes the drawing below it down and the band grows. The column of
            // a wrapped right profile starts at the left profile on the same line, so it moves
            // both drawings; a wrapped left one moves only its own.
            profile->wrapWidth = half - 3;
            ReportElement *d = addShutterDrawing(*b,
                                                 QStringLiteral("qdDrawing") + n,
                                                 QRectF(left, 12, half - 3, 50),
                                                 arial(7),
                                                 {});
            // generate() asks the rows for a drawing only when its field is set.
            d->field = QStringLiteral("drawing") + n;
        }
    }
}

void Rows::first()
{
    // The items read once, in the form's order, and paired.
    m_pairs.clear();
    m_at = 0;
    const auto size = [this](StoredNames::Name name) {
        bool ok = false;
        const int v = m_items.displayText(name).trimmed().toInt(&ok);
        return ok ? v : 0;
    };
    // Numbers start at 1 because 0 marks a missing right item.
    int number = 0;
    for (m_items.first(); !m_items.eof(); m_items.next()) {
        const Item item{++number,
                        size(F::itemWidth),
                        size(F::itemHeight),
                        m_items.displayText(F::itemProfile)};
        // An odd item opens a pair and an even one completes it, so last() is always there to
        // fill. Three items give (1, 2) and (3, none).
        if (number % 2 == 1)
            m_pairs.append({item, Item()});
        else
            m_pairs.last().second = item;
    }
}

QString Rows::displayText(const QString &field)
{
    if (eof() || field.isEmpty())
        return {};
    // Only a final 2 picks the right item.
    const Item &item = field.endsWith(QLatin1Char('2')) ? m_pairs.at(m_at).second
                                                        : m_pairs.at(m_at).first;
    if (item.number == 0)
        return {};
    const QString name = field.chopped(1);
    if (name == QLatin1String("title"))
        return QStringLiteral("Изделие № %1: %2 × %3 мм")
            .arg(item.number)
            .arg(item.width)
            .arg(item.height);
    if (name == QLatin1String("profile"))
        return item.profile;
    // A drawing travels as text, like the other fields, and generate() stores it with the placed
    // row.
    if (name == QLatin1String("drawing")) {
        // The opening as ordered; which side the control is on, no item says.
        ShutterDrawing d;
        d.width = item.width;
        d.height = item.height;
        d.controlSide = ShutterDrawing::Side::Unknown;
        return d.rowText();
    }
    return {};
}

} // namespace OrderDrawings
