#include "Calculator.h"

#include "data/AppError.h"
#include "data/Currency.h"
#include "data/NumText.h"
#include "data/TData.h"

#include <exception>

namespace {

// The attributes priced by their own rule, matched against the whole entry text exactly.
const QString kCornerTrim = QStringLiteral("Уголок декоративный"); // per metre of width
const QString kCornerGuide = QStringLiteral("Угловый панправляющие"); // per square metre

constexpr int kAttributeTextSize = 255; // RAtributs is text(255)

// A dimension field's value: the whole number in its text; anything else (empty text,
// letters, a decimal separator, a number beyond 32 bits) reads as 0, the fields' minimum.
qint32 dimensionValue(const QString &text)
{
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

// A catalog price read from the current row of a grid's query, by the field that the grid
// shows in the given visual column. No row or no value reads as 0.
double gridPrice(Dataset &ds, const ICalcView &view, ICalcView::Grid grid, int column)
{
    return ds.fieldByName(view.gridColumnField(grid, column)).asCurrency().toDouble();
}

} // namespace

Calculator::Calculator(TData &data, ICalcView &view) : m_data(data), m_view(view) {}

double Calculator::CalcArea()
{
    const QString widthText = m_view.widthText();
    const QString heightText = m_view.heightText();
    // A field emptied while editing: the label keeps its text and the area counts as 0.
    if (widthText.isEmpty() || heightText.isEmpty())
        return 0.0;

    // 64-bit product: the fields admit 100000000 x 100000000 square millimetres.
    const qint64 squareMm = qint64(dimensionValue(widthText)) * qint64(dimensionValue(heightText));
    const double area = double(squareMm) / 1000000.0;
    m_view.setAreaText(fixedText(area, 10, 2) + QStringLiteral(" кв.м."));
    return area;
}

double Calculator::CalcPrice()
{
    ItemPrice = 0.0;
    const double threshold = decimalInput(m_view.thresholdText());
    const double area = CalcArea();

    const int profilColumn = threshold > area ? 1 : 2; // retail below the threshold, else wholesale
    const double profilPrice = gridPrice(m_data.QProfil, m_view, ICalcView::Grid::Profil, profilColumn);
    ItemPrice = CalcArea() * profilPrice;
    ItemPrice += gridPrice(m_data.QMexanizm, m_view, ICalcView::Grid::Mexanizm, 1);
    ItemPrice += gridPrice(m_data.QLock, m_view, ICalcView::Grid::Lock, 1);

    // Entry i of the check list is row i of QAtributs: walk both in step.
    Query &attrs = m_data.QAtributs;
    attrs.first();
    const Field price = attrs.fieldByName(QStringLiteral("APrice"));
    const Field percent = attrs.fieldByName(QStringLiteral("APercent"));
    const int count = m_view.attributeCount();
    for (int i = 0; i < count; ++i) {
        if (m_view.attributeChecked(i)) {
            const QString text = m_view.attributeText(i);
            const double aPrice = price.asCurrency().toDouble();
            if (text == kCornerTrim)
                ItemPrice += aPrice * dimensionValue(m_view.widthText()) / 1000.0;
            else if (text == kCornerGuide)
                ItemPrice += aPrice * CalcArea();
            else if (percent.asBoolean())
                ItemPrice += aPrice * ItemPrice / 100.0;
            else
                ItemPrice += aPrice;
        }
        attrs.next();
    }
    return ItemPrice;
}

void Calculator::seWidthChange()
{
    CalcArea();
    cbAllClick();
}

void Calculator::cbAllClick()
{
    Query &q = m_data.QProfil;
    // The profile grid shows the list re-run once, not closed and then opened.
    const DatasetControlsPause pause(q);
    q.close();
    try {
        if (m_view.allProfilesChecked()) {
            q.param(0).setAsFloat(0.0);
            q.param(1).setAsFloat(0.0);
        } else {
            q.param(0).setAsFloat(double(dimensionValue(m_view.widthText())));
            q.param(1).setAsFloat(CalcArea());
        }
        q.open();
    } catch (const std::exception &) {
        // The profile list falls back to every profile; only this failure goes unreported.
        q.close();
        q.param(0).setAsFloat(0.0);
        q.param(1).setAsFloat(0.0);
        q.open();
    }
}

void Calculator::KWizardInteriorPage1EnterPage()
{
    ItemPending = true;
}

void Calculator::KWizardInteriorPage2EnterPage()
{
    const double pmas = m_data.QProfil.fieldByName(QStringLiteral("PMas")).asFloat();
    const double mass = CalcArea() * pmas;
    m_view.setMassText(fixedText(mass, 10, 2) + QStringLiteral(" кг"));
    cbAllMexClick();
}

void Calculator::cbAllMexClick()
{
    Query &q = m_data.QMexanizm;
    const DatasetControlsPause pause(q);
    q.close();
    if (m_view.allMechanismsChecked())
        q.param(0).setAsInteger(0);
    else
        q.param(0).setAsFloat(CalcArea() * m_data.QProfil.fieldByName(QStringLiteral("PMas")).asFloat());
    q.open();
}

void Calculator::AddItem()
{
    Table &items = m_data.Davirid;
    items.insert();
    try {
        items.fieldByName(QStringLiteral("ZID")).setAsInteger(CurrentZID);
        items.fieldByName(QStringLiteral("RWidth")).setAsInteger(dimensionValue(m_view.widthText()));
        items.fieldByName(QStringLiteral("RHeigth")).setAsInteger(dimensionValue(m_view.heightText()));
        items.fieldByName(QStringLiteral("RProfil"))
            .setAsString(variantToText(m_data.QProfil.fieldValue(QStringLiteral("PName"))));
        items.fieldByName(QStringLiteral("RMexanizm"))
            .setAsString(variantToText(m_data.QMexanizm.fieldValue(QStringLiteral("MName"))));
        items.fieldByName(QStringLiteral("RLock"))
            .setAsString(variantToText(m_data.QLock.fieldValue(QStringLiteral("LName"))));

        QString attributes;
        const int count = m_view.attributeCount();
        for (int i = 0; i < count; ++i) {
            if (m_view.attributeChecked(i))
                attributes += m_view.attributeText(i) + QStringLiteral(", ");
        }
        if (!attributes.isEmpty())
            items.fieldByName(QStringLiteral("RAtributs")).setAsString(attributes.left(kAttributeTextSize));

        items.fieldByName(QStringLiteral("RPrice")).setAsCurrency(Currency::fromDouble(CalcPrice()));
        items.post();
    } catch (...) {
        // Drop the begun row: left in place it would be posted, and refused, by the next insert.
        try {
            items.cancel();
        } catch (...) {
        }
        throw;
    }
    ItemPending = false;
}

void Calculator::KWizardInteriorPage5EnterPage()
{
    if (ItemPending)
        AddItem();
    Query &list = m_data.QDavirid;
    // The order grid shows the list once: re-run, walked for the total.
    const DatasetControlsPause pause(list);
    list.close();
    list.paramByName(QStringLiteral("ZID")).setAsInteger(CurrentZID);
    list.open();
    refreshTotal();
}

double Calculator::CalcOrderTotal()
{
    Query &list = m_data.QDavirid;
    // The order grid follows the cursor once, to the row the walk ends on.
    const DatasetControlsPause pause(list);
    list.first();
    const Field price = list.fieldByName(QStringLiteral("RPrice"));
    double sum = 0.0;
    while (!list.eof()) {
        sum += price.asCurrency().toDouble();
        list.next();
    }
    OrderTotal = sum;
    ItemsTotal = sum;
    return sum;
}

void Calculator::ChangeItemPrice()
{
    Query &list = m_data.QDavirid;
    const Field price = list.fieldByName(QStringLiteral("RPrice"));
    const QString offered = price.isNull() ? QString() : generalText(price.asCurrency().toDouble(), 15);
    const QString typed = m_view.inputBox(QStringLiteral("Изменение цены"), QStringLiteral("Введите цену"), offered);
    const double value = decimalInput(typed);

    Query &change = m_data.QChenge;
    change.paramByName(QStringLiteral("Price")).setAsCurrency(Currency::fromDouble(value));
    change.paramByName(QStringLiteral("ID")).setAsInteger(variantToInteger(list.fieldValue(QStringLiteral("ID"))));
    change.execSQL();

    const DatasetControlsPause pause(list);
    list.close();
    list.open();
    refreshTotal();
}

void Calculator::SpeedButton3Click()
{
    Query &list = m_data.QDavirid;
    const qint32 id = list.fieldByName(QStringLiteral("ID")).asInteger();
    m_data.QDelRol.paramByName(QStringLiteral("ID")).setAsInteger(id);
    m_data.QDelRol.execSQL();
    const DatasetControlsPause pause(list);
    list.close();
    list.open();
    refreshTotal();
}

void Calculator::FormCloseQuery()
{
    m_data.QDelZak.paramByName(QStringLiteral("ZID")).setAsInteger(CurrentZID);
    try {
        m_data.QDelZak.execSQL();
    } catch (const AppError &) {
        // Tables that cannot be written cannot lose anything either: the items stay stored as
        // they were, and the window closes. Any other failure keeps the window open.
        if (m_data.Db.writeProblem().isEmpty())
            throw;
    }
    m_data.CloseData();
}

void Calculator::refreshTotal()
{
    m_view.setTotalText(moneyText2(CalcOrderTotal()));
}
