/*
 * Spells whole numbers and rouble amounts in Russian words. An amount is first rounded to kopecks
 * through Currency; its whole roubles go to numberInWords, which takes off the sign and has the
 * rest split into three-digit groups, largest first. Each group adds its words to one shared list,
 * followed by the scale noun in the form russianPlural picks. The list is joined with single
 * spaces at the end, so an empty word in it would show as a double space.
 */
#include "AmountInWords.h"

#include "Currency.h"

#include <QStringList>

#include <array>
#include <cstdlib>

namespace {

// Indexed by the number itself up to 19, since 11 to 19 are single words. 1 and 2 are masculine
// here; appendHundreds supplies the feminine forms.
const std::array<const char *, 20>
    kUnits{"",           "один",        "два",        "три",          "четыре",
           "пять",       "шесть",       "семь",       "восемь",       "девять",
           "десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
           "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
// Entries 0 and 1 are placeholders: below 20 the words come from kUnits.
const std::array<const char *, 10> kTens{"",
                                         "",
                                         "двадцать",
                                         "тридцать",
                                         "сорок",
                                         "пятьдесят",
                                         "шестьдесят",
                                         "семьдесят",
                                         "восемьдесят",
                                         "девяносто"};
const std::array<const char *, 10> kHundreds{"",
                                             "сто",
                                             "двести",
                                             "триста",
                                             "четыреста",
                                             "пятьсот",
                                             "шестьсот",
                                             "семьсот",
                                             "восемьсот",
                                             "девятьсот"};

// The words of 1..999 appended to `out`.
void appendHundreds(QStringList &out, int n, bool feminine)
{
    // n must not exceed 999, or the index would run past the table.
    if (n >= 100)
        out << QString::fromUtf8(kHundreds[size_t(n / 100)]);
    n %= 100;
    if (n >= 20) {
        out << QString::fromUtf8(kTens[size_t(n / 10)]);
        n %= 10;
    }
    if (n == 0)
        return;
    // Just 1 and 2 differ by gender. 21 arrives here as 1 and gives "одна", while 11 and 12 arrive
    // whole and keep their common form.
    if (feminine && n == 1)
        out << QStringLiteral("одна");
    else if (feminine && n == 2)
        out << QStringLiteral("две");
    else
        out << QString::fromUtf8(kUnits[size_t(n)]);
}

struct Scale
{
    qint64 size;
    bool feminine;
    const char *one, *few, *many;
};

// Thousands are feminine ("одна тысяча", "две тысячи"); millions and above masculine.
const std::array<Scale, 6> kScales{{
    {1000000000000000000LL, false, "квинтиллион", "квинтиллиона", "квинтиллионов"},
    {1000000000000000LL, false, "квадриллион", "квадриллиона", "квадриллионов"},
    {1000000000000LL, false, "триллион", "триллиона", "триллионов"},
    {1000000000LL, false, "миллиард", "миллиарда", "миллиардов"},
    {1000000LL, false, "миллион", "миллиона", "миллионов"},
    {1000LL, true, "тысяча", "тысячи", "тысяч"},
}};

// Relies on kScales running from largest to smallest, as each step leaves the remainder for the
// next. `feminine` applies to the last three digits alone; higher groups take the gender of their
// scale noun.
void appendNumber(QStringList &out, quint64 n, bool feminine)
{
    for (const Scale &s : kScales) {
        const quint64 size = quint64(s.size);
        // Skips a zero group: in 45000017 the remainder after the millions is 17, so thousands are
        // not mentioned.
        if (n < size)
            continue;
        const int group = int(n / size); // below 1000: each scale takes three digits
        appendHundreds(out, group, s.feminine);
        out << russianPlural(group,
                             QString::fromUtf8(s.one),
                             QString::fromUtf8(s.few),
                             QString::fromUtf8(s.many));
        n %= size;
    }
    if (n > 0)
        appendHundreds(out, int(n), feminine);
}

} // namespace

QString russianPlural(qint64 count, const QString &one, const QString &few, const QString &many)
{
    // Negated as unsigned, because the lowest qint64 has no positive counterpart in qint64.
    const quint64 n = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    const quint64 lastTwo = n % 100;
    const quint64 last = n % 10;
    // Must come before the tests of the last digit: 111 ends in 1 but takes `many`.
    if (lastTwo >= 11 && lastTwo <= 14)
        return many;
    if (last == 1)
        return one;
    if (last >= 2 && last <= 4)
        return few;
    return many;
}

QString numberInWords(qint64 value, bool feminine)
{
    // appendNumber writes nothing for zero, so the word is given here.
    if (value == 0)
        return QStringLiteral("ноль");
    QStringList words;
    if (value < 0)
        words << QStringLiteral("минус");
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    appendNumber(words, magnitude, feminine);
    return words.join(QLatin1Char(' '));
}

QString rublesInWords(double amount)
{
    // Whole kopecks from the ten-thousandths of Currency, half a kopeck away from zero.
    const qint64 raw = Currency::fromDouble(amount).raw;
    // Integer division drops the fraction, so each sign adds its half on its own side: 50 gives 1
    // and -50 gives -1.
    const qint64 totalKopecks = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    const qint64 rubles = totalKopecks / 100;
    // The remainder has the sign of the total: -150 kopecks split into -1 rouble and -50, shown as
    // 50.
    const int kopecks = int(std::llabs(totalKopecks % 100));

    QString text = numberInWords(rubles);
    // At -50 kopecks the roubles are 0 and numberInWords gives "ноль" without a sign.
    if (totalKopecks < 0 && rubles == 0)
        text = QStringLiteral("минус ") + text;
    text += QLatin1Char(' ')
            + russianPlural(rubles,
                            QStringLiteral("рубль"),
                            QStringLiteral("рубля"),
                            QStringLiteral("рублей"));
    text += QLatin1Char(' ') + QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0'));
    text += QLatin1Char(' ')
            + russianPlural(kopecks,
                            QStringLiteral("копейка"),
                            QStringLiteral("копейки"),
                            QStringLiteral("копеек"));
    // There is always a first letter, as numberInWords returns at least one word.
    text[0] = text[0].toUpper();
    return text;
}
