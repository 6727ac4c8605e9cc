#pragma once

#include <QString>

// The controls of the calculator window that the pricing and order-item logic reads and
// writes, at the moment each operation runs. The main window implements it; tests use fakes.
class ICalcView
{
public:
    enum class Grid { Profil, Mexanizm, Lock };

    virtual ~ICalcView() = default;

    // Dimension fields seWidth / seHeight: their current texts.
    virtual QString widthText() const = 0;
    virtual QString heightText() const = 0;
    // Show-all boxes cbAll / cbAllMex.
    virtual bool allProfilesChecked() const = 0;
    virtual bool allMechanismsChecked() const = 0;
    // Labels lbSqr, lbMass, lbAllSum.
    virtual void setAreaText(const QString &text) = 0;
    virtual void setMassText(const QString &text) = 0;
    virtual void setTotalText(const QString &text) = 0;
    // Attribute check list clbAtributs.
    virtual int attributeCount() const = 0;
    virtual QString attributeText(int index) const = 0;
    virtual bool attributeChecked(int index) const = 0;
    // Wholesale threshold: the current text of the settings field edOpt.
    virtual QString thresholdText() const = 0;
    // Field shown in the given visual column (0-based) of a catalog grid; the designed
    // order is PName, PPrice, PPrice2, PMaxWidth, PMaxSq / MName, MPrice, MMass / LName, LPrice.
    virtual QString gridColumnField(Grid grid, int position) const = 0;
    // Input box: OK yields the edited text, Cancel the offered one.
    virtual QString inputBox(const QString &caption, const QString &prompt, const QString &text) = 0;
};
