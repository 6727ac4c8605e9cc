#pragma once

#include "common/StoreFixture.h"

#include <QDate>

// Five orders around March 2026, each with its items and payments, an order without a date, the
// items of the order being collected and an order of which nothing is owed.
//   #1 Sat 28.02  999 + 1      paid 1000    owes 0       Сталь 999
//   #2 Sun 01.03  1000 + 200   paid 500     owes 700     Алюминий 55 600 (Ручной; Замок, Сетка),
//                                                        Алюминий 55 400 (Электро)
//   #3 Sun 15.03  2500.5 + 0   paid 2500.5  owes 0       Сталь 2500.5 (Электро; Сетка)
//   #4 Tue 31.03  300.25 + 100 paid 0       owes 400.25  Алюминий 55 300.25 (Ручной)
//   #5 Wed 01.04  5000 + 0     paid 1000    owes 4000    Сталь 5000 (Ручной; Замок)
inline void fillSales(StoreFixture &s)
{
    const auto order = [&](int number,
                           const QVariant &taken,
                           double price,
                           double delivery,
                           double paid,
                           double owed) {
        s.insert("Zakaz",
                 {{"ZNumber", double(number)},
                  {"ZName", QStringLiteral("Клиент %1").arg(number)},
                  {"ZTelephone", QStringLiteral("555-%1").arg(number)},
                  {"ZDateIn", taken},
                  {"ZPrice", price},
                  {"ZDostavka", delivery},
                  {"ZAvans", paid},
                  {"ZOstatok", owed}});
    };
    const auto item = [&](int zid,
                          const QString &profile,
                          const QString &mechanism,
                          const QString &attributes,
                          double price) {
        s.insert("Davirid",
                 {{"ZID", zid},
                  {"RWidth", 1000},
                  {"RHeigth", 1000},
                  {"RProfil", profile},
                  {"RMexanizm", mechanism},
                  {"RAtributs", attributes},
                  {"RPrice", price}});
    };
    order(1, QDate(2026, 2, 28), 999, 1, 1000, 0);
    order(2, QDate(2026, 3, 1), 1000, 200, 500, 700);
    order(3, QDate(2026, 3, 15), 2500.5, 0, 2500.5, 0);
    order(4, QDate(2026, 3, 31), 300.25, 100, 0, 400.25);
    order(5, QDate(2026, 4, 1), 5000, 0, 1000, 4000);
    order(6, QVariant(), 7777, 0, 0, 7777); // no date: in no period
    item(1, "Сталь", "Ручной", "", 999);
    item(2, "Алюминий 55", "Ручной", "Замок, Сетка, ", 600);
    item(2, "Алюминий 55", "Электро", "", 400);
    item(3, "Сталь", "Электро", "Сетка, ", 2500.5);
    item(4, "Алюминий 55", "Ручной", "", 300.25);
    item(5, "Сталь", "Ручной", "Замок, ", 5000);
    item(0, "Сталь", "Ручной", "Замок, ", 123); // the order being collected
    // Payments as dated rows (HHow: 0 cash, 1 card, 2 transfer); #3 and #4 have none (stored
    // before payments were kept: #3's advance counts on its day, #4 paid nothing).
    //   #1  700 cash 28.02, 300 card 02.03
    //   #2  500 cash 01.03, 300 transfer 20.03 cancelled
    //   #5  600 cash 01.04, 400 transfer 03.04
    const auto paid = [&](int number, const QDate &day, double amount, int how, bool cancelled) {
        s.insert("ZakazHistory",
                 {{"HZakaz", number},
                  {"HKind", 1},
                  {"HWhen", day.toString(Qt::ISODate) + "T10:00:00"},
                  {"HDate", day},
                  {"HAmount", amount},
                  {"HHow", how},
                  {"HCancelled", cancelled}});
    };
    paid(1, QDate(2026, 2, 28), 700, 0, false);
    paid(1, QDate(2026, 3, 2), 300, 1, false);
    paid(2, QDate(2026, 3, 1), 500, 0, false);
    paid(2, QDate(2026, 3, 20), 300, 2, true);
    paid(5, QDate(2026, 4, 1), 600, 0, false);
    paid(5, QDate(2026, 4, 3), 400, 2, false);
}
