#include "Calculator.h"

#include "base/AppError.h"
#include "store/Connection.h"
#include "text/Currency.h"
#include "text/NumText.h"
#include "store/StoredNames.h"
#include "data/TData.h"
#include "pricing/PriceRules.h"

#include <exception>
#include <optional>

namespace F = StoredNames::Fields;
namespace P = StoredNames::Params;

Calculator::Calculator(TData &data, ICalcView &view) : m_data(data), m_view(view) {}

double Calculator::CalcArea(const CalcValues &values)
{
    // A field emptied while editing: the label keeps its text and the area counts as 0.
    const std::optional<double> area = PriceRules::itemArea(values.widthText, values.heightText);
    if (!area)
        return 0.0;
    m_view.setAreaText(PriceRules::areaText(*area));
    return *area;
}

double Calculator::CalcPrice(const CalcValues &values)
{
    ItemPrice = 0.0;
    PriceRules::ItemValues item;
    item.widthText = values.widthText;
    item.heightText = values.heightText;
    item.thresholdText = values.thresholdText;
    // The prices of the current rows, by field; no row or no value reads as 0.
    const auto price = [](Dataset &ds, const QString &field) {
        return ds.fieldByName(field).asCurrency().toDouble();
    };
    item.retailPrice = price(m_data.QProfil, F::profileRetailPrice);
    item.wholesalePrice = price(m_data.QProfil, F::profileWholesalePrice);
    item.mechanismPrice = price(m_data.QMexanizm, F::mechanismPrice);
    item.lockPrice = price(m_data.QLock, F::lockPrice);

    // Entry i of the check list is row i of QAtributs: walk both in step.
    Query &attrs = m_data.QAtributs;
    attrs.first();
    const Field aPrice = attrs.fieldByName(F::attributePrice);
    const Field aPercent = attrs.fieldByName(F::attributeIsPercent);
    for (const CalcValues::Attribute &a : values.attributes) {
        if (a.ticked)
            item.ticked.append({a.name, aPrice.asCurrency().toDouble(), aPercent.asBoolean()});
        attrs.next();
    }

    const PriceRules::ItemQuote quote = PriceRules::quoteItem(item);
    if (quote.areaShown)
        m_view.setAreaText(quote.areaText);
    ItemPrice = quote.price;
    return ItemPrice;
}

void Calculator::seWidthChange(const CalcValues &values)
{
    CalcArea(values);
    cbAllClick(values);
}

void Calculator::openData()
{
    if (m_data.Db.isConnected() && m_data.Davirid.isActive())
        return;
    // Taken also when opening fails after connecting (tables that cannot be written).
    struct TakeMark
    {
        Calculator &c;
        ~TakeMark()
        {
            if (c.m_data.Db.isConnected())
                c.CurrentZID = c.m_data.Db.connection().sessionOrderMark();
        }
    } take{*this};
    m_data.OpenData();
}

void Calculator::cbAllClick(const CalcValues &values)
{
    openData();
    Query &q = m_data.QProfil;
    // The profile grid shows the list re-run once, not closed and then opened.
    const DatasetControlsPause pause(q);
    q.close();
    try {
        if (values.allProfiles) {
            q.param(0).setAsFloat(0.0);
            q.param(1).setAsFloat(0.0);
        } else {
            q.param(0).setAsFloat(double(PriceRules::dimensionValue(values.widthText)));
            q.param(1).setAsFloat(CalcArea(values));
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

void Calculator::KWizardInteriorPage2EnterPage(const CalcValues &values)
{
    openData();
    const double pmas = m_data.QProfil.fieldByName(F::profileMassPerSquareMetre).asFloat();
    const double mass = CalcArea(values) * pmas;
    m_view.setMassText(PriceRules::massText(mass));
    cbAllMexClick(values);
}

void Calculator::cbAllMexClick(const CalcValues &values)
{
    openData();
    Query &q = m_data.QMexanizm;
    const DatasetControlsPause pause(q);
    q.close();
    if (values.allMechanisms)
        q.param(0).setAsInteger(0);
    else
        q.param(0).setAsFloat(CalcArea(values) * m_data.QProfil.fieldByName(F::profileMassPerSquareMetre).asFloat());
    q.open();
}

void Calculator::AddItem(const CalcValues &values)
{
    openData();
    // A price no money field holds (a huge item at a high price per square metre) cannot be
    // stored: the item is refused before it is begun, and what was chosen stays.
    const double price = CalcPrice(values);
    if (!Currency::fits(price))
        throw AppError(QStringLiteral("Цена изделия вне допустимых пределов (%1), и изделие не сохранить. "
                                      "Проверьте ширину и высоту изделия и цены в справочниках")
                           .arg(Currency::rangeText()));
    Table &items = m_data.Davirid;
    items.insert();
    try {
        items.fieldByName(F::itemOrderId).setAsInteger(CurrentZID);
        items.fieldByName(F::itemWidth).setAsInteger(PriceRules::dimensionValue(values.widthText));
        items.fieldByName(F::itemHeight).setAsInteger(PriceRules::dimensionValue(values.heightText));
        items.fieldByName(F::itemProfile).setAsString(variantToText(m_data.QProfil.fieldValue(F::profileName)));
        items.fieldByName(F::itemMechanism).setAsString(variantToText(m_data.QMexanizm.fieldValue(F::mechanismName)));
        items.fieldByName(F::itemLock).setAsString(variantToText(m_data.QLock.fieldValue(F::lockName)));

        QStringList ticked;
        for (const CalcValues::Attribute &a : values.attributes) {
            if (a.ticked)
                ticked.append(a.name);
        }
        const QString attributes = PriceRules::attributesText(ticked);
        if (!attributes.isEmpty())
            items.fieldByName(F::itemAttributes).setAsString(attributes);

        items.fieldByName(F::itemPrice).setAsCurrency(Currency::fromDouble(price));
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

void Calculator::KWizardInteriorPage5EnterPage(const CalcValues &values)
{
    if (ItemPending)
        AddItem(values);
    reloadItems();
}

void Calculator::reloadItems()
{
    openData();
    Query &list = m_data.QDavirid;
    // The order grid shows the list once: re-run, walked for the total.
    const DatasetControlsPause pause(list);
    list.close();
    list.paramByName(P::orderId).setAsInteger(CurrentZID);
    list.open();
    refreshTotal();
}

double Calculator::CalcOrderTotal()
{
    Query &list = m_data.QDavirid;
    // The order grid follows the cursor once, to the row the walk ends on.
    const DatasetControlsPause pause(list);
    list.first();
    const Field price = list.fieldByName(F::itemPrice);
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
    openData();
    Query &list = m_data.QDavirid;
    const Field price = list.fieldByName(F::itemPrice);
    const QString offered = price.isNull() ? QString() : generalText(price.asCurrency().toDouble(), 15);
    const QString typed = m_view.inputBox(QStringLiteral("Изменение цены"), QStringLiteral("Введите цену"), offered);
    const double value = decimalInput(typed);
    if (!Currency::fits(value))
        throw AppError(QStringLiteral("Цена «%1» вне допустимых пределов. Введите цену %2").arg(typed, Currency::rangeText()));

    Query &change = m_data.QChenge;
    change.paramByName(P::price).setAsCurrency(Currency::fromDouble(value));
    change.paramByName(P::id).setAsInteger(variantToInteger(list.fieldValue(F::id)));
    change.execSQL();

    const DatasetControlsPause pause(list);
    list.close();
    list.open();
    refreshTotal();
}

void Calculator::SpeedButton3Click()
{
    openData();
    Query &list = m_data.QDavirid;
    const qint32 id = list.fieldByName(F::id).asInteger();
    m_data.QDelRol.paramByName(P::id).setAsInteger(id);
    m_data.QDelRol.execSQL();
    const DatasetControlsPause pause(list);
    list.close();
    list.open();
    refreshTotal();
}

void Calculator::FormCloseQuery()
{
    // Data that was never opened (its folder is another program's, say) holds no item of
    // this program: nothing is deleted, nor opened to be deleted.
    if (!m_data.Db.isConnected())
        return;
    m_data.QDelZak.paramByName(P::orderId).setAsInteger(CurrentZID);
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
