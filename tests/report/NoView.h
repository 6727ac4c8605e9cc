#pragma once

#include "pricing/ICalcView.h"

// The calculator's window, as far as the print command needs it: nothing.
class NoView : public ICalcView
{
public:
    void setAreaText(const QString &) override {}
    void setMassText(const QString &) override {}
    void setTotalText(const QString &) override {}
    QString inputBox(const QString &, const QString &, const QString &text) override
    {
        return text;
    }
};
