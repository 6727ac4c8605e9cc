#pragma once

#include "PageSet.h"
#include "ReportBand.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

#include <memory>

class IRowSource;

// A one-column banded report. Page layout:
// - page 1 starts with the title band, later pages with the page header;
// - the detail band is printed once per row; a band that does not fit above the page footer
//   starts a new page;
// - the summary follows the last row, pushed down to end directly above the page footer;
// - the page footer closes every page.
class BandReport
{
public:
    BandReport();

    QString title; // the report title; printers use it as the job's document name
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm

    ReportBand *setBand(BandKind kind, const QString &name, double heightMm, BandFrame frame = {});
    ReportBand *band(BandKind kind) const;
    ReportElement *findElement(const QString &name) const;
    ReportElement &element(const QString &name) const; // asserts that the element exists

    QSizeF paperSize() const; // mm, as oriented
    double bandWidth() const; // mm

    // Lays out the pages from the elements' current texts and the rows of `rows` (walked
    // from the first row to the end; null: no rows).
    std::shared_ptr<PageSet> generate(IRowSource *rows,
                                      const QDate &date = QDate::currentDate()) const;

private:
    std::unique_ptr<ReportBand> m_bands[5];
};
