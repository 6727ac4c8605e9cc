#pragma once

#include "orders/SalesFigures.h"
#include "report/PageSet.h"
#include "sheet/SheetTable.h"

#include <QDialog>
#include <QLocale>

#include <functional>

class Database;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRPreview;
class QTabWidget;
class QTableWidget;

// «Отчёты»: the sales figures of a period (today, this week, this month or a chosen range)
// in tables (totals, by day or month, by profile, mechanism and accessory, the debtors), the
// sales as bars and the profiles' share as a pie, the printed report in the preview; printed,
// saved as PDF, a table exported to CSV or every table to one XLSX file. Keys: Alt+letter or
// Tab reach every control, Ctrl+Tab and Ctrl+Shift+Tab change the tab, Ctrl+P prints, Esc closes.
class TfmReports : public QDialog
{
    Q_OBJECT
public:
    explicit TfmReports(Database &db, QWidget *parent = nullptr);
    ~TfmReports() override;

    // The day "today" is (the current date unless set; tests).
    void setToday(const QDate &day);
    void setFirmName(const QString &name) { m_firm = name; }

    // Reads the figures of the chosen period again and shows them.
    void refresh();
    const SalesReport &report() const { return m_report; }
    const QList<SheetTable> &tables() const { return m_tables; }

    // What the buttons do once the file is chosen; throw AppError.
    void writePdf(const QString &file);
    void writeCsv(int table, const QString &file) const;
    void writeXlsx(const QString &file) const;

    enum Period { Today, ThisWeek, ThisMonth, Range };

private:
    void periodChanged();
    ReportPeriod chosenPeriod() const;
    void showTables();
    void showCharts();
    void showPreview();
    QImage chartImage() const;
    int currentTable() const; // -1 on the preview
    void printClick();
    void pdfClick();
    void csvClick();
    void xlsxClick();
    QString askFile(const QString &name,
                    const QString &caption,
                    const QString &filter,
                    const QString &suffix,
                    const QString &suggested);
    void guarded(const std::function<void()> &action);

    Database &m_db;
    QDate m_today;
    QString m_firm;
    SalesReport m_report;
    QList<SheetTable> m_tables;
    PageSetPtr m_pages;

    QComboBox *cbPeriod = nullptr;
    QDateEdit *deFrom = nullptr, *deTo = nullptr;
    QPushButton *btnShow = nullptr;
    QLabel *lbSummary = nullptr, *lbNotes = nullptr;
    QTabWidget *pcReports = nullptr;
    QList<QTableWidget *> m_grids;
    QChartView *chSales = nullptr, *chProfiles = nullptr;
    QRPreview *pvReport = nullptr;
    QPushButton *btnPrint = nullptr, *btnPdf = nullptr, *btnCsv = nullptr, *btnXlsx = nullptr,
                *btnClose = nullptr;
};

// The charts of a report: its sales per day (or month) as bars over Russian axis labels, the
// value axis in the locale's money format; the share of each profile in the sales as a pie.
QChart *salesChart(const SalesReport &report, const QLocale &locale = QLocale());
QChart *profilesChart(const SalesReport &report, const QLocale &locale = QLocale());
