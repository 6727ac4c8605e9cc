#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTableView;

// What a grid column needs to show its texts whole.
struct FitColumn
{
    int width = 0;       // the column's own width in pixels (0: as wide as its title and texts)
    bool amount = false; // a number or an amount: sized to its widest text, never shared
    QString widest;      // a text the column must also fit (e.g. the largest amount it may show)
};

// Keeps a grid's columns fitting what they show. An amount column is as wide as the widest of
// its title, the texts of the rows read and its `widest` text (and never narrower than its own
// width). The text columns share what the amounts leave of the grid's width in proportion to
// their own widths (or to their titles' and texts' widths where they have none): wider when
// there is room to spare, narrower down to their titles when there is not; only below that does
// the grid scroll. The columns are fitted again when the rows, their texts or the grid's size
// change, until the user sizes a column by hand.
class ColumnFitter : public QObject
{
public:
    ColumnFitter(QTableView *view, QList<FitColumn> columns);

    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();
    int textWidth(int column) const;
    void watchModel();

    QTableView *m_view;
    QList<FitColumn> m_columns;
    bool m_fitting = false;
    bool m_sizedByUser = false;
    bool m_scheduled = false;
    // The widths of the texts measured in the grid's font (measured), kept from one fitting to
    // the next: a list re-run or grown by a row shows mostly the texts it showed before.
    mutable QHash<QString, int> m_textWidths;
    mutable QString m_measuredFont;
};
