#pragma once

#include "common/BdFixture.h"
#include "data/AppError.h"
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
    QList<bool> ticked;
    QString threshold = QStringLiteral("2,5");
    bool failWidth = false;                 // reading seWidth fails
    std::optional<QString> reply;           // OK with this text; none: Cancel
    QString offered;                        // what the input box was given
    QString caption, prompt;

    bool tick(const QString &name)
    {
        const int i = int(attributes.indexOf(name));
        if (i < 0)
            return false;
        ticked[i] = true;
        return true;
    }

    QString widthText() const override
    {
        if (failWidth)
            throw AppError(QStringLiteral("width unreadable"));
        return width;
    }
    QString heightText() const override { return height; }
    bool allProfilesChecked() const override { return allProfiles; }
    bool allMechanismsChecked() const override { return allMechanisms; }
    void setAreaText(const QString &text) override { areaText = text; }
    void setMassText(const QString &text) override { massText = text; }
    void setTotalText(const QString &text) override { totalText = text; }
    int attributeCount() const override { return int(attributes.size()); }
    QString attributeText(int index) const override { return attributes.at(index); }
    bool attributeChecked(int index) const override { return ticked.at(index); }
    QString thresholdText() const override { return threshold; }
    QString gridColumnField(Grid grid, int position) const override
    {
        static const QStringList profil{"PName", "PPrice", "PPrice2", "PMaxWidth", "PMaxSq"};
        static const QStringList mex{"MName", "MPrice", "MMass"};
        static const QStringList lock{"LName", "LPrice"};
        const QStringList &cols = grid == Grid::Profil ? profil : grid == Grid::Mexanizm ? mex : lock;
        return cols.at(position);
    }
    QString inputBox(const QString &c, const QString &p, const QString &text) override
    {
        caption = c;
        prompt = p;
        offered = text;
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
    Calculator calc{data, view};

    void open()
    {
        data.setAttributeLists(&view);
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
    }
};
