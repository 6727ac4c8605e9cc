#include "Calculator.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "pricing/PriceRules.h"
#include "store/Connection.h"
#include "store/StoredNames.h"
#include "text/Currency.h"
#include "text/NumText.h"

#include <exception>
#include <optional>

namespace F = StoredNames::Fields;
namespace P = StoredNames::Params;

Calculator::Calculator(TData &data, ICalcView &view)
    : m_data(data)
    , m_view(view)
    , m_order(data)
{
    m_order.setTotalShown([this](double total) { m_view.setTotalText(moneyText2(total)); });
}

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
    m_itemPrice = 0.0;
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
    // The colour's surcharge: price x (1 + surcharge); a colour without one leaves the price as
    // the rules give it, to the last digit.
    m_itemPrice = values.colorSurcharge != 0.0 ? quote.price * (1.0 + values.colorSurcharge / 100.0)
                                               : quote.price;
    return m_itemPrice;
}

void Calculator::dimensionsChanged(const CalcValues &values)
{
    CalcArea(values);
    filterProfiles(values);
}

void Calculator::filterProfiles(const CalcValues &values)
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

void Calculator::beginItem()
{
    m_itemPending = true;
}

void Calculator::showMassAndMechanisms(const CalcValues &values)
{
    openData();
    const double pmas = m_data.QProfil.fieldByName(F::profileMassPerSquareMetre).asFloat();
    const double mass = CalcArea(values) * pmas;
    m_view.setMassText(PriceRules::massText(mass));
    filterMechanisms(values);
}

void Calculator::filterMechanisms(const CalcValues &values)
{
    openData();
    Query &q = m_data.QMexanizm;
    const DatasetControlsPause pause(q);
    q.close();
    if (values.allMechanisms)
        q.param(0).setAsInteger(0);
    else
        q.param(0).setAsFloat(CalcArea(values)
                              * m_data.QProfil.fieldByName(F::profileMassPerSquareMetre).asFloat());
    q.open();
}

void Calculator::AddItem(const CalcValues &values)
{
    openData();
    // A price no money field holds (a huge item at a high price per square metre) cannot be
    // stored: the item is refused before it is begun, and what was chosen stays.
    const double price = CalcPrice(values);
    if (!Currency::fits(price))
        throw AppError(
            QStringLiteral("Цена изделия вне допустимых пределов (%1), и изделие не сохранить. "
                           "Проверьте ширину и высоту изделия и цены в справочниках")
                .arg(Currency::rangeText()));
    OrderSession::NewItem item;
    item.width = PriceRules::dimensionValue(values.widthText);
    item.height = PriceRules::dimensionValue(values.heightText);
    item.profile = variantToText(m_data.QProfil.fieldValue(F::profileName));
    item.mechanism = variantToText(m_data.QMexanizm.fieldValue(F::mechanismName));
    item.lock = variantToText(m_data.QLock.fieldValue(F::lockName));
    QStringList ticked;
    for (const CalcValues::Attribute &a : values.attributes) {
        if (a.ticked)
            ticked.append(a.name);
    }
    item.attributes = PriceRules::attributesText(ticked);
    item.price = price;
    item.color = values.colorName;
    m_order.addItem(item);
    m_itemPending = false;
}

void Calculator::addPendingItem(const CalcValues &values)
{
    if (m_itemPending)
        AddItem(values);
    reloadItems();
}

void Calculator::reloadItems()
{
    m_order.reloadItems();
}

void Calculator::ChangeItemPrice()
{
    openData();
    Query &list = m_data.QDavirid;
    const Field price = list.fieldByName(F::itemPrice);
    const QString offered = price.isNull() ? QString()
                                           : generalText(price.asCurrency().toDouble(), 15);
    const QString typed = m_view.inputBox(QStringLiteral("Изменение цены"),
                                          QStringLiteral("Введите цену"),
                                          offered);
    const double value = decimalInput(typed);
    if (!Currency::fits(value))
        throw AppError(QStringLiteral("Цена «%1» вне допустимых пределов. Введите цену %2")
                           .arg(typed, Currency::rangeText()));

    m_order.setCurrentItemPrice(value);
}

void Calculator::deleteCurrentItem()
{
    m_order.deleteCurrentItem();
}

void Calculator::closeOrder()
{
    m_order.discard();
}
