// Two seats at once on one server: two processes (this executable, started as a seat) price
// shutters, list and total their items, print orders (to PDF files, through the print command's
// own steps, which store them) and close, all at the same time. Nothing may be lost or crossed:
// each seat lists only its own items, every order gets a number of its own, its sheet carries
// that number and its customer, it holds exactly the items its seat stored for it, and closing
// removes only the closing seat's unsaved items.

#include "common/PdfFile.h"
#include "common/StoreFixture.h"
#include "pricing/FakeCalcView.h"

#include "report/view/CustomerCompleter.h"
#include "report/view/StoredOrder.h"
#include "report/view/TfmPrint.h"
#include "store/Connection.h"
#include "text/NumText.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

constexpr int kOrders = 12; // per seat
constexpr int kItemsPerOrder = 3;

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The seat: "<exe> --seat <connection> <first width> <folder>". Its items have widths of its
// own (first width + n), so that a crossed item shows; its sheets go to PDF files in the
// folder. Prints "order <number> <file> <widths…>" per printed order, "error <text>" on a
// failure, and "closed" at the end.
int seat(const QString &conn, int firstWidth, const QString &folder)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); // "2,5" in the threshold field
    try {
        TData data;
        FakeCalcView view;
        data.setAttributeLists(&view);
        data.setServer(conn);
        Calculator calc(data, view);
        data.OpenData();
        calc.order().setMark(data.Db.connection().sessionOrderMark()); // as the main window does
        TfmPrint print(&data);
        print.printer().setOutputFormat(QPrinter::PdfFormat);
        print.setNotifier([](const QString &, QWidget *) {});
        qint64 printed = 0;
        QObject::connect(&print, &TfmPrint::orderStored, [&printed](qint64 number) {
            printed = number;
        });
        int width = firstWidth;
        for (int o = 0; o < kOrders; ++o) {
            QStringList widths;
            for (int i = 0; i < kItemsPerOrder; ++i) {
                view.width = QString::number(++width);
                calc.beginItem();
                calc.showMassAndMechanisms(view.values());
                calc.addPendingItem(view.values()); // stores the item, lists and totals
                widths.append(view.width);
                QStringList listed;
                for (data.QDavirid.first(); !data.QDavirid.eof(); data.QDavirid.next())
                    listed.append(data.QDavirid.fieldByName("RWidth").asString());
                if (listed != widths)
                    throw AppError(QStringLiteral("listed %1, stored %2")
                                       .arg(listed.join(','), widths.join(',')));
            }
            // The print command after the customer dialog: the dialog proposes the next free
            // number (the other seat may take it before this one stores); the order is stored
            // and its sheet printed under the number it got.
            CustomerInput in;
            in.orderNumber = QString::number(proposedOrderNumber(data.Db));
            in.numberProposed = true; // left as the dialog proposed it
            if (in.orderNumber.toLongLong() < 1)
                throw AppError(QStringLiteral("proposed number %1").arg(in.orderNumber));
            in.name = QStringLiteral("Покупатель %1").arg(firstWidth);
            in.goodsPrice = generalText(calc.order().goodsTotal(), 10); // as the dialog shows it
            in.advance = in.delivery = QStringLiteral("0");
            const QString file = QDir(folder).filePath(
                QStringLiteral("seat%1-%2.pdf").arg(firstWidth).arg(o));
            print.printer().setOutputFileName(file); // printing to a file: asks for the name
            print.setFileChooser([file](const QString &, QWidget *) { return file; });
            printed = 0;
            print.printOrder(in, calc.order(), nullptr);
            if (printed < 1 || !data.QDavirid.isEmpty())
                throw AppError(QStringLiteral("order %1 printed, items left %2")
                                   .arg(printed)
                                   .arg(!data.QDavirid.isEmpty()));
            say(QStringLiteral("order %1 %2 %3").arg(printed).arg(file, widths.join(' ')));
        }
        // Two items left unsaved, then the window closes.
        for (int i = 0; i < 2; ++i) {
            view.width = QString::number(++width);
            calc.beginItem();
            calc.addPendingItem(view.values());
        }
        calc.closeOrder();
        say(QStringLiteral("closed"));
    } catch (const AppError &e) {
        say(QStringLiteral("error ") + e.text());
        return 1;
    }
    return 0;
}

} // namespace

class TstSeats : public QObject
{
    Q_OBJECT
private slots:
    void twoSeatsAtOnce();
};

void TstSeats::twoSeatsAtOnce()
{
    PgServer server;
    if (!server.binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    QVERIFY2(server.isRunning(), qPrintable(server.error()));
    StoreFixture s(StoreFixture::Kind::Server, &server);
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    s.insert("Profil",
             {{"PName", "Профиль"},
              {"PPrice", 1000.0},
              {"PPrice2", 900.0},
              {"PMaxWidth", 0.0},
              {"PMaxSq", 0.0},
              {"PMas", 3.0}});
    s.insert("Mexanixm", {{"MName", "Привод"}, {"MPrice", 500.0}, {"MMass", 0}});
    s.insert("Lock", {{"LName", "Замок"}, {"LPrice", 100.0}});
    // An item another seat left unsaved before: no seat lists, stores or deletes it.
    s.insert("Davirid", {{"ZID", -999}, {"RWidth", 1}, {"RHeigth", 1}, {"RPrice", 1.0}});

    const int firstWidths[] = {1000, 5000};
    QTemporaryDir sheets;
    QVERIFY(sheets.isValid());
    QList<std::shared_ptr<QProcess>> seats;
    const auto stopSeats = qScopeGuard([&seats] {
        for (const auto &p : seats) {
            p->kill();
            p->waitForFinished();
        }
    });
    for (int first : firstWidths) {
        auto p = std::make_shared<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--seat", s.connInfo(), QString::number(first), sheets.path()});
        QVERIFY(p->waitForStarted());
        seats.append(p);
    }
    QMap<int, QStringList> orders; // number -> widths, as the seats said
    QMap<int, QString> sheetOf;    // number -> the PDF file printed for it
    for (const auto &p : seats) {
        QVERIFY(p->waitForFinished(120000));
        const QStringList lines
            = QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(lines.size() - 1), QString("closed"));
        QCOMPARE(p->exitCode(), 0);
        for (const QString &line : lines) {
            QStringList words = line.split(' ');
            if (words.takeFirst() != "order")
                continue;
            const int number = words.takeFirst().toInt();
            QVERIFY2(!orders.contains(number),
                     qPrintable(QString("order number %1 given twice").arg(number)));
            sheetOf.insert(number, words.takeFirst());
            orders.insert(number, words);
        }
    }
    QCOMPARE(orders.size(), 2 * kOrders);
    QCOMPARE(orders.firstKey(), 1);
    QCOMPARE(orders.lastKey(), 2 * kOrders);
    // Each sheet is its order's: the number as its title, its seat's customer and first item.
    for (auto it = sheetOf.cbegin(); it != sheetOf.cend(); ++it) {
        QCOMPARE(pdfTitle(it.value()), QString::number(it.key()));
        const QString text = pdfText(it.value());
        const QString customer
            = QStringLiteral("Покупатель %1").arg(it.value().contains("seat1000") ? 1000 : 5000);
        QVERIFY2(text.contains(customer) && text.contains(orders.value(it.key()).value(0)),
                 qPrintable(text));
    }

    // What the server holds: every stored order with exactly its items, the earlier unsaved
    // item, and no unsaved item of either seat.
    QMap<int, QStringList> stored;
    QList<QVariantList> unsaved;
    for (const QVariantList &row : s.rows("Davirid", {"ZID", "RWidth"})) {
        if (row.at(0).toInt() > 0)
            stored[row.at(0).toInt()].append(row.at(1).toString());
        else
            unsaved.append(row);
    }
    QCOMPARE(stored, orders);
    QCOMPARE(unsaved, QList<QVariantList>({{-999, 1}}));
    QCOMPARE(s.rows("Zakaz", {"ZNumber"}).size(), 2 * kOrders);
}

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--seat") == 0) {
        QApplication app(argc, argv); // the sheets are laid out and painted
        return seat(QString::fromLocal8Bit(argv[2]),
                    QByteArray(argv[3]).toInt(),
                    QString::fromLocal8Bit(argv[4]));
    }
    QCoreApplication app(argc, argv);
    TstSeats test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seats.moc"
