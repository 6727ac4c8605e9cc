#pragma once

#include <QList>
#include <QString>

// What the calculator window's controls hold when a handler runs. The window gathers it once
// per handler; the order session reads nothing else of the window.
struct CalcValues
{
    struct Attribute
    {
        QString name;
        bool ticked = false;
    };

    QString widthText, heightText; // the dimension fields seWidth / seHeight
    bool allProfiles = false;      // show-all box cbAll
    bool allMechanisms = false;    // show-all box cbAllMex
    QList<Attribute> attributes;   // the attribute check list clbAtributs, entry by entry
    QString thresholdText;         // the wholesale threshold as typed in the settings
    // The colour chosen on the profile page and its surcharge in per cent of the price (none:
    // no colour, the price as the rules give it).
    QString colorName;
    double colorSurcharge = 0.0;
};

// What the order session writes into the calculator window. The main window implements it;
// tests use fakes.
class ICalcView
{
public:
    virtual ~ICalcView() = default;

    // Labels lbSqr, lbMass, lbAllSum.
    virtual void setAreaText(const QString &text) = 0;
    virtual void setMassText(const QString &text) = 0;
    virtual void setTotalText(const QString &text) = 0;
    // Input box: OK yields the edited text, Cancel the offered one.
    virtual QString inputBox(const QString &caption, const QString &prompt, const QString &text) = 0;
};
