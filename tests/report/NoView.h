#pragma once

#include "pricing/ICalcView.h"

// The calculator's window, as far as the print command needs it: nothing.
class NoView : public ICalcView
{
public:
    QString widthText() const override { return {}; }
    QString heightText() const override { return {}; }
    bool allProfilesChecked() const override { return false; }
    bool allMechanismsChecked() const override { return false; }
    void setAreaText(const QString &) override {}
    void setMassText(const QString &) override {}
    void setTotalText(const QString &) override {}
    int attributeCount() const override { return 0; }
    QString attributeText(int) const override { return {}; }
    bool attributeChecked(int) const override { return false; }
    QString thresholdText() const override { return {}; }
    QString gridColumnField(Grid, int) const override { return {}; }
    QString inputBox(const QString &, const QString &, const QString &text) override { return text; }
};
