/*
 * Checks OrderRegister by what it leaves in the tables: a case stores, searches, pays, copies or
 * deletes orders, then mostly compares rows read back through the fixture, not through the
 * register. Most cases open a Session, a data module on a fixture folder of its own; those about
 * both stores use a StoreFixture and may share one PostgreSQL server. Items with ZID 0 belong to
 * the order being collected, and storing a new order moves them to its number. Refusals are
 * compared as the texts that errorOf() returns, an empty text meaning that nothing was thrown.
 */
#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "orders/OrderRegister.h"

#include <QtTest>

#include <memory>

using Kind = StoreFixture::Kind;
// Needed for addColumn and QFETCH to carry a Kind. The macro specialises a Qt template, so it has
// to stay outside the unnamed namespace below.
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// The sums agree with one another: 1000.5 + 200 - 300 = 900.5. payment() and storeNewOrder()
// expect exactly these figures, so a change here changes their tables too. The order is due a week
// after it is taken: 10 March gives 17 March.
OrderHeader header(qint64 number,
                   const QString &name,
                   const QString &telephone = QStringLiteral("555-01-02"),
                   const QDate &taken = QDate(2026, 3, 10))
{
    OrderHeader h;
    h.number = number;
    h.name = name;
    h.address = QStringLiteral("ул. Ленина, 1");
    h.telephone = telephone;
    h.taken = taken;
    h.due = taken.addDays(7);
    h.price = 1000.5;
    h.delivery = 200;
    h.advance = 300;
    h.remainder = 900.5;
    return h;
}

// Keeps the order of the list, so a comparison with it checks the sorting as well as what was
// found.
QList<qint64> numbers(const QList<OrderSummary> &list)
{
    QList<qint64> out;
    for (const OrderSummary &s : list)
        out.append(s.header.number);
    return out;
}

// A connected data module over a fixture folder.
struct Session
{
    // The order of these members matters: reg is built on data.Db, so data comes before it.
    // Destruction runs the other way, and the fixture is still there while the register and the
    // connection go.
    BdFixture fx;
    TData data;
    OrderRegister reg{data.Db};
    Session()
    {
        // Has to come before open(): the path of the executable is what points the data module at
        // the fixture's folder.
        data.setExecutableFile(fx.exeFile());
        data.Db.open();
    }
    // Gives the ZID of the items as they stand in the table, read without the register. 0 is an
    // item of the order being collected, another number the stored order that owns it.
    QList<qint64> itemOrders() const
    {
        QList<qint64> out;
        for (const QVariantList &r : fx.rows(QStringLiteral("Davirid"), {QStringLiteral("ZID")}))
            out.append(r.at(0).toLongLong());
        return out;
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data fills the
// table for the slot it is named after, which then runs once per row. One object serves them all,
// so m_server outlives the row that started it.
class TstRegister : public QObject
{
    Q_OBJECT
private slots:
    void storeNewOrder();
    void storeAgainUpdates();
    void takenNumberRefused();
    void failureStoresNothing_data();
    void failureStoresNothing();
    void nextFreeNumber_data();
    void nextFreeNumber();
    void search_data();
    void search();
    void searchWindows();
    void searchSpellings_data();
    void searchSpellings();
    void searchIndexInStep_data();
    void searchIndexInStep();
    void tablesWithoutRegisterIndexes_data();
    void tablesWithoutRegisterIndexes();
    void payment_data();
    void payment();
    void copyIntoCurrent();
    void deleteOrder();
    void customers();
    void damagedFileCutsNoListShort();

private:
    // Stays null while only folder rows run; a StoreFixture of the folder kind is then given a
    // null pointer.
    std::unique_ptr<PgServer> m_server; // started for the first case that needs it
};

void TstRegister::storeNewOrder()
{
    Session s;
    s.fx.addItem(0, 1000, 2000, 500.25);
    s.fx.addItem(0, 1500, 1000, 500.25);
    s.fx.addItem(7, 800, 800, 90); // another order's item stays where it is
    // Gives all three items a cost of 100.5. The order must add up only its own two, 201.0, and
    // not 301.5 with the item of order 7.
    s.fx.exec(QStringLiteral("Davirid"), QStringLiteral("UPDATE Davirid SET PSelfPrice = 100.5"));

    QCOMPARE(s.reg.storeOrder(header(8, QStringLiteral("Иванов"))), 8);

    // The two items at 0 took the number 8, while the one at 7 was left alone.
    QCOMPARE(s.itemOrders(), QList<qint64>({8, 8, 7}));
    const QList<QVariantList> rows = s.fx.rows(QStringLiteral("Zakaz"),
                                               {"ZNumber",
                                                "ZName",
                                                "ZAdres",
                                                "ZTelephone",
                                                "ZDateIn",
                                                "ZDateOut",
                                                "ZPrice",
                                                "ZDostavka",
                                                "ZAvans",
                                                "ZOstatok",
                                                "ZSelfPrice"});
    QCOMPARE(rows.size(), 1);
    // The number comes back as a floating-point value and the dates as ISO text, which is how the
    // expected row has to spell them.
    QCOMPARE(rows.at(0),
             QVariantList({8.0,
                           "Иванов",
                           "ул. Ленина, 1",
                           "555-01-02",
                           "2026-03-10",
                           "2026-03-17",
                           1000.5,
                           200.0,
                           300.0,
                           900.5,
                           201.0}));
}

void TstRegister::storeAgainUpdates()
{
    Session s;
    // This item is at 0 only for the first store. The later calls name 3 as the number to store
    // from, so the item has to be found under 3 and follow the order to 4.
    s.fx.addItem(0, 1000, 2000, 500);
    s.reg.storeOrder(header(3, QStringLiteral("Петров")));
    // Printed once more, from the stored order, with another telephone.
    s.reg.storeOrder(header(3, QStringLiteral("Петров"), QStringLiteral("999")), 3);
    // One row and not two: with the old number given as the second argument, the store updates
    // that order instead of adding another.
    QCOMPARE(s.fx.rows(QStringLiteral("Zakaz"), {"ZNumber", "ZTelephone"}),
             QList<QVariantList>({{3.0, "999"}}));
    // Given another number: the same row moves with its items.
    s.reg.storeOrder(header(4, QStringLiteral("Петров")), 3);
    QCOMPARE(s.fx.rows(QStringLiteral("Zakaz"), {"ZNumber"}), QList<QVariantList>({{4.0}}));
    QCOMPARE(s.itemOrders(), QList<qint64>({4}));
}

void TstRegister::takenNumberRefused()
{
    Session s;
    s.reg.storeOrder(header(5, QStringLiteral("Петров")));
    s.fx.addItem(0, 1000, 2000, 500);
    QVERIFY(s.reg.numberBelongsToOtherOrder(5));
    // The second argument is the number the order already has, so order 5 printed again does not
    // clash with itself.
    QVERIFY(!s.reg.numberBelongsToOtherOrder(5, 5));
    QVERIFY(!s.reg.numberBelongsToOtherOrder(6));
    // No second argument makes this a new order, and 5 is Петров's. The item waiting at 0 must not
    // slip into his order on the way.
    QCOMPARE(errorOf([&] { s.reg.storeOrder(header(5, QStringLiteral("Сидоров"))); }),
             QStringLiteral("Номер заказа 5 уже занят другим заказом. Введите другой номер"));
    QCOMPARE(errorOf([&] { s.reg.storeOrder(header(0, QStringLiteral("Сидоров"))); }),
             QStringLiteral("Номер заказа должен быть целым числом больше нуля"));
    // After both refusals the item is still in the order being collected, and the next line shows
    // that the stored customer was not overwritten.
    QCOMPARE(s.itemOrders(), QList<qint64>({0}));
    QCOMPARE(s.fx.rows(QStringLiteral("Zakaz"), {"ZName"}), QList<QVariantList>({{"Петров"}}));
}

void TstRegister::failureStoresNothing_data()
{
    QTest::addColumn<QString>("trigger"); // made in the order file before storing
    QTest::addColumn<QString>("telephone");
    QTest::addColumn<qint64>("from"); // 0: a new order; 2: the stored order 2 printed again
    // 51 characters are more than the telephone field takes, so the row is refused for its
    // contents, without a trigger.
    const QString tooLong(51, QLatin1Char('1'));
    // RAISE(ABORT) makes SQLite fail the statement with this message, which gives a write error at
    // a chosen moment without a full disk. A new order is inserted, so the trigger sits on INSERT.
    const QString refuseInsert = "CREATE TRIGGER refuse BEFORE INSERT ON Zakaz BEGIN SELECT "
                                 "RAISE(ABORT, 'disk full'); END";
    // An order printed again is updated, not inserted, so its failure needs a trigger on UPDATE.
    const QString refuseUpdate = "CREATE TRIGGER refuse BEFORE UPDATE ON Zakaz BEGIN SELECT "
                                 "RAISE(ABORT, 'disk full'); END";
    QTest::newRow("new, telephone longer than its field") << QString() << tooLong << qint64(0);
    QTest::newRow("again, telephone longer than its field") << QString() << tooLong << qint64(2);
    QTest::newRow("new, order file refuses the row") << refuseInsert << "555" << qint64(0);
    QTest::newRow("again, order file refuses the update") << refuseUpdate << "555" << qint64(2);
}

void TstRegister::failureStoresNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, telephone);
    QFETCH(qint64, from);
    Session s;
    s.fx.addItem(2, 1000, 2000, 600);
    // The item already carries 2, so the order is stored from 2; storing from 0 would look for the
    // items of the order being collected.
    s.reg.storeOrder(header(2, QStringLiteral("Прежний")), 2);
    // These two come after order 2 is stored, so they stay at 0. In the rows with from = 0 they
    // are the ones that would move to 9.
    s.fx.addItem(0, 1000, 2000, 500);
    s.fx.addItem(0, 1000, 2000, 600);
    // Taken before the trigger and the failing call, so the comparison at the end shows that the
    // order rows are as they were.
    const QList<QVariantList> before = s.fx.rows(QStringLiteral("Zakaz"),
                                                 {"ZNumber", "ZName", "ZTelephone"});
    if (!trigger.isEmpty()) {
        // The trigger changes the order file itself, so the register's connection is closed
        // meanwhile and opened again on the changed file.
        s.data.Db.close();
        s.fx.exec(QStringLiteral("Zakaz"), trigger);
        s.data.Db.open();
    }
    // The items of the current order given the number 9, or order 2 renumbered to 9.
    const QString error = errorOf(
        [&] { s.reg.storeOrder(header(9, QStringLiteral("Новый"), telephone), from); });
    // Only the start is compared, since the rest of the message depends on the cause: a field too
    // long or a refused statement.
    QVERIFY2(error.startsWith(QStringLiteral("Заказ не сохранён: ")), qPrintable(error));
    // The items and the order row change together or not at all. Were the items renumbered without
    // the row, this would read {2, 9, 9} for a new order or {9, 0, 0} for order 2.
    QCOMPARE(s.itemOrders(), QList<qint64>({2, 0, 0}));
    QCOMPARE(s.fx.rows(QStringLiteral("Zakaz"), {"ZNumber", "ZName", "ZTelephone"}), before);
    // The connection goes on working.
    QCOMPARE(s.reg.nextFreeNumber(), 3);
}

void TstRegister::nextFreeNumber_data()
{
    QTest::addColumn<QList<qint64>>("orders");
    QTest::addColumn<QList<qint64>>("items"); // ZID of items
    QTest::addColumn<qint64>("next");
    // The item at 0 belongs to no stored order and does not count, so the first number is 1.
    QTest::newRow("empty register") << QList<qint64>() << QList<qint64>({0}) << qint64(1);
    QTest::newRow("after the highest")
        << QList<qint64>({3, 12, 5}) << QList<qint64>() << qint64(13);
    // The highest order is 3, but an item already carries 20. Proposing 4 and counting on would in
    // time reach 20 and give that order a stranger's item, so the answer is 21.
    QTest::newRow("items of a cut-off store")
        << QList<qint64>({3}) << QList<qint64>({0, 20}) << qint64(21);
}

void TstRegister::nextFreeNumber()
{
    QFETCH(QList<qint64>, orders);
    QFETCH(QList<qint64>, items);
    QFETCH(qint64, next);
    Session s;
    // Orders go straight into the table with nothing but a number, so gaps and disorder such as 3,
    // 12, 5 can be set up freely.
    for (qint64 n : orders)
        s.fx.insert(QStringLiteral("Zakaz"), {{"ZNumber", double(n)}});
    for (qint64 z : items)
        s.fx.addItem(z, 100, 100, 1);
    QCOMPARE(s.reg.nextFreeNumber(), next);
}

void TstRegister::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<qint64>>("found");
    // An invalid date leaves that end of the range open.
    const QDate none;
    QTest::newRow("everything, newest first")
        << "" << none << none << QList<qint64>({5, 4, 3, 2, 1});
    QTest::newRow("part of a name, other case") << "ИВАН" << none << none << QList<qint64>({4, 1});
    QTest::newRow("part of a name, lower case") << "ван" << none << none << QList<qint64>({4, 1});
    QTest::newRow("part of a name between spaces")
        << "  ван " << none << none << QList<qint64>({4, 1});
    QTest::newRow("Latin name") << "smith" << none << none << QList<qint64>({3});
    QTest::newRow("number") << "5" << none << none << QList<qint64>({5});
    // The digits are matched across the hyphens: 77-1 is 771, and 8-900-777-12-34 contains it.
    // Order 1, with 111-22-33, does not.
    QTest::newRow("part of a telephone") << "77-1" << none << none << QList<qint64>({5});
    // Only order 2 has an asterisk in its name. Taken as a pattern, it would match all five.
    QTest::newRow("pattern characters are literal") << "*" << none << none << QList<qint64>({2});
    // Both ends belong to the range: order 2 was taken on 1 February and order 3 on 28 February.
    QTest::newRow("date range") << "" << QDate(2026, 2, 1) << QDate(2026, 2, 28)
                                << QList<qint64>({3, 2});
    QTest::newRow("from a date") << "" << QDate(2026, 3, 1) << none << QList<qint64>({5, 4});
    QTest::newRow("name within dates") << "иван" << QDate(2026, 3, 1) << none << QList<qint64>({4});
    QTest::newRow("nothing") << "Сидоров" << none << none << QList<qint64>();
    // The text must reach the store as a value and not as part of a statement; the row count at
    // the end of search() shows that the table survived it.
    QTest::newRow("quote is only a character")
        << "'); DROP TABLE Zakaz; --" << none << none << QList<qint64>();
}

void TstRegister::search()
{
    QFETCH(QString, text);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<qint64>, found);
    Session s;
    s.reg.storeOrder(header(1, "Иванова Анна", "111-22-33", QDate(2026, 1, 15)));
    s.reg.storeOrder(header(2, "ООО «Звезда*»", "222-22-22", QDate(2026, 2, 1)));
    s.reg.storeOrder(header(3, "John Smith", "333", QDate(2026, 2, 28)));
    s.reg.storeOrder(header(4, "Иванов Пётр", "444", QDate(2026, 3, 1)));
    s.reg.storeOrder(header(5, "Кузнецов", "8-900-777-12-34", QDate(2026, 3, 20)));
    QCOMPARE(numbers(s.reg.search(text, from, to)), found);
    // Searching changes nothing: the five orders are still there whatever text was sought.
    QCOMPARE(s.fx.count(QStringLiteral("Zakaz")), 5);
}

void TstRegister::searchWindows()
{
    Session s;
    for (int n = 1; n <= 7; ++n)
        s.reg.storeOrder(header(n, n % 2 ? "Нечётный" : "Чётный"));
    // The fourth argument limits how many orders come back, counted from the highest number.
    QCOMPARE(numbers(s.reg.search("", {}, {}, 3)), QList<qint64>({7, 6, 5}));
    // The fifth argument is an exclusive upper bound: below 5 come 4, 3 and 2.
    QCOMPARE(numbers(s.reg.search("", {}, {}, 3, 5)), QList<qint64>({4, 3, 2}));
    // The limit counts orders found, not orders looked at: below 5 the odd ones are 3 and 1, and 4
    // and 2 use up none of it.
    QCOMPARE(numbers(s.reg.search("нечёт", {}, {}, 2, 5)), QList<qint64>({3, 1}));
    // Steps that look at three orders each: what they find, and where the next one starts.
    QList<QList<qint64>> found;
    QList<qint64> next;
    // 0 means no bound when passed in, and nothing left to look at when it comes back in
    // continueBelow.
    qint64 below = 0;
    // Traced: the first step looks at 7, 6, 5 and finds 7 and 5; the second, below 5, looks at 4,
    // 3, 2 and finds 3; the third, below 2, finds 1 and reports 0. The limit of ten steps keeps a
    // continueBelow that never falls from hanging the test.
    do {
        const OrderRegister::Window w = s.reg.searchWindow("НЕЧЁТ", {}, {}, 10, below, 3);
        found.append(numbers(w.orders));
        next.append(w.continueBelow);
        below = w.continueBelow;
    } while (below > 0 && found.size() < 10);
    QCOMPARE(found, QList<QList<qint64>>({{7, 5}, {3}, {1}}));
    QCOMPARE(next, QList<qint64>({5, 2, 0}));
    // A full window ends at its last order.
    QCOMPARE(s.reg.searchWindow("", {}, {}, 2, 0, 3).continueBelow, 6);
}

// What a salesperson types finds the order however its name or telephone number is spelt:
// letters in any case (as Unicode folds it), «е» for «ё» and back, a telephone number by its
// digits whatever stands between them, with or without the leading +7 or 8. On both stores.
void TstRegister::searchSpellings_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("withIndexes"); // the register's indexes made first, as the window does
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("found");
    // The numbers are those of the orders stored in searchSpellings(). «8912» finds order 1, kept
    // as +7 912, and «84» finds order 3, kept as (495) with no prefix. «[» and «?» stand for
    // themselves: the first is in the name of order 4, the second nowhere. «0505» finds order 505
    // by its number despite the leading zero.
    const QList<std::pair<QString, QList<qint64>>> rows = {
        {"Петр", {2, 1}},
        {"пётр", {2, 1}},
        {"ПЁТР", {2, 1}},
        {"алена", {2}},
        {"АЛЁНА", {2}},
        {"ǅukić", {3}},
        {"ǆUKIĆ", {3}},
        {"Ǆ", {3}},
        {"9123456789", {1}},
        {"89123456789", {1}},
        {"+7 (912) 345 67 89", {1}},
        {"8912", {1}},
        {"912-34", {1}},
        {"89001112233", {2}},
        {"+79001112233", {2}},
        {"9001112233", {2}},
        {"8 (495)", {3}},
        {"495 123-45", {3}},
        {"8 (495) 123", {3}},
        {"8 800", {}},
        {"петр 8", {}},
        {"912\u00a0345", {1}},
        {"8", {2, 1}},
        {"[", {4}},
        {"?", {}},
        {"79001112233", {2}},
        {"84", {3}},
        {"ΚΏΣΤΑΣ", {505}},
        {"\U0001040F", {505}},
        {"\u13A0", {505}},
        {"6-0-6", {505}},
        {"505", {505}},
        {"0505", {505}},
        {"ДОБ.", {505}},
        {"77", {505}},
    };
    // The store is part of the row's name, so a failure tells which of the two gave another
    // answer.
    for (const Kind kind : {Kind::Folder, Kind::Server}) {
        for (const auto &[text, found] : rows)
            QTest::addRow("%s, %s", kind == Kind::Folder ? "folder" : "server", qPrintable(text))
                << kind << false << text << found;
    }
    // The same texts once more with the indexes made: they may change how the server searches,
    // never what it finds.
    for (const auto &[text, found] : rows)
        QTest::addRow("server with its indexes, %s", qPrintable(text))
            << Kind::Server << true << text << found;
}

void TstRegister::searchSpellings()
{
    QFETCH(Kind, kind);
    QFETCH(bool, withIndexes);
    QFETCH(QString, text);
    QFETCH(QList<qint64>, found);
    // The server is started by the first row that needs it and kept for later ones. Without its
    // programs the row is skipped, but a server that is installed and does not start is a failure.
    if (kind == Kind::Server) {
        if (!m_server)
            m_server = std::make_unique<PgServer>();
        if (!m_server->binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    TData data;
    // The data module has to be pointed at the store before its connection is opened.
    s.attach(data);
    data.Db.open();
    OrderRegister reg(data.Db);
    reg.storeOrder(header(1, "Пётр Иванов", "+7 912 345-67-89"));
    reg.storeOrder(header(2, "ПЕТРОВА Алёна", "8-900-111-22-33"));
    reg.storeOrder(header(3, "ǅukić Ana", "(495) 123-45-67"));
    reg.storeOrder(header(4, "Рога [и] копыта", ""));
    // Letters whose case folding is not their lower case (the final sigma), past the first
    // 65536 characters (Deseret), folding to a letter before them (Cherokee); digits in a name,
    // a telephone written with letters and a non-breaking space.
    reg.storeOrder(header(505, "Κώστας 6-0-6 \U00010437\uAB70", "доб. 7\u00a07"));
    // Made after the orders are stored, so they are built over rows already in the tables.
    if (withIndexes)
        reg.ensureIndexes();
    QCOMPARE(numbers(reg.search(text)), found);
}

// What changes the orders after the folder's search index was made: this program, another
// one writing the order file, or the index file itself put back or removed.
enum class Change {
    // RenamedHere and DeletedHere go through the register, on the connection that also searches.
    RenamedHere,
    DeletedHere,
    // From here to NumberNotWhole the order file is written past the register, which learns of the
    // change only from the file.
    Renamed,
    TelephoneChanged,
    Added,
    Deleted,
    NumberNotWhole,
    // The order file is newer than the index: a copy with the old name replaces the current one.
    IndexPutBack,
    IndexRemoved,
    // A file is there under the right name but is no database, so its presence alone proves
    // nothing.
    IndexDamaged
};
Q_DECLARE_METATYPE(Change)

void TstRegister::searchIndexInStep_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("found");
    QTest::newRow("renamed here") << Change::RenamedHere << "сидор" << QList<qint64>{1};
    QTest::newRow("deleted here") << Change::DeletedHere << "иван" << QList<qint64>{};
    QTest::newRow("renamed by another program") << Change::Renamed << "сидор" << QList<qint64>{1};
    QTest::newRow("renamed by another program, old name")
        << Change::Renamed << "иван" << QList<qint64>{};
    QTest::newRow("telephone changed by another program")
        << Change::TelephoneChanged << "8 (495) 765" << QList<qint64>{1};
    QTest::newRow("added by another program") << Change::Added << "сидор" << QList<qint64>{3};
    QTest::newRow("deleted by another program") << Change::Deleted << "иван" << QList<qint64>{};
    // The row is written with the number 3.5 and must still be found; it comes back as order 3.
    QTest::newRow("number not whole, by another program")
        << Change::NumberNotWhole << "сидор" << QList<qint64>{3};
    QTest::newRow("index of an earlier state put back")
        << Change::IndexPutBack << "сидор" << QList<qint64>{1};
    QTest::newRow("index removed, order renamed meanwhile")
        << Change::IndexRemoved << "сидор" << QList<qint64>{1};
    QTest::newRow("index file damaged, order renamed meanwhile")
        << Change::IndexDamaged << "сидор" << QList<qint64>{1};
}

void TstRegister::searchIndexInStep()
{
    QFETCH(Change, change);
    QFETCH(QString, text);
    QFETCH(QList<qint64>, found);
    Session s;
    s.reg.storeOrder(header(1, "Пётр Иванов", "+7 912 345-67-89"));
    s.reg.storeOrder(header(2, "Анна Смирнова", "8-900-111-22-33"));
    // Searching before the change matters: it ensures that an index with the old name exists,
    // which the change then leaves behind.
    QCOMPARE(numbers(s.reg.search("ИВАН")), QList<qint64>{1});
    const QString index = QDir(s.fx.bdFolder()).filePath(QStringLiteral("ZakazSearch.db"));
    QVERIFY(QFileInfo::exists(index)); // beside the tables, in a file of its own
    const QString earlier = s.fx.root() + QStringLiteral("/earlier.db");
    // Done in SQL on the order file, so the index gets no word of it from the register.
    const QString rename = QStringLiteral(
        "UPDATE Zakaz SET ZName = 'Пётр Сидоров' WHERE ZNumber = 1");
    switch (change) {
    case Change::RenamedHere:
        s.reg.storeOrder(header(1, "Пётр Сидоров"), 1);
        break;
    case Change::DeletedHere:
        s.reg.deleteOrder(1);
        break;
    case Change::Renamed:
        s.fx.exec(QStringLiteral("Zakaz"), rename);
        break;
    case Change::TelephoneChanged:
        s.fx.exec(QStringLiteral("Zakaz"),
                  QStringLiteral(
                      "UPDATE Zakaz SET ZTelephone = '(495) 765-43-21' WHERE ZNumber = 1"));
        break;
    case Change::Added:
        s.fx.insert(QStringLiteral("Zakaz"), {{"ZNumber", 3.0}, {"ZName", "Сидоров"}});
        break;
    case Change::Deleted:
        s.fx.exec(QStringLiteral("Zakaz"), QStringLiteral("DELETE FROM Zakaz WHERE ZNumber = 1"));
        break;
    case Change::NumberNotWhole:
        s.fx.insert(QStringLiteral("Zakaz"), {{"ZNumber", 3.5}, {"ZName", "Сидоров"}});
        break;
    case Change::IndexPutBack:
        // The copy is taken while order 1 is still Иванов. The rename that follows brings the real
        // index up to date, and only then does the old copy take its place.
        QVERIFY(QFile::copy(index, earlier));
        s.reg.storeOrder(header(1, "Пётр Сидоров"), 1);
        s.data.Db.close();
        // QFile::copy does not overwrite, so the current index has to be removed first, with the
        // connection closed.
        QVERIFY(QFile::remove(index));
        QVERIFY(QFile::copy(earlier, index));
        s.data.Db.open();
        break;
    case Change::IndexRemoved:
    case Change::IndexDamaged:
        s.data.Db.close();
        QVERIFY(QFile::remove(index));
        if (change == Change::IndexDamaged) {
            QFile f(index);
            // 4096 bytes of x lack the header that a SQLite file starts with, which is checked for
            // further down.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(4096, 'x')) == 4096);
        }
        // The rename happens while the connection is closed and no usable index exists, so the new
        // name can come only from the orders themselves.
        s.fx.exec(QStringLiteral("Zakaz"), rename);
        s.data.Db.open();
        break;
    }
    QCOMPARE(numbers(s.reg.search(text)), found);
    QCOMPARE(numbers(s.reg.search(text)), found); // as found again, the index now in step
    {
        QFile f(index); // made anew where it was missing or damaged
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The length is given because the header ends in a zero byte, which counts among its 16
        // bytes.
        QCOMPARE(f.read(16), QByteArray("SQLite format 3\0", 16));
    }
    // Orders are stored whatever became of the index.
    QCOMPARE(s.reg.storeOrder(header(9, "Олег Иванов")), 9);
    // A new order must be findable too, after any of the changes above: an index that was repaired
    // has to go on taking orders.
    QCOMPARE(numbers(s.reg.search("олег")), QList<qint64>{9});
}

void TstRegister::tablesWithoutRegisterIndexes_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstRegister::tablesWithoutRegisterIndexes()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Server) {
        if (!m_server)
            m_server = std::make_unique<PgServer>();
        if (!m_server->binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    TData data;
    s.attach(data);
    data.Db.open();
    OrderRegister reg(data.Db);
    reg.storeOrder(header(1, "Иванов"));
    reg.storeOrder(header(2, "Петров"));
    // Where the indexes are there, nothing is asked of the store.
    QCOMPARE(errorOf([&] { reg.ensureIndexes(); }), QString());
    // The indexes are dropped with the data module's connection closed, so the register meets the
    // tables without them when it opens again.
    data.Db.close();
    s.dropIndex("Zakaz", "ZakazNumber");
    s.dropIndex("Zakaz", "ZakazDateIn");
    data.Db.open();
    QVERIFY(!s.indexes("Zakaz").contains("ZakazNumber"));
    // Missing indexes may cost time but not answers: listing, searching and numbering work before
    // any are made.
    QCOMPARE(numbers(reg.search("")), QList<qint64>({2, 1}));
    QCOMPARE(numbers(reg.search("иван")), QList<qint64>({1}));
    QCOMPARE(reg.nextFreeNumber(), 3);
    // Added when the tables can be written, in the store's own dialect.
    QCOMPARE(errorOf([&] { reg.ensureIndexes(); }), QString());
    QCOMPARE(numbers(reg.search("петр")), QList<qint64>({2}));
    const QStringList indexes = s.indexes("Zakaz");
    QVERIFY2(indexes.contains("ZakazNumber") && indexes.contains("ZakazDateIn"),
             qPrintable(indexes.join(' ')));
    // A new connection that calls ensureIndexes() again must find them in place: no error, and the
    // same list of indexes as before.
    data.Db.close();
    data.Db.open();
    QCOMPARE(errorOf([&] { reg.ensureIndexes(); }), QString());
    QCOMPARE(s.indexes("Zakaz"), indexes);
}

void TstRegister::payment_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("advance");
    QTest::addColumn<double>("remainder");
    // 300 + 400.25 = 700.25 paid and 900.5 - 400.25 = 500.25 left. Quarters and halves are exact
    // in binary, so no rounding enters the comparison.
    QTest::newRow("part") << 400.25 << QString() << 700.25 << 500.25;
    // The limit itself is allowed: 900.5 leaves exactly 0.
    QTest::newRow("the whole remainder") << 900.5 << QString() << 1200.5 << 0.0;
    // 0.01 over the remainder is already refused, and both sums stay as header() set them.
    QTest::newRow("more than the remainder")
        << 900.51 << "Сумма оплаты больше остатка по заказу" << 300.0 << 900.5;
    QTest::newRow("zero") << 0.0 << "Сумма оплаты должна быть больше нуля" << 300.0 << 900.5;
    QTest::newRow("negative") << -5.0 << "Сумма оплаты должна быть больше нуля" << 300.0 << 900.5;
}

void TstRegister::payment()
{
    QFETCH(double, amount);
    QFETCH(QString, error);
    QFETCH(double, advance);
    QFETCH(double, remainder);
    Session s;
    s.reg.storeOrder(header(1, "Иванов"));
    QCOMPARE(errorOf([&] { s.reg.recordPayment(1, amount); }), error);
    QCOMPARE(s.fx.rows(QStringLiteral("Zakaz"), {"ZAvans", "ZOstatok"}),
             QList<QVariantList>({{advance, remainder}}));
    // The amount is a valid one, so the missing order is the only reason to refuse.
    QCOMPARE(errorOf([&] { s.reg.recordPayment(2, 1); }), QStringLiteral("Заказ № 2 не найден"));
}

void TstRegister::copyIntoCurrent()
{
    Session s;
    s.fx.addItem(0, 1000, 2000, 500.5, "Профиль А", "Механизм", "Замок", "Уголок");
    s.fx.addItem(0, 1200, 1000, 321.25, "Профиль Б");
    s.reg.storeOrder(header(4, "Иванов"));
    // Added after order 4 took the first two items, so it is alone in the current order. Copying
    // must add to it, not replace it.
    s.fx.addItem(0, 10, 10, 1, "Уже в заказе");
    QCOMPARE(s.reg.copyIntoCurrent(4), 2);
    const QStringList cols
        = {"ZID", "RWidth", "RHeigth", "RProfil", "RMexanizm", "RLock", "RAtributs", "RPrice"};
    // Sorted by ID the rows are: 0 and 1 of order 4, 2 the item already being collected, 3 and 4
    // the copies.
    const QList<QVariantList> rows = s.fx.rows(QStringLiteral("Davirid"), cols, "ID");
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.at(3),
             QVariantList({0, 1000, 2000, "Профиль А", "Механизм", "Замок", "Уголок", 500.5}));
    // The comparison starts after ZID, the one column in which a copy differs: 4 in the original,
    // 0 in the copy.
    QCOMPARE(rows.at(4).mid(1), rows.at(1).mid(1));
    QCOMPARE(rows.at(4).at(0), QVariant(0));
    QCOMPARE(rows.at(0).at(0), QVariant(4)); // the stored order keeps its own
    QCOMPARE(errorOf([&] { s.reg.copyIntoCurrent(9); }), QStringLiteral("Заказ № 9 не найден"));
}

void TstRegister::deleteOrder()
{
    Session s;
    // A store takes the items at 0, so adding one before each store gives orders 1 and 2 an item
    // apiece, and the last one stays in the order being collected.
    s.fx.addItem(0, 1000, 2000, 500);
    s.reg.storeOrder(header(1, "Иванов"));
    s.fx.addItem(0, 1000, 2000, 500);
    s.reg.storeOrder(header(2, "Петров"));
    s.fx.addItem(0, 1000, 2000, 500);
    s.reg.deleteOrder(1);
    QCOMPARE(s.fx.rows(QStringLiteral("Zakaz"), {"ZNumber"}), QList<QVariantList>({{2.0}}));
    QCOMPARE(s.itemOrders(), QList<qint64>({2, 0}));
    QCOMPARE(errorOf([&] { s.reg.deleteOrder(1); }), QStringLiteral("Заказ № 1 не найден"));
    // 0 has to be refused although an item carries it: those are the items of the order being
    // collected, and deleting by that number would empty it.
    QCOMPARE(errorOf([&] { s.reg.deleteOrder(0); }), QStringLiteral("Заказ № 0 не найден"));
    QCOMPARE(s.itemOrders(), QList<qint64>({2, 0}));
}

void TstRegister::customers()
{
    Session s;
    OrderHeader a = header(1, "Иванов", "111");
    a.address = "Старый адрес";
    s.reg.storeOrder(a);
    s.reg.storeOrder(header(2, "Иванова", "222"));
    OrderHeader b = header(3, "Иванов", "333");
    b.address = "Новый адрес";
    s.reg.storeOrder(b);
    s.reg.storeOrder(header(4, "Петров", "444"));
    const QList<OrderHeader> found = s.reg.customers("иван");
    // Three orders match, but Иванов placed two of them and is offered once.
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).name, QStringLiteral("Иванов")); // once, with its latest order's details
    QCOMPARE(found.at(0).address, QStringLiteral("Новый адрес"));
    QCOMPARE(found.at(0).telephone, QStringLiteral("333"));
    QCOMPARE(found.at(1).name, QStringLiteral("Иванова"));
    QVERIFY(s.reg.customers("ванов").isEmpty()); // names are offered by their start
}

// A list that a damaged table file cuts off in the middle is an error, never a shorter list:
// the items of an order read one at a time stop at the damaged page.
void TstRegister::damagedFileCutsNoListShort()
{
    Session s;
    QList<QVariantList> rows;
    // 300 rows with 200 characters of text come to at least 60000 bytes, well over the eight pages
    // demanded below, so the items spread over many pages.
    for (int i = 0; i < 300; ++i)
        rows.append({5, 1000 + i, 1000, 10.0, QString(200, QLatin1Char('a' + i % 26))});
    s.fx.insertRows(QStringLiteral("Davirid"),
                    {"ZID", "RWidth", "RHeigth", "RPrice", "RProfil"},
                    rows);
    // Closed before the file is overwritten, so that the items are read from the damaged file and
    // not from pages the connection still holds.
    s.data.Db.close();
    {
        // The last page of the file, which holds the last items, overwritten.
        QFile f(s.fx.tableFile(QStringLiteral("Davirid")));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 8 * 4096);
        // Only the last 4096 bytes are hit. The start of the file stays whole, so the table still
        // opens and the reading fails part of the way through.
        QVERIFY(f.seek(f.size() - 4096));
        f.write(QByteArray(4096, '\xA5'));
    }
    s.data.Db.open();
    const QString error = errorOf([&] { s.reg.items(5); });
    // The text after this start is left open; what matters is that reading raised an error instead
    // of returning the items before the damage.
    QVERIFY2(error.startsWith(
                 QStringLiteral("Не удалось прочитать изделия заказа: файл таблицы повреждён")),
             qPrintable(error));
}

// No case here shows a window, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TstRegister)
#include "tst_register.moc"
