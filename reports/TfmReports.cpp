/*
 * The reports window: it computes the sales of a chosen period and shows them as tables, charts
 * and a preview, which can be printed or written to PDF, CSV and XLSX. refresh() is the centre: it
 * fills m_report, derives m_tables from it and then redraws the views, ending with m_pages. The
 * output commands work from these stored results, not from the period fields, so they give what
 * was last shown. A null m_pages means that no report has been made yet. The button and shortcut
 * handlers run inside guarded(), which turns an AppError into a message box.
 */
#include "TfmReports.h"

#include "ReportSheets.h"
#include "SalesReportForm.h"

#include "base/AppError.h"
#include "report/view/QRPreview.h"
#include "report/view/QRPreviewBar.h"
#include "report/view/ReportPrinter.h"
#include "sheet/Csv.h"
#include "sheet/xlsx/XlsxFile.h"
#include "text/NumText.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks up to `top`.
double niceStep(double top)
{
    if (top <= 0)
        return 1;
    // For a top of 12000 raw is 2400 and power 1000; 1000 and 2000 are too small, so the step is
    // 5000. The step is never below a fifth of the top, which keeps the axis to about five steps
    // at most.
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power)
            return m * power;
    // Reached only if rounding in the logarithm leaves raw just above ten times the power.
    return 10 * power;
}

// The bars' labels, each its own (the axis takes a label once): the day of the month, with the
// month where a day number comes again (the axis's title gives the period); or the month.
QStringList stepLabels(const SalesReport &r)
{
    QStringList out;
    for (const SalesStep &s : r.steps) {
        // Up to six months are written by name, as «март 2026»; more of them get the short form
        // 03.2026 to fit under the bars.
        if (r.step == SalesReport::Step::Month) {
            out.append(r.steps.size() > 6 ? s.first.toString(QStringLiteral("MM.yyyy"))
                                          : ReportSheets::monthText(s.first));
            continue;
        }
        // From 30 January to 2 March the labels run 30, 31, 1, 2 and so on; 1 March finds its 1
        // taken and becomes 1.03.
        const QString day = QString::number(s.first.day());
        out.append(out.contains(day) ? s.first.toString(QStringLiteral("d.MM")) : day);
    }
    return out;
}

} // namespace

// Returns a chart without a parent: the caller has to hand it to a view or a scene, or delete it.
// It is built afresh on each call, which lets the window and the printed page have one each.
QChart *salesChart(const SalesReport &r, const QLocale &locale)
{
    auto *chart = new QChart;
    chart->setTitle(r.step == SalesReport::Step::Day ? QStringLiteral("Продажи по дням")
                                                     : QStringLiteral("Продажи по месяцам"));
    chart->legend()->hide();
    auto *set = new QBarSet(QStringLiteral("Сумма заказов"));
    const QStringList labels = stepLabels(r);
    double top = 0;
    // One value per step, in the order of the labels, because bars and categories are matched by
    // position alone. The highest total sets the value axis.
    for (const SalesStep &s : r.steps) {
        set->append(s.total());
        top = std::max(top, s.total());
    }
    auto *series = new QBarSeries;
    series->setObjectName(QStringLiteral("srSales"));
    series->append(set);
    chart->addSeries(series);

    auto *x = new QBarCategoryAxis;
    x->setTitleText(
        (r.step == SalesReport::Step::Day ? QStringLiteral("День, ") : QStringLiteral("Месяц, "))
        + r.period.text());
    x->append(labels);
    if (r.step == SalesReport::Step::Month && labels.size() > 6)
        x->setLabelsAngle(-90);
    if (labels.size() > 16) {
        // A font has either a point size or a pixel size, and the other one reads as -1, so the
        // one in use is shrunk to 70 percent, down to a limit that stays legible.
        QFont small = x->labelsFont();
        if (small.pointSizeF() > 0)
            small.setPointSizeF(std::max(5.0, small.pointSizeF() * 0.7));
        else if (small.pixelSize() > 0)
            small.setPixelSize(std::max(7, small.pixelSize() * 7 / 10));
        x->setLabelsFont(small);
    }
    // An axis has to be added to the chart before a series can be attached to it, and the series
    // has to be in the chart already.
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);

    // The value axis labelled in the locale's money format at round values.
    auto *y = new QCategoryAxis;
    y->setTitleText(QStringLiteral("Сумма заказов, ") + CurrencyString().trimmed());
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A top of 12000 gives the step 5000 and 3 ticks, so the axis is labelled 0, 5000, 10000 and
    // 15000 and the highest bar stays inside it.
    const double step = niceStep(top);
    const int ticks = int(std::ceil(top / step));
    QLocale grouped = locale;
    // At least one step is drawn even when nothing was sold, as the axis would otherwise have an
    // empty range. The values have to be appended in rising order. Steps below 1 need the
    // decimals, or neighbouring labels would read the same.
    for (int i = 0; i <= std::max(ticks, 1); ++i)
        y->append(grouped.toString(i * step, 'f', step < 1 ? 2 : 0), i * step);
    y->setRange(0, std::max(ticks, 1) * step);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    return chart;
}

QChart *profilesChart(const SalesReport &r, const QLocale &locale)
{
    auto *chart = new QChart;
    chart->setTitle(QStringLiteral("Доля профилей в продажах"));
    auto *series = new QPieSeries;
    series->setObjectName(QStringLiteral("srProfiles"));
    double all = 0;
    for (const SalesLine &l : r.profiles)
        all += l.sum;
    for (const SalesLine &l : r.profiles) {
        // A profile that brought in nothing gets no slice, so its label does not crowd the pie.
        if (l.sum <= 0)
            continue;
        QPieSlice *slice = series->append(ReportSheets::partName(l.name), l.sum);
        // Both texts go in with one arg() call, so a percent sign and digit inside a profile's
        // name are not taken for a placeholder. A profile with 2500 of 10000 reads 25.0 in the
        // locale's format.
        slice->setLabel(
            QStringLiteral("%1: %2 %")
                .arg(ReportSheets::partName(l.name), locale.toString(100.0 * l.sum / all, 'f', 1)));
        slice->setLabelVisible(true);
    }
    // An empty pie would look like a drawing failure, so the title says that there were no sales.
    if (series->count() == 0)
        chart->setTitle(QStringLiteral("Доля профилей в продажах: продаж за период нет"));
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

TfmReports::TfmReports(Database &db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_today(QDate::currentDate())
{
    setObjectName(QStringLiteral("fmReports"));
    setWindowTitle(QStringLiteral("Отчёты"));
    setAccessibleName(QStringLiteral("Отчёты"));
    resize(1120, 720);
    auto *layout = new QVBoxLayout(this);

    // The period.
    auto *top = new QHBoxLayout;
    auto *lbPeriod = new QLabel(QStringLiteral("П&ериод:"), this);
    cbPeriod = new QComboBox(this);
    cbPeriod->setObjectName(QStringLiteral("cbPeriod"));
    cbPeriod->setAccessibleName(QStringLiteral("Период отчёта"));
    // The entries have to stand in the order of the enumerators Today, ThisWeek, ThisMonth and
    // Range, which are compared with the current index.
    cbPeriod->addItems({QStringLiteral("Сегодня"),
                        QStringLiteral("Эта неделя"),
                        QStringLiteral("Этот месяц"),
                        QStringLiteral("Выбранные дни")});
    cbPeriod->setCurrentIndex(ThisMonth);
    lbPeriod->setBuddy(cbPeriod);
    auto *lbFrom = new QLabel(QStringLiteral("&с"), this);
    deFrom = new QDateEdit(this);
    deFrom->setObjectName(QStringLiteral("deFrom"));
    deFrom->setAccessibleName(QStringLiteral("Первый день периода"));
    lbFrom->setBuddy(deFrom);
    auto *lbTo = new QLabel(QStringLiteral("п&о"), this);
    deTo = new QDateEdit(this);
    deTo->setObjectName(QStringLiteral("deTo"));
    deTo->setAccessibleName(QStringLiteral("Последний день периода"));
    lbTo->setBuddy(deTo);
    for (QDateEdit *d : {deFrom, deTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    btnShow = new QPushButton(QStringLiteral("По&казать"), this);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    btnShow->setAccessibleName(QStringLiteral("Показать отчёт за период"));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter in a date field would
    // then press one of them. The same is done for the buttons at the bottom.
    btnShow->setAutoDefault(false);
    top->addWidget(lbPeriod);
    top->addWidget(cbPeriod);
    top->addWidget(lbFrom);
    top->addWidget(deFrom);
    top->addWidget(lbTo);
    top->addWidget(deTo);
    top->addWidget(btnShow);
    top->addStretch();
    layout->addLayout(top);

    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setAccessibleName(QStringLiteral("Итоги периода"));
    lbSummary->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    lbSummary->setWordWrap(true);
    layout->addWidget(lbSummary);

    // The tables, each on a tab of its own; the charts beside theirs; the printed report.
    pcReports = new QTabWidget(this);
    pcReports->setObjectName(QStringLiteral("pcReports"));
    pcReports->setAccessibleName(QStringLiteral("Разделы отчёта"));
    const QList<std::pair<QString, QString>>
        grids{{QStringLiteral("tbTotals"), QStringLiteral("&Итоги")},
              {QStringLiteral("tbSteps"), QStringLiteral("Продажи по &дням")},
              {QStringLiteral("tbProfiles"), QStringLiteral("П&рофили")},
              {QStringLiteral("tbMechanisms"), QStringLiteral("&Механизмы")},
              {QStringLiteral("tbAccessories"), QStringLiteral("&Аксессуары")},
              {QStringLiteral("tbDebtors"), QStringLiteral("Дол&жники")},
              {QStringLiteral("tbPayments"), QStringLiteral("Оп&латы")}};
    const QStringList accessible{QStringLiteral("Итоги"),
                                 QStringLiteral("Продажи по дням"),
                                 QStringLiteral("Продажи по профилям"),
                                 QStringLiteral("Продажи по механизмам"),
                                 QStringLiteral("Продажи по аксессуарам"),
                                 QStringLiteral("Должники"),
                                 QStringLiteral("Оплаты по способу")};
    // The position in both lists is the table's number in ReportSheets::Table and also the number
    // of its tab. A new table has to be put at the same place in the enumeration and in both
    // lists.
    for (int i = 0; i < grids.size(); ++i) {
        auto *grid = new QTableWidget(this);
        grid->setObjectName(grids.at(i).first);
        grid->setAccessibleName(accessible.at(i));
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Tab then moves on to the next control instead of walking through the cells.
        grid->setTabKeyNavigation(false);
        grid->verticalHeader()->hide();
        grid->setAlternatingRowColors(true);
        m_grids.append(grid);
        QWidget *page = grid;
        // These two tabs hold a page with the grid and a chart side by side, in the proportion 1
        // to 2; elsewhere the grid itself is the page. Either way it is the grid that goes into
        // m_grids.
        if (i == ReportSheets::Steps || i == ReportSheets::Profiles) {
            page = new QWidget(this);
            auto *row = new QHBoxLayout(page);
            auto *view = new QChartView(page);
            view->setObjectName(i == ReportSheets::Steps ? QStringLiteral("chSales")
                                                         : QStringLiteral("chProfiles"));
            view->setAccessibleName(i == ReportSheets::Steps
                                        ? QStringLiteral("График продаж")
                                        : QStringLiteral("Доля профилей в продажах"));
            view->setRenderHint(QPainter::Antialiasing);
            view->setMinimumWidth(420);
            row->addWidget(grid, 1);
            row->addWidget(view, 2);
            (i == ReportSheets::Steps ? chSales : chProfiles) = view;
        }
        pcReports->addTab(page, grids.at(i).second);
    }
    auto *previewPage = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(previewPage);
    pvReport = new QRPreview(previewPage);
    pvReport->setObjectName(QStringLiteral("pvReport"));
    pvReport->setAccessibleName(QStringLiteral("Просмотр отчёта"));
    auto *bar = new QRPreviewBar(pvReport, previewPage);
    previewLayout->addWidget(bar);
    previewLayout->addWidget(pvReport, 1);
    // The preview has to come after the grids: currentTable() takes a tab number beyond them as a
    // tab without a table.
    pcReports->addTab(previewPage, QStringLiteral("Просмо&тр"));
    layout->addWidget(pcReports, 1);

    lbNotes = new QLabel(
        QStringLiteral(
            "Скидок в заказах пока нет: их сумма — 0. «Получено» — оплаты за период по дню оплаты, "
            "отменённые не считаются; аванс заказа, сохранённого до учёта оплат, — в день его "
            "приёма."),
        this);
    lbNotes->setObjectName(QStringLiteral("lbNotes"));
    lbNotes->setWordWrap(true);
    layout->addWidget(lbNotes);

    auto *buttons = new QHBoxLayout;
    // Creates a button, stores it in the member passed by reference and adds it to the row, so the
    // order of the calls is the order on screen. The stretch added before the last call pushes
    // that button to the right edge.
    const auto button =
        [&](QPushButton *&b, const QString &name, const QString &text, const QString &access) {
            b = new QPushButton(text, this);
            b->setObjectName(name);
            b->setAccessibleName(access);
            b->setAutoDefault(false);
            buttons->addWidget(b);
        };
    button(btnPrint,
           QStringLiteral("btnPrint"),
           QStringLiteral("&Печать…"),
           QStringLiteral("Печать отчёта"));
    button(btnPdf,
           QStringLiteral("btnPdf"),
           QStringLiteral("P&DF…"),
           QStringLiteral("Сохранить отчёт в PDF"));
    button(btnCsv,
           QStringLiteral("btnCsv"),
           QStringLiteral("&CSV…"),
           QStringLiteral("Выгрузить таблицу в CSV"));
    button(btnXlsx,
           QStringLiteral("btnXlsx"),
           QStringLiteral("&XLSX…"),
           QStringLiteral("Выгрузить все таблицы в XLSX"));
    buttons->addStretch();
    button(btnClose,
           QStringLiteral("btnClose"),
           QStringLiteral("&Закрыть"),
           QStringLiteral("Закрыть отчёты"));
    layout->addLayout(buttons);

    auto *print = new QShortcut(QKeySequence::Print, this);
    connect(print, &QShortcut::activated, this, &TfmReports::printClick);
    // Connected only after the starting entry was set above, so periodChanged() does not run until
    // the window is complete.
    connect(cbPeriod, &QComboBox::currentIndexChanged, this, &TfmReports::periodChanged);
    connect(btnShow, &QPushButton::clicked, this, [this] { guarded([this] { refresh(); }); });
    connect(btnPrint, &QPushButton::clicked, this, &TfmReports::printClick);
    connect(btnPdf, &QPushButton::clicked, this, &TfmReports::pdfClick);
    connect(btnCsv, &QPushButton::clicked, this, &TfmReports::csvClick);
    connect(btnXlsx, &QPushButton::clicked, this, &TfmReports::xlsxClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // CSV holds a single table, so its button is off on the preview tab. The tabs were added
    // before this connection, but the first one has a table and a new button is enabled, so the
    // start agrees.
    connect(pcReports, &QTabWidget::currentChanged, this, [this] {
        btnCsv->setEnabled(currentTable() >= 0);
    });

    setTabOrder(cbPeriod, deFrom);
    setTabOrder(deFrom, deTo);
    setTabOrder(deTo, btnShow);
    setTabOrder(btnShow, pcReports);
    // Fills the date fields for the starting period. m_pages is still null, so no report is
    // computed while the window is being built.
    periodChanged();
}

TfmReports::~TfmReports() = default;

// Moves the day from which today, this week and this month are counted. A report already shown is
// computed again, except for chosen days, which do not depend on it.
void TfmReports::setToday(const QDate &day)
{
    m_today = day;
    periodChanged();
}

ReportPeriod TfmReports::chosenPeriod() const
{
    switch (cbPeriod->currentIndex()) {
    case Today:
        return ReportPeriod::day(m_today);
    case ThisWeek:
        return ReportPeriod::week(m_today);
    case ThisMonth:
        return ReportPeriod::month(m_today);
    // The date fields count only here. For the other entries they merely display the period worked
    // out from m_today.
    default:
        return ReportPeriod::range(deFrom->date(), deTo->date());
    }
}

// The fields are not touched when chosen days are selected, so they start from the dates of the
// period shown before and can be adjusted from there.
void TfmReports::periodChanged()
{
    const bool range = cbPeriod->currentIndex() == Range;
    deFrom->setEnabled(range);
    deTo->setEnabled(range);
    if (!range) {
        const ReportPeriod p = chosenPeriod();
        deFrom->setDate(p.from);
        deTo->setDate(p.to);
        // Once shown, a period chosen from the list is shown at once; chosen days on «Показать».
        if (m_pages)
            guarded([this] { refresh(); });
    }
}

void TfmReports::refresh()
{
    // The steps build on each other: the tables need the report, and the preview needs both. If
    // the computation throws, nothing has been assigned yet, and the previous report stays on
    // screen and available to the output commands.
    m_report = SalesFigures(m_db).report(chosenPeriod());
    m_tables = ReportSheets::tables(m_report);
    const SalesTotals &s = m_report.totals;
    lbSummary->setText(QStringLiteral("%1: заказов %2 на %3 (товары %4, доставка %5, скидки %6); "
                                      "получено %7, остаток долга %8")
                           .arg(m_report.period.text(),
                                QLocale().toString(s.orders),
                                moneyText2(s.total()),
                                moneyText2(s.goods),
                                moneyText2(s.delivery),
                                moneyText2(s.discounts),
                                moneyText2(s.received),
                                moneyText2(s.owed)));
    // The period's length decides whether the steps are days or months, so the tab's title has to
    // follow each new report.
    pcReports->setTabText(ReportSheets::Steps,
                          m_report.step == SalesReport::Step::Day
                              ? QStringLiteral("Продажи по &дням")
                              : QStringLiteral("Продажи по меся&цам"));
    showTables();
    showCharts();
    showPreview();
}

void TfmReports::showTables()
{
    const QLocale locale;
    for (int i = 0; i < m_grids.size() && i < m_tables.size(); ++i) {
        QTableWidget *grid = m_grids.at(i);
        const SheetTable &t = m_tables.at(i);
        // clear() also removes the headings, and new ones can only be set for columns that exist,
        // so the column count comes before the labels.
        grid->clear();
        grid->setColumnCount(int(t.columns.size()));
        grid->setRowCount(int(t.rows.size()));
        QStringList headings;
        for (const SheetColumn &c : t.columns)
            headings.append(c.heading);
        grid->setHorizontalHeaderLabels(headings);
        for (int r = 0; r < t.rows.size(); ++r) {
            for (int c = 0; c < t.columns.size(); ++c) {
                const SheetColumn::Kind kind = t.columns.at(c).kind;
                const QVariant v = t.rows.at(r).value(c);
                // Money goes through moneyText2, as in the summary line, while the printed rows
                // use cellText for it. The grid takes over the item in setItem and deletes it at
                // the next clear().
                auto *item = new QTableWidgetItem(kind == SheetColumn::Kind::Money
                                                      ? moneyText2(v.toDouble(), locale)
                                                      : cellText(v, kind, locale));
                if (kind != SheetColumn::Kind::Text && kind != SheetColumn::Kind::Date)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid->setItem(r, c, item);
            }
        }
        grid->resizeColumnsToContents();
    }
}

void TfmReports::showCharts()
{
    // A chart view gives up its old chart when it gets a new one, so it has to be deleted here or
    // each refresh would leave one behind. It is deleted only after the view has let go of it.
    QChart *old = chSales->chart();
    chSales->setChart(salesChart(m_report));
    delete old;
    old = chProfiles->chart();
    chProfiles->setChart(profilesChart(m_report));
    delete old;
}

QImage TfmReports::chartImage() const
{
    // Drawn at the size it is printed (190 × 80 mm at 150 dpi), through a scene of its own.
    QGraphicsScene scene;
    // Not the chart from the window, which belongs to its view and has that view's size. The scene
    // takes over this one and deletes it when the function ends.
    QChart *chart = salesChart(m_report);
    scene.addItem(chart);
    // 190 / 25.4 × 150 gives 1122 pixels and 80 / 25.4 × 150 gives 472. The proportions have to
    // match the chart's place in salesReportPages, which stretches the image to fit.
    const QSizeF size(1122, 472);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    QImage image(size.toSize(), QImage::Format_RGB32);
    // A new image holds undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    scene.render(&p, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    p.end();
    return image;
}

void TfmReports::showPreview()
{
    // The pages kept here are the ones that printing and PDF use, so the paper matches the
    // preview. Setting them also marks that a report exists, which makes periodChanged() refresh
    // at once from then on.
    m_pages = salesReportPages(m_report, m_tables, chartImage(), m_firm);
    pvReport->setPageSet(m_pages);
}

// The tab numbers equal the table numbers; the preview, and having no tab at all, give -1.
int TfmReports::currentTable() const
{
    const int tab = pcReports->currentIndex();
    return tab < m_grids.size() ? tab : -1;
}

// Qt does not carry exceptions through its event loop, so an AppError has to be caught before a
// slot returns. Other exceptions pass through.
void TfmReports::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &e) {
        QMessageBox::warning(this, QCoreApplication::applicationName(), e.text());
    }
}

QString TfmReports::askFile(const QString &name,
                            const QString &caption,
                            const QString &filter,
                            const QString &suffix,
                            const QString &suggested)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString file = suggested;
    // Works on a copy of the suggested name. Control characters and those that file systems reject
    // become an underscore, so a slash in a title cannot turn part of the name into a folder.
    for (QChar &c : file)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    QFileDialog dialog(this, caption);
    dialog.setObjectName(name);
    // Set before the other properties, since the labels and the object name below are meant for
    // Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({filter});
    dialog.setDefaultSuffix(suffix);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    dialog.setDirectory(folder);
    // The suffix is written out because the dates in the name contain dots, and the default suffix
    // is added only to a name that seems to have none.
    dialog.selectFile(file + QLatin1Char('.') + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

// Prints the stored pages into the file, making the report first if there is none. Errors are left
// to the caller; pdfClick() runs it inside guarded().
void TfmReports::writePdf(const QString &file)
{
    if (!m_pages)
        refresh();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printPageSet(*m_pages, printer, this);
}

void TfmReports::writeCsv(int table, const QString &file) const
{
    if (table < 0 || table >= m_tables.size())
        return;
    // The data goes to a temporary file that replaces the target only in commit(), so a failure on
    // the way leaves an existing file as it was. The conditions run in order: nothing is written
    // unless the file opened, nor committed unless the write succeeded.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(Csv::write(m_tables.at(table))) < 0
        || !out.commit())
        throw AppError(QStringLiteral("Не удалось записать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(file), out.errorString()));
}

void TfmReports::writeXlsx(const QString &file) const
{
    XlsxFile::write(file, m_tables);
}

void TfmReports::printClick()
{
    guarded([this] {
        if (!m_pages)
            refresh();
        // The printer lives for this one print, so the choices made in the dialog are not kept for
        // the next.
        QPrinter printer(QPrinter::HighResolution);
        attachDefaultQueue(printer);
        QPrintDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("printDialog"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Tested after the dialog, because the user may have picked another printer there.
        if (!printerAvailable(printer))
            throw AppError(noPrinterText());
        printPageSet(*m_pages, printer, this);
    });
}

void TfmReports::pdfClick()
{
    guarded([this] {
        const QString file = askFile(QStringLiteral("pdfFileDialog"),
                                     QStringLiteral("Сохранить отчёт в PDF"),
                                     QStringLiteral("Файлы PDF (*.pdf)"),
                                     QStringLiteral("pdf"),
                                     ReportSheets::fileBase(m_report, QStringLiteral("о продажах")));
        if (!file.isEmpty())
            writePdf(file);
    });
}

void TfmReports::csvClick()
{
    guarded([this] {
        // The table is settled before the dialog opens, so that the suggested name and the data
        // written belong together. Before the first report there are no tables, and the command
        // does nothing.
        const int table = currentTable();
        if (table < 0 || table >= m_tables.size())
            return;
        const QString file = askFile(QStringLiteral("csvFileDialog"),
                                     QStringLiteral("Выгрузить таблицу в CSV"),
                                     QStringLiteral("Файлы CSV (*.csv)"),
                                     QStringLiteral("csv"),
                                     ReportSheets::fileBase(m_report, m_tables.at(table).title));
        if (!file.isEmpty())
            writeCsv(table, file);
    });
}

void TfmReports::xlsxClick()
{
    guarded([this] {
        // Takes every table whichever tab is on show, hence the report's general title in the name
        // instead of a table's.
        const QString file = askFile(QStringLiteral("xlsxFileDialog"),
                                     QStringLiteral("Выгрузить таблицы в XLSX"),
                                     QStringLiteral("Книги Excel (*.xlsx)"),
                                     QStringLiteral("xlsx"),
                                     ReportSheets::fileBase(m_report, QStringLiteral("о продажах")));
        if (!file.isEmpty())
            writeXlsx(file);
    });
}
