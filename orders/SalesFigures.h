#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Database;

// A period of the sales figures: whole days from `from` to `to`, both included (an order counts
// by the day it was taken, ZDateIn).
struct ReportPeriod
{
    QDate from, to;

    static ReportPeriod day(const QDate &day);
    // Monday to Sunday of the week that holds `day`.
    static ReportPeriod week(const QDate &day);
    // The first to the last day of the month that holds `day`.
    static ReportPeriod month(const QDate &day);
    // The days between the two, whichever comes first.
    static ReportPeriod range(const QDate &a, const QDate &b);

    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
    qint64 days() const { return isValid() ? from.daysTo(to) + 1 : 0; }
    // «10.03.2026» for one day, «01.03.2026 — 31.03.2026» for several.
    QString text() const;
};

// The figures of the orders taken in a period.
struct SalesTotals
{
    int orders = 0;
    double goods = 0.0;    // the orders' prices (ZPrice)
    double delivery = 0.0; // ZDostavka
    // No order holds a discount yet: always 0 until one is stored.
    double discounts = 0.0;
    // What the customers paid within the period, for any order: the payments by the day they
    // were paid, cancelled ones left out; an order stored before payments were kept as rows
    // (none of its own) counts its advance (ZAvans) on the day it was taken.
    double received = 0.0;
    double owed = 0.0; // what is still owed for them (ZOstatok)
    double total() const { return goods + delivery - discounts; }
};

// One line "by profile", "by mechanism" or "by accessory": the shutters (order items) sold with
// it and the sum of their prices. An item that names none counts under an empty name (not for
// accessories: an item without one counts under none).
struct SalesLine
{
    QString name;
    int count = 0;
    double sum = 0.0;
};

// The orders of one day (or one month) of the period.
struct SalesStep
{
    QDate first; // the day, or the first day of the month
    int orders = 0;
    double goods = 0.0, delivery = 0.0;
    double received = 0.0; // the payments of the day (month), as SalesTotals::received
    double total() const { return goods + delivery; }
};

// An order of the period of which something is still owed.
struct Debtor
{
    qint64 number = 0;
    QString name, telephone;
    QDate taken;
    double total = 0.0, paid = 0.0, owed = 0.0;
};

struct SalesReport
{
    ReportPeriod period;
    SalesTotals totals;
    // Highest sum first (then by name).
    QList<SalesLine> profiles, mechanisms, accessories;
    // Every day of the period, in order, days without orders among them; for a period longer
    // than kDailyUpTo days, every month (its first day, the first of the period for the first).
    enum class Step { Day, Month };
    Step step = Step::Day;
    QList<SalesStep> steps;
    // Most owed first (then by number).
    QList<Debtor> debtors;
    // The payments of the period by how they were paid (OrderProgress::paidByText, «аванс без
    // записи» for the advances of orders stored before payments were kept), most first: how
    // many and their sum.
    QList<SalesLine> payments;

    static constexpr int kDailyUpTo = 62;
};

// The sales figures of a period on either store, read in one consistent reading of the tables
// (one read transaction). Widgetless; bound statements only. Failures throw AppError with a
// Russian text.
class SalesFigures
{
public:
    explicit SalesFigures(Database &db);

    SalesReport report(const ReportPeriod &period) const;

    // The accessories an item's RAtributs names, as the calculator writes it ("A, B, "); a name
    // cut short by the field's size counts as written.
    static QStringList accessoryNames(const QString &attributesText);

private:
    Database &m_db;
};
