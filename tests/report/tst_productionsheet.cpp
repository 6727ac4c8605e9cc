// The production sheet «Заявка в цех» of a stored order, on both stores: the demo catalog made
// by the database tool, an order of its profiles stored with its items, the sheet printed to a
// PDF file through the print command's printer, and its text read back: the order's lines,
// each item's block with its cut list, «нет данных» where the profile's geometry cannot give a
// line, never a number.

#include "common/PdfFile.h"
#include "common/StoreFixture.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "orders/OrderRegister.h"
#include "orders/WorkshopOrder.h"
#include "report/ProductionSheet.h"
#include "report/view/TfmPrint.h"
#include "report/view/WorkshopSheet.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
// QtTest carries a data column's value in a QVariant, so the type is declared at global scope
// before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// Hands back the tool's exit code, so 0 can be compared as success; a crash gives -1 whatever the
// code was. A nonzero code also brings the tool's error output into the test log.
int dbtool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(DBTOOL_PATH), args);
    p.waitForFinished(60000);
    if (p.exitCode() != 0)
        qWarning("%s", p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

const QString kAr39 = QStringLiteral("Профиль алюминиевый AR/39");
const QString kAr55 = QStringLiteral("Профиль экструдированный AR/55");
const QString kAr37 = QStringLiteral("Профиль алюминиевый AR/37");
const QString kBare = QStringLiteral("Профиль без размеров");

// The text of each item's block: from its number's line to the next block.
QStringList blocks(const QString &text)
{
    // Splitting leaves the sheet's heading as the first piece, which is dropped, so block 0 starts
    // with the first item's number. Text without items still gives one piece, and so an empty
    // list.
    QStringList out = text.split(QStringLiteral("Изделие №"));
    out.removeFirst();
    return out;
}

} // namespace

class TstProductionSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    // The expected numbers have a decimal comma, as in «6,30 кг», so the locale is fixed before
    // each test function instead of taken from the machine.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void storedOrder_data();
    void storedOrder();
    void orderBeingCollected();

private:
    std::unique_ptr<PgServer> m_server;
};

void TstProductionSheet::initTestCase()
{
    m_server = std::make_unique<PgServer>();
    // Missing server programs are no failure here: a failed initTestCase would stop the folder
    // tests too, so storedOrder skips its server row instead. Programs that are found but give no
    // running server do fail the run.
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstProductionSheet::storedOrder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstProductionSheet::storedOrder()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Server && !m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    // Declared before data and print, so the store is destroyed after both of them.
    StoreFixture store(kind, m_server.get());
    QVERIFY2(store.problem().isEmpty(), qPrintable(store.problem()));
    // The demo catalog as the tool makes it, its profiles' geometry with it.
    QCOMPARE(kind == Kind::Folder
                 ? dbtool({"create", "--demo", "--force", store.bdFolder()})
                 : dbtool({"create", "--server", store.connInfo(), "--demo", "--force"}),
             0);
    // Price and mass only, no geometry: this profile must give «нет данных» for its measures, yet
    // still a mass. Its item is 1000 × 1000 mm, one square metre, so PMas 2.0 comes out as «2,00
    // кг».
    store.insert("Profil", {{"PName", kBare}, {"PPrice", 1000.0}, {"PMas", 2.0}});
    // Number 12 ties the test together: the items carry it as ZID, printWorkshopSheet is asked for
    // it, and the suggested file name contains it.
    store.insert("Zakaz",
                 {{"ZNumber", 12.0},
                  {"ZName", "Иванов Пётр"},
                  {"ZDateIn", QDate(2026, 3, 10)},
                  {"ZDateOut", QDate(2026, 3, 17)},
                  {"ZPrice", 9000.0}});
    // Row order matters, since the expected lines below are matched to these items by index. Only
    // the 1200 mm item gets a colour; the others store a null, which the second block expects as
    // «Цвет не указан».
    const struct
    {
        int width, height;
        QString profile, mechanism, lock, attributes;
    } items[] = {
        {1200, 1500, kAr39, "Шнуровой привод", "Ригельный замок", "Москитная сетка"},
        {2500, 3000, kAr55, "Электропривод 20 Нм", "Без замка", ""},
        {1000, 1000, kBare, "Ленточный привод", "", ""},
        {1000, 2600, kAr37, "Ленточный привод", "", ""}, // taller than the profile's box table reaches
    };
    for (const auto &i : items)
        store.insert("Davirid",
                     {{"ZID", 12},
                      {"RWidth", i.width},
                      {"RHeigth", i.height},
                      {"RPrice", 1000.0},
                      {"RProfil", i.profile},
                      {"RMexanizm", i.mechanism},
                      {"RLock", i.lock},
                      {"RAtributs", i.attributes},
                      {"RColor", i.width == 1200 ? QVariant("коричневый") : QVariant()}});

    TData data;
    store.attach(data);
    data.OpenData();
    TfmPrint print(&data);
    QTemporaryDir dir;
    const QString file = dir.filePath("sheet.pdf");
    print.printer().setOutputFormat(QPrinter::PdfFormat);
    print.printer().setOutputFileName(file);
    QString suggested, told;
    // Answers in place of the user: it keeps the name the command proposes for the check below,
    // but returns the temporary file, so the sheet lands where the test can read it.
    print.setFileChooser([&](const QString &s, QWidget *) {
        suggested = s;
        return file;
    });
    print.setNotifier([&](const QString &t, QWidget *) { told = t; });
    printWorkshopSheet(print, data.Db, 12, nullptr);
    QVERIFY2(suggested.endsWith("Заказ-12-цех.pdf"), qPrintable(suggested));
    QVERIFY2(told.contains(QDir::toNativeSeparators(file)),
             qPrintable(told)); // as the message shows it

    const QString text = pdfText(file, 0, true);
    for (const QString &line : {QStringLiteral("Заявка в цех"),
                                QStringLiteral("Заказ №: 12"),
                                QStringLiteral("Заказчик: Иванов Пётр"),
                                QStringLiteral("Срок изготовления: 17.03.2026"),
                                QStringLiteral("Дата монтажа: ________________________")})
        QVERIFY2(text.contains(line), qPrintable(line + " not in:\n" + text));
    const QStringList b = blocks(text);
    // Checked first, because b.at(i) in the loop below needs four blocks; a failed QCOMPARE leaves
    // the function here.
    QCOMPARE(b.size(), 4);
    // The guides are the height less the box: 1500 − 165 = 1335 and 3000 − 250 = 2750. So in the
    // last item, where a height of 2600 mm gets no box, the guides have no data either, while the
    // shaft, 990 mm for a width of 1000, is still known.
    const QStringList expected[] = {
        {"Ширина × высота 1200 × 1500 мм",
         "Профиль " + kAr39,
         "Цвет коричневый",
         "Механизм Шнуровой привод",
         "Замок Ригельный замок",
         "Аксессуары Москитная сетка",
         "Короб 165 мм",
         "Направляющие 2 шт. по 1335 мм",
         "Ширина шины 53 мм",
         "Высота полотна 1585 мм",
         "Ламели 40 шт. по 1160 мм",
         "Концевая ламель 1 шт. по 1160 мм",
         "Вал 1190 мм",
         "Масса полотна 6,30 кг",
         "1200",
         "1500"},
        {"Профиль " + kAr55,
         "Цвет не указан",
         "Короб 250 мм",
         "Направляющие 2 шт. по 2750 мм",
         "Ширина шины 76 мм",
         "Высота полотна 3100 мм",
         "Ламели 56 шт. по 2450 мм",
         "Вал 2486 мм",
         "Масса полотна 42,00 кг"},
        {"Профиль " + kBare,
         "Короб нет данных",
         "Направляющие нет данных",
         "Ширина шины нет данных",
         "Высота полотна нет данных",
         "Ламели нет данных",
         "Концевая ламель нет данных",
         "Вал нет данных",
         "Масса полотна 2,00 кг"},
        {"Короб нет данных",
         "Направляющие нет данных",
         "Высота полотна нет данных",
         "Ламели нет данных",
         "Концевая ламель 1 шт. по 962 мм",
         "Вал 990 мм",
         "Ширина шины 45 мм"},
    };
    // Items must come out in the order they were stored, numbered from 1. Within a block only the
    // presence of each line is checked, not its place.
    for (int i = 0; i < 4; ++i) {
        QVERIFY2(b.at(i).trimmed().startsWith(QString::number(i + 1)), qPrintable(b.at(i)));
        for (const QString &line : expected[i])
            QVERIFY2(b.at(i).contains(line),
                     qPrintable(
                         QStringLiteral("item %1: «%2» not in:\n%3").arg(i + 1).arg(line, b.at(i))));
    }
    // No side is stored with an item: a blank to fill in, and the drawing marks none.
    QVERIFY2(b.at(0).contains("Сторона управления ________________ (слева / справа)"),
             qPrintable(b.at(0)));
    QVERIFY2(b.at(0).contains("Сторона не указана"), qPrintable(b.at(0)));
}

// The order being collected has no number, customer nor deadline yet: blanks, said so; an
// order without items prints nothing.
void TstProductionSheet::orderBeingCollected()
{
    StoreFixture store(Kind::Folder, nullptr);
    // The items of the order being collected are kept under ZID 0. No Zakaz row is added for them,
    // so there is no number, customer or deadline to show.
    store.insert("Davirid",
                 {{"ZID", 0},
                  {"RWidth", 900},
                  {"RHeigth", 1100},
                  {"RPrice", 10.0},
                  {"RProfil", "П"}});
    TData data;
    store.attach(data);
    data.OpenData();
    const Production::WorkshopOrder order
        = WorkshopOrders::workshopOrder(data.Db, OrderRegister::kCurrentOrder);
    QCOMPARE(order.items.size(), 1);
    BandReport sheet;
    // build makes the named elements and writeOrder fills them, so the order of the two calls is
    // fixed. Nothing is printed here: the texts are read from the elements themselves.
    ProductionSheet::build(sheet);
    ProductionSheet::writeOrder(sheet, order);
    QCOMPARE(sheet.element("qlSheetOrder").text,
             ProductionSheet::blank(12) + " (заказ ещё не сохранён)");
    QCOMPARE(sheet.element("qlSheetCustomer").text, ProductionSheet::blank(40));
    QCOMPARE(sheet.element("qlSheetDue").text, ProductionSheet::blank(24));

    // The same order is now empty. No file chooser or PDF output is set this time, because the
    // AppError has to come before anything is printed.
    store.exec("DELETE FROM Davirid WHERE ZID = 0");
    TfmPrint print(&data);
    QString error;
    try {
        printWorkshopSheet(print, data.Db, OrderRegister::kCurrentOrder, nullptr);
    } catch (const AppError &e) {
        error = e.text();
    }
    QCOMPARE(error, emptyWorkshopSheetText());
}

QTEST_MAIN(TstProductionSheet)
#include "tst_productionsheet.moc"
