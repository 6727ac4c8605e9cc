/*
 * Builds the customer's order form as five report bands and fills it in for one order.
 * buildOrderForm() must come first: it creates the named elements with blank texts, and the other
 * functions find them by those names. writeCustomerDetails() puts an order's values in,
 * blankOrderTexts() takes them out again, and KeptOrderTexts puts back whatever the form held when
 * its scope began. A discount changes positions as well as texts, so these three go through
 * showDiscountLine(), which measures from a freshly built form.
 */
#include "OrderForm.h"

#include "BandReport.h"
#include "PageSet.h"
#include "RowSource.h"

#include "store/StoredNames.h"
#include "text/AmountInWords.h"
#include "text/NumText.h"

#include <QImage>
#include <QPainter>

// The pictures are compiled into this static library; make sure they are registered.
static void initReportResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside the
    // unnamed one below. The static local runs it once, on the first call.
    static const bool done = [] {
        Q_INIT_RESOURCE(report);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
using Kind = ReportElement::Kind;
using Mode = ReportElement::ImageMode;
namespace F = StoredNames::Fields;

QFont font(const QString &family,
           double points,
           bool bold = false,
           bool italic = false,
           bool underline = false)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

QFont arial(double points, bool bold = false, bool italic = false)
{
    return font(QStringLiteral("Arial"), points, bold, italic);
}

QFont msSans(double points, bool bold, bool italic, bool underline)
{
    return font(QStringLiteral("MS Sans Serif"), points, bold, italic, underline);
}

QRectF mm(double left, double top, double width, double height)
{
    return {left, top, width, height};
}

// A picture of the form, read when the form is first laid out.
QString asset(const char *name)
{
    // The pictures' paths are made here, so no path is handed out before its resource is
    // registered.
    initReportResources();
    return QStringLiteral(":/report/assets/%1.jpg").arg(QLatin1String(name));
}

// Shown by the money labels until an order's amounts are written.
const QString kMoneyPlaceholder = QStringLiteral("0,0 у.е.");

// Where the discount's line goes (mm from the summary's top): the delivery's row, which moves
// down by one row when the line is shown.
constexpr double kDiscountTop = 6.3;
// With a discount the delivery goes from 6.3 to 10.5 mm and the total from 11.1 to 15.3 mm.
constexpr double kDiscountRow = 4.2;
} // namespace

// The blank form and a filled one both take their line from here, so the caption before the words
// stays the same.
QString sumInWordsText(double amount)
{
    return QStringLiteral("Сумма прописью: ") + rublesInWords(amount);
}

QString underscores(int count)
{
    return QString(count, QLatin1Char('_'));
}

// setBand() replaces a band that is already there, so building a form again drops the texts
// written into it and leaves earlier ReportBand pointers dangling. The page size and margins are
// set before the bands because the detail band reads bandWidth() while it is being built.
void buildOrderForm(BandReport &r)
{
    r.pageSize = QPageSize(QPageSize::A4);
    r.orientation = QPageLayout::Portrait;
    r.margins = QMarginsF(10, 10, 10, 10);

    // Page header: pages 2 onward.
    {
        ReportBand *b = r.setBand(BandKind::PageHeader,
                                  QStringLiteral("PageHeaderBand1"),
                                  15.6,
                                  BandFrame::bottomLine(2));
        const QFont f = msSans(10, true, false, false);
        b->addLabel(QStringLiteral("QRLabel7"),
                    mm(6.3, 2.1, 19.6, 4.5),
                    f,
                    QStringLiteral("Страница"));
        b->addSystemData(QStringLiteral("QRSysData2"),
                         mm(27.5, 2.1, 15.1, 4.5),
                         f,
                         Kind::SysPageNumber);
        b->addLabel(QStringLiteral("QRLabel8"),
                    mm(6.3, 8.5, 19.8, 4.5),
                    f,
                    QStringLiteral("№ Заказа"));
        // The number is repeated here for the later pages; writeCustomerDetails() writes it
        // together with qlNZakaz on page 1.
        b->addLabel(QStringLiteral("qlNZakazHead"), mm(27.5, 8.5, 51.3, 5.6), f, underscores(24));
    }

    // Title: the firm's header and the customer block, once on page 1.
    {
        ReportBand *b = r.setBand(BandKind::Title,
                                  QStringLiteral("QRBand1"),
                                  104.5,
                                  BandFrame::bottomLine(1));
        b->addLabel(QStringLiteral("qlFirmName"),
                    mm(4.2, 4.2, 110.1, 15.1),
                    arial(28, true),
                    QStringLiteral("Торговый дом Мервита"));
        b->addLabel(QStringLiteral("qlAdress"),
                    mm(4.2, 19.1, 61.6, 7.4),
                    arial(11, true, true),
                    QStringLiteral("г. Москва, ул. Садовая, д. 1"));
        b->addLabel(QStringLiteral("qlTel"),
                    mm(4.2, 25.4, 86.5, 7.4),
                    arial(11, true, true),
                    QStringLiteral("тел. (495) 123-45-67, факс (495) 123-45-68"));
        // Keeps the logo's place with an empty image; the pictures further down get theirs from
        // the resources.
        b->addImage(QStringLiteral("qiLogo"), mm(127.0, 4.2, 55.3, 33.1), QImage(), Mode::Clip);

        const QFont caption = msSans(10, false, true, true);
        const QFont value = msSans(10, true, false, true);
        // The caption font is underlined, so the spaces print as part of the line that leads to
        // the value at 40.2 mm.
        b->addLabel(QStringLiteral("QRLabel6"),
                    mm(4.2, 36.0, 41.0, 4.5),
                    caption,
                    QStringLiteral("№ заказа") + QString(17, QLatin1Char(' '))
                        + QStringLiteral("__") + QString(6, QLatin1Char(' ')));
        b->addLabel(QStringLiteral("qlNZakaz"), mm(40.2, 36.0, 51.3, 5.6), value, underscores(24));
        b->addLabel(QStringLiteral("QRLabel3"),
                    mm(4.2, 42.3, 42.6, 4.5),
                    caption,
                    QStringLiteral("Ф.И.О. клиента________"));
        b->addLabel(QStringLiteral("qlName"), mm(40.2, 42.3, 123.3, 5.6), value, underscores(58));
        b->addLabel(QStringLiteral("qlA"),
                    mm(4.2, 48.7, 41.3, 4.5),
                    caption,
                    QStringLiteral("Адрес:_______________"));
        b->addLabel(QStringLiteral("qlAdresZak"),
                    mm(40.2, 48.7, 123.3, 5.6),
                    value,
                    underscores(58));
        b->addLabel(QStringLiteral("qlT"),
                    mm(4.2, 55.0, 41.0, 4.5),
                    caption,
                    QStringLiteral("Телефон:____________"));
        b->addLabel(QStringLiteral("qlTelephon"),
                    mm(40.2, 55.0, 123.3, 5.6),
                    value,
                    underscores(58));
        b->addLabel(QStringLiteral("QRLabel2"),
                    mm(4.2, 61.4, 40.2, 4.5),
                    caption,
                    QStringLiteral("Срок изготовления:__"));
        b->addLabel(QStringLiteral("qlTime"), mm(40.2, 61.4, 51.3, 5.6), value, underscores(24));

        b->addImageFile(QStringLiteral("QRImage1"),
                        mm(4.2, 68.8, 34.1, 28.8),
                        asset("QRImage1"),
                        Mode::Stretch);
        b->addImageFile(QStringLiteral("QRImage4"),
                        mm(40.2, 68.8, 34.1, 28.8),
                        asset("QRImage4"),
                        Mode::Stretch);
        b->addImageFile(QStringLiteral("QRImage5"),
                        mm(86.8, 69.3, 31.8, 29.1),
                        asset("QRImage5"),
                        Mode::Stretch);
        b->addImageFile(QStringLiteral("QRImage6"),
                        mm(118.5, 69.3, 31.8, 29.1),
                        asset("QRImage6"),
                        Mode::Stretch);
        b->addImageFile(QStringLiteral("QRImage7"),
                        mm(150.3, 69.3, 31.8, 29.1),
                        asset("QRImage7"),
                        Mode::Stretch);

        b->addLabel(QStringLiteral("QRLabel17"),
                    mm(4.2, 99.5, 22.5, 4.5),
                    arial(10, true),
                    QStringLiteral("Управление:"));
        // Both sides are printed for every order: no function here writes this label.
        b->addLabel(QStringLiteral("QRLabel15"),
                    mm(29.6, 99.5, 26.5, 4.8),
                    arial(11, true, true),
                    QStringLiteral("правое/левое"));
    }

    // Detail: one boxed block per item.
    {
        // 21.2 mm is the height of an item whose texts do not wrap; flowRow() adds to it for the
        // others. The footer starts 265.8 mm down the sheet, so page 1, where the items begin at
        // 114.5 mm, takes seven such blocks, and a later page, where they begin at 25.6 mm, takes
        // eleven.
        ReportBand *b
            = r.setBand(BandKind::Detail, QStringLiteral("DetailBand1"), 21.2, BandFrame::box(1));
        const QFont caption = arial(8, true);
        const QFont data = arial(8);
        // The catalog texts wrap where they would reach the next column: the profile and the
        // lock at the mechanism's captions, the mechanism at the box's right edge, the attributes
        // at the price (whose line their second line would reach).
        const double gap = 1.0;
        // Left edges of the columns in mm from the band's left. The elements and the wrap widths
        // share them, so moving a column here also moves the limit of the text before it.
        const double textsLeft = 46.6, mechanismCaptions = 112.2, mechanismLeft = 127.0,
                     priceCaption = 158.8;
        // The width runs from the element's own left edge to 1 mm short of the next column. For
        // the profile that is 112.2 - 1.0 - 46.6 = 64.6 mm. The element's geometry must be final
        // by then, since the width is not worked out again.
        auto wrapTo = [gap](ReportElement *e, double right) {
            e->wrapWidth = right - gap - e->geometry.left();
        };
        b->addLabel(QStringLiteral("QRLabel32"),
                    mm(0.0, 2.1, 12.2, 4.5),
                    caption,
                    QStringLiteral("Ширина"));
        b->addDataText(QStringLiteral("QRDBText1"), mm(14.8, 2.1, 9.3, 4.5), data, F::itemWidth);
        b->addLabel(QStringLiteral("QRLabel31"),
                    mm(0.0, 6.3, 10.8, 4.5),
                    caption,
                    QStringLiteral("Высота"));
        b->addDataText(QStringLiteral("QRDBText2"), mm(14.8, 6.3, 10.1, 4.5), data, F::itemHeight);
        b->addLabel(QStringLiteral("QRLabel21"),
                    mm(31.8, 2.1, 13.8, 4.5),
                    caption,
                    QStringLiteral("Профиль"));
        // When the profile takes a second line, the lock and the attributes move down together
        // with their captions, because the column flowRow() shifts begins at the profile's caption
        // (31.8 mm). The mechanism's column, from 112.2 mm, stays where it is.
        wrapTo(b->addDataText(QStringLiteral("QRDBText3"),
                              mm(textsLeft, 2.1, 8.5, 4.5),
                              data,
                              F::itemProfile),
               mechanismCaptions);
        b->addLabel(QStringLiteral("QRLabel23"),
                    mm(31.8, 6.3, 13.5, 4.5),
                    caption,
                    QStringLiteral("Зап. мех."));
        wrapTo(b->addDataText(QStringLiteral("QRDBText5"),
                              mm(textsLeft, 6.3, 8.2, 4.5),
                              data,
                              F::itemLock),
               mechanismCaptions);
        b->addLabel(QStringLiteral("QRLabel24"),
                    mm(31.8, 10.6, 14.6, 4.5),
                    caption,
                    QStringLiteral("Атрибуты"));
        wrapTo(b->addDataText(QStringLiteral("QRDBText6"),
                              mm(textsLeft, 10.6, 12.2, 4.5),
                              data,
                              F::itemAttributes),
               priceCaption);
        b->addLabel(QStringLiteral("QRLabel22"),
                    mm(mechanismCaptions, 2.1, 14.0, 4.5),
                    caption,
                    QStringLiteral("Мех. упр."));
        // The band is 190 mm wide here, so the mechanism wraps at 190 - 1 - 127 = 62 mm. A second
        // line moves the control line and the price below it down.
        wrapTo(b->addDataText(QStringLiteral("QRDBText4"),
                              mm(mechanismLeft, 2.1, 14.8, 4.5),
                              data,
                              F::itemMechanism),
               r.bandWidth());
        b->addLabel(QStringLiteral("QRLabel26"),
                    mm(mechanismCaptions, 6.3, 24.3, 4.5),
                    caption,
                    QStringLiteral("Вид управления"));
        b->addLabel(QStringLiteral("QRLabel4"), mm(139.7, 6.3, 25.7, 4.5), caption, underscores(16));
        b->addLabel(QStringLiteral("QRLabel25"),
                    mm(priceCaption, 14.8, 9.3, 4.5),
                    arial(10, true),
                    QStringLiteral("Цена"));
        b->addDataText(QStringLiteral("QRDBText7"),
                       mm(169.3, 14.8, 10.6, 4.5),
                       arial(10),
                       F::itemPrice);
        // The colour, under the height (a long name wraps below it).
        b->addLabel(QStringLiteral("qlColor"),
                    mm(0.0, 10.6, 9.0, 4.5),
                    caption,
                    QStringLiteral("Цвет"));
        // 31.8 mm is where the captions of the next column begin, which leaves the colour 31.8 - 1
        // - 14.8 = 16 mm a line.
        wrapTo(b->addDataText(QStringLiteral("qdColor"),
                              mm(14.8, 10.6, 10.0, 4.5),
                              data,
                              F::itemColor),
               31.8);
    }

    // Summary: the money lines, directly above the page footer.
    {
        // generate() ends this band at the footer's top whenever the rows leave room, so a taller
        // summary starts higher up and its last line stays near the footer.
        ReportBand *b = r.setBand(BandKind::Summary,
                                  QStringLiteral("SummaryBand1"),
                                  kSummaryHeight,
                                  BandFrame::topLine(2));
        const QFont f = arial(10);
        const QFont bold = arial(10, true);
        b->addLabel(QStringLiteral("QRLabel14"),
                    mm(27.5, 2.1, 42.9, 4.5),
                    f,
                    QStringLiteral("Общая стоимость изделий"));
        b->addLabel(QStringLiteral("qlResult"), mm(74.1, 2.1, 11.9, 4.5), f, kMoneyPlaceholder);
        // The discount's line: empty, and so not printed, unless the order has a discount; the
        // lines below then move down to make room (showDiscountLine()).
        b->addLabel(QStringLiteral("QRLabelSkidka"),
                    mm(27.5, kDiscountTop, 15.9, 4.5),
                    f,
                    QString());
        // An empty text here also means "no discount": KeptOrderTexts goes by it when it puts the
        // lines back. The label shares the delivery's row at 6.3 mm, which works only while one of
        // them is empty or the delivery has been moved down.
        b->addLabel(QStringLiteral("qlSkidka"), mm(74.1, kDiscountTop, 11.9, 4.5), f, QString());
        b->addLabel(QStringLiteral("QRLabel1"),
                    mm(27.5, 6.3, 15.9, 4.5),
                    f,
                    QStringLiteral("Доставка:"));
        b->addLabel(QStringLiteral("qlDostavka"), mm(74.1, 6.3, 11.9, 4.5), f, kMoneyPlaceholder);
        b->addLabel(QStringLiteral("QRLabel9"),
                    mm(27.5, 11.1, 13.0, 4.5),
                    bold,
                    QStringLiteral("ИТОГО:"));
        b->addLabel(QStringLiteral("qlItogo"), mm(74.1, 11.1, 12.2, 4.5), bold, kMoneyPlaceholder);
        b->addLabel(QStringLiteral("QRLabel5"),
                    mm(27.5, 16.9, 11.1, 4.5),
                    f,
                    QStringLiteral("Аванс:"));
        b->addLabel(QStringLiteral("qlAvans"), mm(74.1, 16.9, 11.9, 4.5), f, kMoneyPlaceholder);
        b->addLabel(QStringLiteral("QRLabel10"),
                    mm(27.5, 21.2, 15.1, 4.5),
                    bold,
                    QStringLiteral("Остаток:"));
        b->addLabel(QStringLiteral("qlOsatatok"),
                    mm(74.1, 21.2, 12.2, 4.5),
                    bold,
                    kMoneyPlaceholder);
        // The total in words, on a line of its own below the money lines.
        b->addLabel(QStringLiteral("qlSumWords"),
                    mm(27.5, 25.9, 162.5, 4.5),
                    font(QStringLiteral("Arial"), 9, false, true),
                    sumInWordsText(0));
    }

    // Page footer: date and signature lines on every page.
    {
        // The footer's height is taken off every page before the rows are placed: 297 - 10 - 21.2
        // puts its top at 265.8 mm.
        ReportBand *b = r.setBand(BandKind::PageFooter, QStringLiteral("PageFooterBand1"), 21.2);
        const QFont f = arial(10);
        const QString line = asset("QRImage2");
        b->addLabel(QStringLiteral("QRLabel20"), mm(4.2, 2.1, 8.7, 4.5), f, QStringLiteral("Дата:"));
        b->addSystemData(QStringLiteral("QRSysData1"), mm(14.8, 2.1, 17.2, 4.5), f, Kind::SysDate);
        b->addLabel(QStringLiteral("QRLabel18"),
                    mm(4.2, 8.5, 33.9, 4.5),
                    f,
                    QStringLiteral("Подпись подрядчика"));
        b->addImageFile(QStringLiteral("QRImage2"), mm(38.1, 10.6, 48.9, 4.5), line, Mode::Clip);
        b->addLabel(QStringLiteral("QRLabel19"),
                    mm(101.6, 8.5, 30.7, 4.5),
                    f,
                    QStringLiteral("Подпись заказчика"));
        b->addImageFile(QStringLiteral("QRImage3"),
                        mm(135.5, 10.6, 48.9, 4.5),
                        asset("QRImage3"),
                        Mode::Clip);
    }
}

// Writes one order into a form that buildOrderForm() has built. An order number of "0" and an
// empty name, address or telephone leave their labels untouched, so the underscores remain for
// filling in by hand. On a form that still holds another order those labels would keep the old
// values, so it has to be blanked first.
void writeCustomerDetails(BandReport &form,
                          const CustomerInput &in,
                          double orderTotal,
                          const QString &suffix)
{
    // Every label written through this must also be listed in kOrderElements, or blankOrderTexts()
    // and KeptOrderTexts would pass it over and one order's text would stay for the next.
    auto set = [&form](const char *element, const QString &text) {
        form.element(QLatin1String(element)).text = text;
    };
    // Order number.
    if (in.orderNumber != QLatin1String("0")) {
        set("qlNZakaz", in.orderNumber);
        set("qlNZakazHead", in.orderNumber);
    }
    // Customer.
    if (!in.name.isEmpty())
        set("qlName", in.name);
    if (!in.address.isEmpty())
        set("qlAdresZak", in.address);
    if (!in.telephone.isEmpty())
        set("qlTelephon", in.telephone);
    // Deadline.
    set("qlTime", QLocale().toString(in.deadline, QLocale::ShortFormat));
    // Goods and delivery, as typed.
    set("qlResult", in.goodsPrice + suffix);
    set("qlDostavka", in.delivery + suffix);
    // Total.
    const double goods = decimalInput(in.goodsPrice);
    // The total, in figures and in words, is goods plus delivery as typed. The remainder starts
    // from orderTotal instead: a delivery of 50, an orderTotal of 900 and an advance of 300 leave
    // 650. The two lines agree only if the caller passes an orderTotal that matches goodsPrice.
    const double delivery = decimalInput(in.delivery);
    // A discount: the goods line shows the items' sum, the discount's line what is taken off.
    showDiscountLine(form, in.discount > 0);
    // goodsPrice already has the discount taken off, so it is added back for the goods line,
    // replacing the text set above. With goods of 900, a discount of 100 and a delivery of 50 the
    // form shows 1000, then 100, and a total of 950.
    if (in.discount > 0) {
        set("qlResult", generalText(goods + in.discount, 10) + suffix);
        set("QRLabelSkidka", QStringLiteral("Скидка:"));
        QString discount = generalText(in.discount, 10) + suffix;
        // The percentage is only printed beside the amount; no sum is worked out from it.
        if (in.discountPercent > 0)
            discount += QStringLiteral(" (%1 %)").arg(generalText(in.discountPercent, 10));
        set("qlSkidka", discount);
    }
    set("qlItogo", moneyText(goods + delivery, 2, 10, suffix));
    set("qlSumWords", sumInWordsText(goods + delivery));
    // Advance, as typed.
    set("qlAvans", in.advance + suffix);
    // Remainder.
    set("qlOsatatok", moneyText(delivery + orderTotal - decimalInput(in.advance), 2, 10, suffix));
    // The title takes the number as it is, even a "0" that leaves the number lines on the sheet
    // blank.
    form.title = in.orderNumber;
}

namespace {
// The form's elements that a print command writes.
const char *const kOrderElements[] = {"qlNZakaz",
                                      "qlNZakazHead",
                                      "qlName",
                                      "qlAdresZak",
                                      "qlTelephon",
                                      "qlTime",
                                      "qlResult",
                                      "qlDostavka",
                                      "qlItogo",
                                      "qlSumWords",
                                      "qlAvans",
                                      "qlOsatatok",
                                      "QRLabelSkidka",
                                      "qlSkidka"};
} // namespace

// Sets the summary's lines for a form with or without the discount's line. Positions and height
// are worked out from a newly built form, never from where the lines stand now, so calling it
// twice with the same value does not move them twice.
void showDiscountLine(BandReport &form, bool shown)
{
    BandReport blank;
    buildOrderForm(blank);
    const ReportBand *design = blank.band(BandKind::Summary);
    for (int i = 0; i < design->elementCount(); ++i) {
        const ReportElement &e = design->element(i);
        QRectF geometry = e.geometry;
        const bool discountLine = e.name == QLatin1String("QRLabelSkidka")
                                  || e.name == QLatin1String("qlSkidka");
        // The delivery and the lines below it move, while the goods line at 2.1 mm and the
        // discount's own labels stay. The 0.01 keeps a line exactly at 6.3 mm on the moving side
        // in spite of rounding.
        if (shown && !discountLine && e.geometry.top() >= kDiscountTop - 0.01)
            geometry.translate(0, kDiscountRow);
        // The lookup goes through all the bands and takes the first match, so a summary element's
        // name must not be used in another band.
        form.element(e.name).geometry = geometry;
    }
    // The band grows by the same row, so the sum in words, moved from 25.9 to 30.1 mm, keeps its
    // distance from the band's end.
    form.band(BandKind::Summary)->setHeight(design->height() + (shown ? kDiscountRow : 0.0));
}

// Copies the blank texts from a newly built form, so the placeholders are written down only in
// buildOrderForm(). Elements outside kOrderElements, such as the firm's name, keep what they hold.
void blankOrderTexts(BandReport &form)
{
    BandReport blank;
    buildOrderForm(blank);
    for (const char *name : kOrderElements)
        form.element(QLatin1String(name)).text = blank.element(QLatin1String(name)).text;
    form.title = blank.title;
    // Clearing the discount's texts does not move the lines below them back; this does.
    showDiscountLine(form, false);
}

// Remembers the order texts and the title for as long as the object lives. It keeps a reference to
// the form, so the form must be built before it and outlive it.
KeptOrderTexts::KeptOrderTexts(BandReport &form)
    : m_form(form)
    , m_title(form.title)
{
    for (const char *name : kOrderElements)
        m_texts.append(form.element(QLatin1String(name)).text);
}

// Puts the texts back in the order the constructor read them: both walk kOrderElements, and the
// index ties each text to its label.
KeptOrderTexts::~KeptOrderTexts()
{
    int i = 0;
    for (const char *name : kOrderElements)
        m_form.element(QLatin1String(name)).text = m_texts.at(i++);
    m_form.title = m_title;
    // Positions are not saved. They follow from the restored discount text, which is empty exactly
    // when the line is not shown.
    showDiscountLine(m_form, !m_form.element(QStringLiteral("qlSkidka")).text.isEmpty());
}

namespace {

// One row whose every field reads "8": the detail band's texts in their fonts.
class SampleRow : public IRowSource
{
public:
    // A pass gives exactly one row, since the first next() ends it, and first() makes the row
    // available again.
    void first() override { m_done = false; }
    bool eof() const override { return m_done; }
    void next() override { m_done = true; }
    QString displayText(const QString &) override { return QStringLiteral("8"); }

private:
    bool m_done = false;
};

} // namespace

// Lays out a sample form and paints its first page into an image that is then dropped. What stays
// is the work done on the way: the registered pictures, the measuring devices and the line breaks
// kept by breakLines(). Those breaks are kept per thread, so they help only forms laid out on the
// calling thread.
void prepareOrderForm(double dpi)
{
    BandReport form;
    buildOrderForm(form);
    SampleRow row;
    const std::shared_ptr<PageSet> pages = form.generate(&row);
    if (!pages || pages->pageCount() == 0)
        return;
    const QSizeF mm = form.paperSize();
    // At 96 dpi this is about 3.78 pixels per mm, and an A4 page becomes 794 by 1123 pixels. The
    // qMax() below keeps the image at one pixel or more each way for a very small dpi.
    const double pxPerMm = dpi / 25.4;
    QImage page(qMax(1, qRound(mm.width() * pxPerMm)),
                qMax(1, qRound(mm.height() * pxPerMm)),
                QImage::Format_ARGB32_Premultiplied);
    // Font sizes are in points, and the painter turns them into pixels by the image's resolution.
    // It is therefore set before the painter opens, so that texts and millimetres share one scale.
    const int dotsPerMetre = qRound(pxPerMm * 1000);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    // A new QImage holds undefined pixels until it is filled.
    page.fill(Qt::white);
    // Declared after the image, so it is destroyed first; a QImage must not go away while a
    // painter is active on it.
    QPainter painter(&page);
    pages->paintPage(painter, 0);
}
