/*
 * Drives the reports window as a user would, over a store filled with known sales, and checks the
 * figures in its tables, its charts and its exported files. One long test body runs for a folder
 * store and again for a PostgreSQL server store, so both must give the same numbers. Its steps
 * depend on each other: a chosen period stays in force until the next change, so the CSV, XLSX and
 * PDF checks at the end read the period shown last. Small helpers answer the modal file dialogs
 * and turn table columns and files into values that can be compared.
 */
#include "SalesFixture.h"
#include "common/PdfFile.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "report/view/QRPreview.h"
#include "reports/ReportSheets.h"
#include "reports/TfmReports.h"
#include "sheet/ZipEntries.h"
#include "text/NumText.h"

#include <QAbstractButton>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// Clicks `button` and answers the file dialog it opens with `file`; returns the dialog's name.
QString clickAndSave(QPushButton *button, const QString &file)
{
    // Stays empty when no file dialog comes up, so the caller's comparison with the expected name
    // fails.
    QString name;
    // Armed before the click, because the click does not return until the modal dialog closes; the
    // lambda runs inside that dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!fd)
            return;
        name = fd->objectName();
        fd->selectFile(file);
        // QFileDialog::accept() is protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(fd, "accept");
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return name;
}

// A cell without an item gives an empty string, so the list is as long as the table and a missing
// cell shows up in the comparison.
QStringList column(const QTableWidget *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out.append(grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

// A file that cannot be opened reads as empty, which the content checks then report.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstReportsWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void window_data();
    void window();

private:
    // Started by the server row only, and kept here so that it outlives the fixture that borrows
    // it.
    std::unique_ptr<PgServer> m_server;
};

void TstReportsWindow::initTestCase()
{
    // The default locale is process-wide; the expected texts, such as the decimal comma in 800,75,
    // rely on it, so it is set before a window exists.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    CurrencyString() = QStringLiteral("р.");
}

void TstReportsWindow::cleanupTestCase()
{
    QLocale::setDefault(QLocale::c());
}

void TstReportsWindow::window_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstReportsWindow::window()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Server) {
        if (!m_server)
            m_server = std::make_unique<PgServer>();
        if (!m_server->binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    // Declared before the data module and the window, so it is destroyed after both of them.
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    fillSales(s);
    TData data;
    s.attach(data);

    TfmReports w(data.Db);
    // Pins the current date: "this month" has to mean March 2026 whatever day the test runs on.
    w.setToday(QDate(2026, 3, 15));
    w.setFirmName(QStringLiteral("Фирма «Ставни»"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *period = w.findChild<QComboBox *>("cbPeriod");
    auto *from = w.findChild<QDateEdit *>("deFrom");
    auto *to = w.findChild<QDateEdit *>("deTo");
    auto *tabs = w.findChild<QTabWidget *>("pcReports");
    auto *totals = w.findChild<QTableWidget *>("tbTotals");
    QVERIFY(period && from && to && tabs && totals);
    // Only visible widgets count, so a table on a tab page that is not in front is passed over
    // here.
    for (QWidget *c : w.findChildren<QWidget *>())
        if (c->focusPolicy() != Qt::NoFocus && !c->objectName().isEmpty() && c->isVisible()
            && c->parentWidget() != nullptr
            && (qobject_cast<QPushButton *>(c) || qobject_cast<QTableWidget *>(c)))
            QVERIFY2(!c->accessibleName().isEmpty(), qPrintable(c->objectName()));

    // Every Alt+letter reaches one control: the labels, the buttons and the tabs, by days and by
    // months.
    const auto mnemonics = [&] {
        QStringList texts;
        for (auto *b : w.findChildren<QAbstractButton *>())
            texts.append(b->text());
        for (auto *l : w.findChildren<QLabel *>())
            texts.append(l->text());
        for (int i = 0; i < tabs->count(); ++i)
            texts.append(tabs->tabText(i));
        QList<QChar> letters;
        for (const QString &t : texts) {
            // The character after the first ampersand is the shortcut; a doubled ampersand is a
            // literal one and gives none. Case folding makes "П" and "п" the same key.
            const qsizetype at = t.indexOf('&');
            if (at >= 0 && at + 1 < t.size() && t.at(at + 1) != '&')
                letters.append(t.at(at + 1).toCaseFolded());
        }
        return letters;
    };

    // This month, the window's first choice, shown by «Показать».
    QCOMPARE(period->currentText(), QStringLiteral("Этот месяц"));
    QCOMPARE(from->date(), QDate(2026, 3, 1));
    QCOMPARE(to->date(), QDate(2026, 3, 31));
    // The dates can be edited only when the period is one of chosen days.
    QVERIFY(!from->isEnabled());
    QTest::mouseClick(w.findChild<QPushButton *>("btnShow"), Qt::LeftButton);
    QCOMPARE(column(totals, 0), QStringList{"3"});
    QCOMPARE(totals->item(0, 1)->text(), moneyText2(3800.75));
    // The same cell against a literal, which pins the format itself: no-break spaces between the
    // thousands and before the currency.
    QCOMPARE(totals->item(0, 1)->text(), QStringLiteral("3\u00a0800,75\u00a0р."));
    QCOMPARE(totals->item(0, 3)->text(), moneyText2(0));
    // Money received in March: 2500.50 + 500 + 300, the same sums that the payments table splits
    // by way of paying.
    QCOMPARE(totals->item(0, 5)->text(), moneyText2(3300.5));
    auto *payments = w.findChild<QTableWidget *>("tbPayments");
    QCOMPARE(column(payments, 0), (QStringList{"аванс без записи", "наличные", "карта"}));
    QCOMPARE(column(payments, 2),
             (QStringList{moneyText2(2500.5), moneyText2(500), moneyText2(300)}));
    // The debts of March's orders, 700 + 400.25, listed one by one in the debtors table.
    QCOMPARE(totals->item(0, 6)->text(), moneyText2(1100.25));
    auto *debtors = w.findChild<QTableWidget *>("tbDebtors");
    QCOMPARE(column(debtors, 0), (QStringList{"2", "4"}));
    QCOMPARE(column(debtors, 6), (QStringList{moneyText2(700), moneyText2(400.25)}));

    // The bars are the table's sums, day by day, under the table's days.
    auto *steps = w.findChild<QTableWidget *>("tbSteps");
    QCOMPARE(steps->rowCount(), 31);
    QBarSeries *bars = qobject_cast<QBarSeries *>(
        w.findChild<QChartView *>("chSales")->chart()->series().value(0));
    QVERIFY(bars);
    QCOMPARE(bars->barSets().size(), 1);
    QBarSet *set = bars->barSets().first();
    QCOMPARE(set->count(), 31);
    auto *days = qobject_cast<QBarCategoryAxis *>(bars->attachedAxes().value(0));
    QVERIFY(days);
    QCOMPARE(days->titleText(), QStringLiteral("День, 01.03.2026 — 31.03.2026"));
    for (int i = 0; i < 31; ++i) {
        // Compared as formatted text, so the bar has to match what the table displays without
        // parsing the cell back into a number.
        QCOMPARE(moneyText2(set->at(i)), steps->item(i, 4)->text());
        const QDate day = QDate::fromString(steps->item(i, 0)->text(), "dd.MM.yyyy");
        QCOMPARE(days->at(i), QString::number(day.day()));
    }
    // Bar i stands for day i + 1 of March. The first is 1000 for goods plus 200 for delivery, so
    // the bars include delivery.
    QCOMPARE(set->at(0), 1200.0);
    QCOMPARE(set->at(14), 2500.5);
    QCOMPARE(set->at(30), 400.25);
    // The pie: each profile's sum and share, as the profiles' table has them.
    auto *profiles = w.findChild<QTableWidget *>("tbProfiles");
    QPieSeries *pie = qobject_cast<QPieSeries *>(
        w.findChild<QChartView *>("chProfiles")->chart()->series().value(0));
    QVERIFY(pie);
    QCOMPARE(pie->count(), profiles->rowCount());
    QStringList slices;
    for (int i = 0; i < pie->count(); ++i) {
        QCOMPARE(moneyText2(pie->slices().at(i)->value()), profiles->item(i, 2)->text());
        slices.append(pie->slices().at(i)->label());
    }
    // Shares of the goods total: 2500.50 / 3800.75 is 65.8 % and 1300.25 / 3800.75 is 34.2 %.
    QCOMPARE(slices, (QStringList{"Сталь: 65,8 %", "Алюминий 55: 34,2 %"}));

    // The printed report in the preview.
    QVERIFY(w.findChild<QRPreview *>("pvReport")->pageCount() >= 1);

    // Today, chosen by the keyboard, is shown at once.
    period->setFocus();
    // Home picks the first entry of the list; the button is not pressed, so the tables below must
    // have followed the selection itself.
    QTest::keyClick(period, Qt::Key_Home);
    QCOMPARE(period->currentText(), QStringLiteral("Сегодня"));
    QCOMPARE(column(totals, 0), QStringList{"1"});
    QCOMPARE(totals->item(0, 1)->text(), moneyText2(2500.5));
    // The one order of the 15th is paid in full, so a day with sales can still have an empty
    // debtors table.
    QCOMPARE(debtors->rowCount(), 0);

    // Chosen days: the dates, then «Показать».
    QTest::keyClick(period, Qt::Key_End);
    QVERIFY(from->isEnabled() && to->isEnabled());
    from->setDate(QDate(2026, 2, 28));
    to->setDate(QDate(2026, 4, 1));
    QTest::mouseClick(w.findChild<QPushButton *>("btnShow"), Qt::LeftButton);
    QCOMPARE(column(totals, 0), QStringList{"5"});
    QCOMPARE(column(debtors, 0), (QStringList{"5", "2", "4"}));
    // March is shown by days and the half year by months; the shortcuts have to stay unique in
    // both layouts.
    for (const ReportPeriod &p : {ReportPeriod::month(QDate(2026, 3, 1)),
                                  ReportPeriod::range(QDate(2026, 1, 1), QDate(2026, 6, 30))}) {
        from->setDate(p.from);
        to->setDate(p.to);
        QTest::mouseClick(w.findChild<QPushButton *>("btnShow"), Qt::LeftButton);
        const QList<QChar> letters = mnemonics();
        // Guards the loop below, which would pass on an empty list.
        QVERIFY(letters.size() >= 15);
        for (const QChar c : letters)
            QVERIFY2(letters.count(c) == 1, qPrintable(QStringLiteral("Alt+%1 twice").arg(c)));
    }
    // The loop above left the half year in force; the chart checks and the exports below expect
    // these dates again.
    from->setDate(QDate(2026, 2, 28));
    to->setDate(QDate(2026, 4, 1));
    QTest::mouseClick(w.findChild<QPushButton *>("btnShow"), Qt::LeftButton);
    // A bar for each of the 33 days, each under a label of its own (the 1st of April with its month).
    bars = qobject_cast<QBarSeries *>(
        w.findChild<QChartView *>("chSales")->chart()->series().value(0));
    days = qobject_cast<QBarCategoryAxis *>(bars->attachedAxes().value(0));
    QCOMPARE(bars->barSets().first()->count(), 33);
    // A bar category axis holds no duplicate categories, so a second plain "1" for the 1st of
    // April would leave fewer labels than bars.
    QCOMPARE(days->count(), 33);
    QCOMPARE(days->categories().mid(0, 3), (QStringList{"28", "1", "2"}));
    // Index 0 is the 28th of February and index 1 the 1st of March, so index 31 is the 31st of
    // March and index 32 the 1st of April.
    QCOMPARE(days->categories().mid(31), (QStringList{"31", "1.04"}));
    QCOMPARE(bars->barSets().first()->at(32), 5000.0);

    // The profiles' table as CSV, from its tab (Ctrl+Tab twice from the totals).
    QTemporaryDir dir;
    // The CSV button exports the current tab, so the walk starts from a known one: two steps from
    // index 0 must land on the profiles.
    tabs->setCurrentIndex(0);
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(tabs, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), int(ReportSheets::Profiles));
    const QString csv = dir.filePath("профили.csv");
    QCOMPARE(clickAndSave(w.findChild<QPushButton *>("btnCsv"), csv),
             QStringLiteral("csvFileDialog"));
    // The bytes are compared whole: UTF-8 byte order mark, semicolons, CRLF line ends and decimal
    // commas. The sums, 8499.50 + 1300.25, make up the period's goods total of 9799.75.
    QCOMPARE(fileBytes(csv),
             QByteArray("\xEF\xBB\xBF")
                 + QStringLiteral("Профиль;Изделий;Сумма\r\n"
                                  "Сталь;3;8499,50\r\n"
                                  "Алюминий 55;3;1300,25\r\n")
                       .toUtf8());

    // Every table in one XLSX file, a sheet each.
    const QString xlsx = dir.filePath("отчёт.xlsx");
    QCOMPARE(clickAndSave(w.findChild<QPushButton *>("btnXlsx"), xlsx),
             QStringLiteral("xlsxFileDialog"));
    // An XLSX file is a ZIP archive: the sheet names are in the workbook part, while cell texts
    // may sit in a shared table apart from the sheets.
    const QMap<QString, QByteArray> files = zipEntries(fileBytes(xlsx));
    const QString book = QString::fromUtf8(files.value("xl/workbook.xml"));
    for (const QString &sheet :
         {"Итоги", "По дням", "Профили", "Механизмы", "Аксессуары", "Должники"})
        QVERIFY2(book.contains(QStringLiteral("name=\"%1\"").arg(sheet)),
                 qPrintable(sheet + " in " + book));
    QVERIFY(QString::fromUtf8(files.value("xl/sharedStrings.xml")).contains("<t>Клиент 5</t>"));
    // A numeric cell with a decimal point despite the Russian locale, so the sum is stored as a
    // number and not as display text.
    QVERIFY(QString::fromUtf8(files.value("xl/worksheets/sheet1.xml")).contains("<v>9799.75</v>"));

    // The report as a PDF file.
    const QString pdf = dir.filePath("отчёт.pdf");
    QCOMPARE(clickAndSave(w.findChild<QPushButton *>("btnPdf"), pdf),
             QStringLiteral("pdfFileDialog"));
    const QString text = pdfText(pdf);
    // The period, the goods total and the largest debtor have to reach the page, 4 000,00 being
    // what order 5 still owes.
    for (const QString &part : {"Отчёт о продажах",
                                "Фирма «Ставни»",
                                "Период: 28.02.2026 — 01.04.2026",
                                "9 799,75 р.",
                                "ДОЛЖНИКИ",
                                "5 — Клиент 5",
                                "4 000,00"})
        QVERIFY2(text.contains(part), qPrintable(part + " in " + text));
}

QTEST_MAIN(TstReportsWindow)
#include "tst_reportswindow.moc"
