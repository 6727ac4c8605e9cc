#pragma once

#include "data/TData.h"

#include <QStringList>

// The calculator window's two attribute lists, as the data module's attribute hook fills them.
class FakeAttributeLists : public IAttributeLists
{
public:
    QStringList names, prices;
    void clearAttributeLists() override
    {
        names.clear();
        prices.clear();
    }
    void appendAttributeName(const QString &name) override { names.append(name); }
    void appendAttributePrice(const QString &priceText) override { prices.append(priceText); }
};
