/*
 * Replaces the calculator window in tests. The data module fills the attribute list when it opens,
 * a test sets the fields and ticks, values() gathers them for a calculator call, and results come
 * back through the text setters. CalcSession joins this view to a BD folder, whose catalog a test
 * fills before open().
 */
#pragma once

#include "base/AppError.h"
#include "common/BdFixture.h"
#include "data/TData.h"
#include "pricing/Calculator.h"
#include "pricing/ICalcView.h"

#include <QList>
#include <QStringList>

#include <optional>

// The controls of the calculator window as plain values.
class FakeCalcView : public ICalcView, public IAttributeLists
{
public:
    QString width = QStringLiteral("1500");
    QString height = QStringLiteral("1200");
    bool allProfiles = false;
    bool allMechanisms = false;
    QString areaText = QStringLiteral("---");
    QString massText = QStringLiteral("--");
    QString totalText = QStringLiteral("--");
    QStringList attributes;
    // Runs parallel to attributes, one flag per name; change both together, since values() indexes
    // them alike.
    QList<bool> ticked;
    QString threshold = QStringLiteral("2,5");
    bool failAreaText = false;    // showing the area fails
    std::optional<QString> reply; // OK with this text; none: Cancel
    QString offered;              // what the input box was given
    QString caption, prompt;

    // Ticks the first entry of that name; false if it is not listed, as before the list is filled.
    bool tick(const QString &name)
    {
        const int i = int(attributes.indexOf(name));
        if (i < 0)
            return false;
        ticked[i] = true;
        return true;
    }

    // What the window gathers for a handler.
    CalcValues values() const
    {
        CalcValues v;
        v.widthText = width;
        v.heightText = height;
        v.allProfiles = allProfiles;
        v.allMechanisms = allMechanisms;
        for (int i = 0; i < attributes.size(); ++i)
            v.attributes.append({attributes.at(i), ticked.at(i)});
        v.thresholdText = threshold;
        return v;
    }

    // Throws before assigning, so the earlier text stays.
    void setAreaText(const QString &text) override
    {
        if (failAreaText)
            throw AppError(QStringLiteral("area label unwritable"));
        areaText = text;
    }
    void setMassText(const QString &text) override { massText = text; }
    void setTotalText(const QString &text) override { totalText = text; }
    QString inputBox(const QString &c, const QString &p, const QString &text) override
    {
        caption = c;
        prompt = p;
        offered = text;
        // Cancel gives back the offered text, so the caller cannot tell it from an unchanged OK.
        return reply ? *reply : text;
    }

    void clearAttributeLists() override
    {
        attributes.clear();
        ticked.clear();
    }
    void appendAttributeName(const QString &name) override
    {
        attributes.append(name);
        ticked.append(false);
    }
    void appendAttributePrice(const QString &) override {}
};

// One run of the calculator: a BD folder, the data module over it, the fake window.
struct CalcSession
{
    BdFixture fx;
    TData data;
    FakeCalcView view;
    // Built from data and view, so it must stay declared after them.
    Calculator calc{data, view};

    // The list is set before OpenData, which fills it.
    void open()
    {
        data.setAttributeLists(&view);
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
    }
};
