#pragma once

#include "RowSource.h"

class BandReport;

// The drawings that follow the customer's order form: its item blocks leave no room for a
// drawing beside them, so the items are drawn on the pages after the form, two side by side,
// each to scale with its width and height dimensioned, under its number, sizes and profile.
// Built on the same band engine; the items are the form's own rows.
namespace OrderDrawings {

// Builds the pages' bands: a title with the order's number (qlDrawNumber), one band per item.
void build(BandReport &report);

// The form's rows two by two, the items' drawings side by side: for the left item (1) and the
// right one (2) the fields «title1»/«title2» (its number and sizes), «profile1»/«profile2» and
// «drawing1»/«drawing2»; empty for a right item the order does not have.
class Rows : public IRowSource
{
public:
    explicit Rows(IRowSource &items)
        : m_items(items)
    {}
    void first() override;
    bool eof() const override { return m_at >= m_pairs.size(); }
    void next() override { ++m_at; }
    QString displayText(const QString &field) override;

private:
    struct Item
    {
        int number = 0, width = 0, height = 0;
        QString profile;
    };
    IRowSource &m_items;
    QList<std::pair<Item, Item>> m_pairs; // a right item of number 0: none
    qsizetype m_at = 0;
};

} // namespace OrderDrawings
