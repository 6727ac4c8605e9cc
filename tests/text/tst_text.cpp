/*
 * Runs tables of values through the number, money and wording functions and compares the results
 * with exact texts or raw counts. A slot ending in _data fills the rows; the slot of the same name
 * without the ending then runs once per row and reads the columns back by name with QFETCH. Before
 * the first table, initTestCase tries to put LC_NUMERIC under a decimal comma, so that a
 * conversion leaning on the C library's separator gives a wrong text here. Two of the tests also
 * change the default QLocale or CurrencyString(), which the whole process shares, and put the
 * earlier value back at their end.
 */
#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "text/AmountInWords.h"
#include "text/Currency.h"
#include "text/NumText.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Makes a C library locale with a decimal comma LC_NUMERIC, as a Russian system gives it to
// the program (QCoreApplication takes the C locale from the environment). Builds one with
// localedef when none is installed. Returns false when the system has none to offer.
bool useCommaCLocale(QTemporaryDir &dir)
{
    // setlocale() applies a name as well as testing it: the first one it accepts stays in force,
    // so the loop can return at once. Systems differ in how they spell the encoding, hence both
    // forms.
    for (const char *name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    // localedef compiles a locale from its source text, so the ru_RU source must be there as well
    // as the tool. An invalid dir means there is nowhere to write the result.
    if (localedef.isEmpty() || !QFile::exists(QStringLiteral("/usr/share/i18n/locales/ru_RU"))
        || !dir.isValid())
        return false;
    QProcess p;
    // An output path with a slash makes localedef write a directory there instead of adding to the
    // system's locale archive, so no special rights are needed. The directory bears the very name
    // that setlocale() is asked for below.
    p.start(localedef, {"-i", "ru_RU", "-f", "UTF-8", dir.filePath(QStringLiteral("ru_RU.UTF-8"))});
    // The exit code is not read: the final setlocale() decides, returning null when no usable
    // locale came out.
    p.waitForFinished(60000);
    // The C library looks in LOCPATH for compiled locales, so it has to be set before the next
    // setlocale() call.
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    return std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
}

// snprintf takes its separator from LC_NUMERIC, which makes this a probe of the C locale in force:
// 1.5 gives "1.5" under "C" and "1,5" under a Russian one.
QString cNumber(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return QString::fromLatin1(buf);
}

} // namespace

// Qt Test finds the private slots through the meta-object and calls them in the order declared,
// with initTestCase before and cleanupTestCase after them. A test function declared outside that
// section is not run.
class TstText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void commaCLocaleInForce();
    void currencyFromDouble_data();
    void currencyFromDouble();
    void currencyToDoubleIsExact();
    void money_data();
    void money();
    void displayTextsFollowLocaleAndSuffix_data();
    void displayTextsFollowLocaleAndSuffix();
    void currencyDecimalsFollowTheLocale_data();
    void currencyDecimalsFollowTheLocale();
    void fixed_data();
    void fixed();
    void general_data();
    void general();
    void decimalInput_data();
    void decimalInput();
    void printedNumbersTypeBack_data();
    void printedNumbersTypeBack();
    void errorDisplayText_data();
    void errorDisplayText();
    void rublesInWords_data();
    void rublesInWords();

private:
    // A member rather than a local of initTestCase, because the directory is deleted with its
    // QTemporaryDir and a locale built there should last as long as the tests.
    QTemporaryDir m_localeDir;
    // Kept instead of asserted: on a system without such a locale the text cases still run, and
    // commaCLocaleInForce reports the lack as a skip.
    bool m_commaCLocale = false;
};

// Every text case runs under a C library locale with a decimal comma: the texts depend on
// QLocale only.
void TstText::initTestCase()
{
    m_commaCLocale = useCommaCLocale(m_localeDir);
}

void TstText::cleanupTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
}

void TstText::commaCLocaleInForce()
{
    if (!m_commaCLocale)
        QSKIP("this system offers no C library locale with a decimal comma");
    // Proves the premise of the other cases. Under a C locale with a point they would pass even if
    // a conversion used printf.
    QCOMPARE(cNumber(1.5), QStringLiteral("1,5"));
}

void TstText::currencyFromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("raw");
    // 132.25 * 10000 is exactly 1322500, so no rounding takes part.
    QTest::newRow("whole") << 132.25 << qint64(1322500);
    QTest::newRow("five decimals down") << 1.23454 << qint64(12345);
    QTest::newRow("five decimals up") << 1.23456 << qint64(12346);
    // each of these times 10000 is an exact half in double: ties go to the even neighbour
    QTest::newRow("tie 0.5 to even") << 0.00005 << qint64(0);
    // 0.00025 * 10000 is 2.5, halfway between 2 and 3, and goes to 2. Rounding halves away from
    // zero would give 3.
    QTest::newRow("tie 2.5 to even") << 0.00025 << qint64(2);
    QTest::newRow("tie 3.5 to even") << 0.00035 << qint64(4);
    QTest::newRow("tie 20001.5 to even") << 2.00015 << qint64(20002);
    // -4.5 goes to -4, the even neighbour, which here is the one nearer zero.
    QTest::newRow("negative tie") << -0.00045 << qint64(-4);
    // On paper this is 1.5 and would go to the even 2, but the product in double lies just under
    // the half, so the nearest whole number is 1.
    QTest::newRow("product below the half") << 0.00015 << qint64(1);
    QTest::newRow("negative") << -12.34567 << qint64(-123457);
}

void TstText::currencyFromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, raw);
    QCOMPARE(Currency::fromDouble(value).raw, raw);
}

void TstText::currencyToDoubleIsExact()
{
    QCOMPARE(Currency::fromRaw(1322500).toDouble(), 132.25);
    QCOMPARE(Currency::fromRaw(-1).toDouble(), -0.0001);
    QCOMPARE(Currency::fromDouble(Currency::fromRaw(123456789).toDouble()).raw, qint64(123456789));
}

void TstText::money_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("expected");
    // The ru_RU locale puts a no-break space between digit groups and before the currency. An
    // ordinary space in the expected text would fail the comparison while looking the same.
    const QString nb(QChar(0x00A0));
    QTest::newRow("ru grouping and suffix")
        << "ru_RU" << 1234.5 << 2 << "р." << QString("1" + nb + "234,50" + nb + "р.");
    QTest::newRow("ru negative") << "ru_RU" << -1100.0 << 2 << "р."
                                 << QString("-1" + nb + "100,00" + nb + "р.");
    // moneyText swaps a placeholder for the suffix after Qt has laid out the text, so an empty
    // suffix still leaves the locale's no-break space behind the digits.
    QTest::newRow("ru empty suffix") << "ru_RU" << 0.0 << 2 << "" << QString("0,00" + nb);
    // Negative decimals ask for the locale's own number of currency decimals, which is 2 for
    // ru_RU.
    QTest::newRow("ru currency decimals")
        << "ru_RU" << 12.5 << -1 << "₽" << QString("12,50" + nb + "₽");
    QTest::newRow("en positive") << "en_US" << 1600.0 << 2 << "$"
                                 << "$1,600.00";
    // The brackets replace the minus sign: this is how en_US writes negative currency.
    QTest::newRow("en negative") << "en_US" << -5.0 << 2 << "$"
                                 << "($5.00)";
    QTest::newRow("C no grouping") << "C" << 1234.5 << 2 << "у.е."
                                   << "1234.50у.е.";
    // 10 significant digits first, then two decimals
    QTest::newRow("significant first") << "en_US" << 12345678.126 << 2 << ""
                                       << "12,345,678.13";
    // Ten digits of 123456789012.345 are 1234567890, and the two integer places left over are
    // filled with zeros, giving 123456789000. The two decimals are added after that.
    QTest::newRow("significant cut") << "en_US" << 123456789012.345 << 2 << ""
                                     << "123,456,789,000.00";
    // The double nearest 1.005 lies slightly below it, so rounding it straight to two decimals
    // would give 1.00. Ten significant digits first make it 1.005000000, and then the third
    // decimal, a 5, rounds up to 1.01.
    QTest::newRow("half rounds away from zero") << "en_US" << 1.005 << 2 << ""
                                                << "1.01";
}

void TstText::money()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, suffix);
    QFETCH(QString, expected);
    QCOMPARE(moneyText(value, decimals, 10, suffix, QLocale(locale)), expected);
}

// The same values shown again after the currency suffix or the default locale changed read
// as the new suffix and locale make them.
void TstText::displayTextsFollowLocaleAndSuffix_data()
{
    // The two lists run in parallel, one entry per step. Rows that come back to their first suffix
    // or locale also catch a text kept from the step between.
    QTest::addColumn<QStringList>("locales");
    QTest::addColumn<QStringList>("suffixes");
    QTest::newRow("suffix changes")
        << QStringList{"ru_RU", "ru_RU", "ru_RU"} << QStringList{"р.", "$", "р."};
    QTest::newRow("locale changes")
        << QStringList{"ru_RU", "en_US", "ja_JP", "ru_RU"} << QStringList{"р.", "р.", "р.", "р."};
    QTest::newRow("both change") << QStringList{"en_US", "ru_RU"} << QStringList{"$", "₽"};
}

void TstText::displayTextsFollowLocaleAndSuffix()
{
    QFETCH(QStringList, locales);
    QFETCH(QStringList, suffixes);
    // A default-constructed QLocale is a copy of the current default, so it can restore that
    // default at the end.
    const QLocale before;
    const QString suffixBefore = CurrencyString();
    // 1234.5 stands twice so that its second showing is answered from the texts moneyDisplayText
    // keeps.
    const QList<double> values{1234.5, 0.0, -7.25, 1234.5, 99999999.99};
    for (int i = 0; i < locales.size(); ++i) {
        QLocale::setDefault(QLocale(locales.at(i)));
        CurrencyString() = suffixes.at(i);
        for (double v : values) {
            // moneyText keeps no texts, so with the same -1 decimals and 15 digits it serves as
            // the reference for the version that does.
            QCOMPARE(moneyDisplayText(v),
                     moneyText(v, -1, 15, suffixes.at(i), QLocale(locales.at(i))));
            QVERIFY(moneyDisplayText(v).contains(suffixes.at(i)));
        }
    }
    // NaN is unequal even to itself and so could not be found again as a key; moneyDisplayText
    // hands such values to moneyText before it looks anything up.
    QCOMPARE(moneyDisplayText(qQNaN()), moneyText(qQNaN(), -1, 15, CurrencyString()));
    // Plain numbers follow the default locale as well, each precision its own text.
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    QCOMPARE(generalText(2.5), QStringLiteral("2,5"));
    QCOMPARE(generalText(1.26, 2), QStringLiteral("1,3"));
    // Same value and locale as the line above, with another digit count. The kept texts are keyed
    // by value and count together; keyed by value alone, this call would return "1,3".
    QCOMPARE(generalText(1.26, 15), QStringLiteral("1,26"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // The text "2,5" was kept for this value a few lines up. The changed locale has to discard it.
    QCOMPARE(generalText(2.5), QStringLiteral("2.5"));
    QCOMPARE(generalText(1.26, 2), QStringLiteral("1.3"));
    CurrencyString() = suffixBefore;
    QLocale::setDefault(before);
}

// Asked in turn about several locales (and the default one changed between calls), each
// answer is that locale's own.
void TstText::currencyDecimalsFollowTheLocale_data()
{
    QTest::addColumn<QStringList>("locales");
    QTest::addColumn<QList<int>>("decimals");
    // ja_JP shows yen without decimals, so the answer must change twice. currencyDecimals
    // remembers just the last locale asked about, and a stale 2 or 0 would show here.
    QTest::newRow("ru, ja, ru") << QStringList{"ru_RU", "ja_JP", "ru_RU"} << QList<int>{2, 0, 2};
    QTest::newRow("ja, ja, ru") << QStringList{"ja_JP", "ja_JP", "ru_RU"} << QList<int>{0, 0, 2};
    QTest::newRow("C, ja, en") << QStringList{"C", "ja_JP", "en_US"} << QList<int>{2, 0, 2};
}

void TstText::currencyDecimalsFollowTheLocale()
{
    QFETCH(QStringList, locales);
    QFETCH(QList<int>, decimals);
    const QLocale before;
    for (int i = 0; i < locales.size(); ++i) {
        const QLocale locale(locales.at(i));
        // Asked with the locale given, before it becomes the default; the later call without an
        // argument must agree.
        QCOMPARE(currencyDecimals(locale), decimals.at(i));
        // The default locale (what the grids' texts use) changed between two texts.
        QLocale::setDefault(locale);
        QCOMPARE(currencyDecimals(), decimals.at(i));
        const QString text = moneyDisplayText(1.0);
        const QString dp = locale.decimalPoint();
        // With two decimals 1.0 reads "1,00" in ru_RU, so the separator is followed by "00"; with
        // none, as in ja_JP, there is no such piece. The check ties the shown text to the count.
        QCOMPARE(text.contains(dp + "00"), decimals.at(i) == 2);
    }
    QLocale::setDefault(before);
}

void TstText::fixed_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ru area") << "ru_RU" << 1.8 << "1,80";
    QTest::newRow("ru zero") << "ru_RU" << 0.0 << "0,00";
    QTest::newRow("en no grouping") << "en_US" << 12345.678 << "12345.68";
    QTest::newRow("ru mass") << "ru_RU" << 25.2 << "25,20";
    // The first digit stands for 10^9, and the exponent 9 is below the precision of 10, so the
    // text stays positional. In the next row the exponent reaches 10 and the form with E takes
    // over.
    QTest::newRow("ten digits stay fixed") << "ru_RU" << 9999999999.0 << "9999999999,00";
    QTest::newRow("eleven digits use exponent") << "ru_RU" << 10000000000.0 << "1E10";
    // Ten digits of 12345678901 are 1.234567890; the trailing zero is dropped, and the two fixed
    // decimals do not apply in this form.
    QTest::newRow("exponent keeps digits") << "en_US" << 12345678901.0 << "1.23456789E10";
    // -0.125 is exact in binary, so this is a true half, and it goes away from zero. Ties to even
    // would give -0.12.
    QTest::newRow("negative") << "en_US" << -0.125 << "-0.13";
}

void TstText::fixed()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fixedText(value, 10, 2, QLocale(locale)), expected);
}

void TstText::general_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ru 12.5") << "ru_RU" << 12.5 << 15 << "12,5";
    QTest::newRow("whole") << "ru_RU" << 10.0 << 15 << "10";
    QTest::newRow("en 2.5") << "en_US" << 2.5 << 15 << "2.5";
    QTest::newRow("no grouping") << "en_US" << 1234567.25 << 15 << "1234567.25";
    QTest::newRow("shortest back") << "en_US" << 0.1 << 15 << "0.1";
    // The count covers the digits before the separator too: three there and seven after, with the
    // last 7 rounded up to 8 by the 89 that follows.
    QTest::newRow("ten digits") << "en_US" << 132.123456789 << 10 << "132.1234568";
    QTest::newRow("large exponent") << "en_US" << 1e20 << 15 << "1E20";
    // The exponent is -6, and positional text ends at -5. The next row, 0.00001, stands right on
    // that limit and is still written out.
    QTest::newRow("small exponent") << "ru_RU" << 0.0000012 << 15 << "1,2E-6";
    QTest::newRow("small positional") << "en_US" << 0.00001 << 15 << "0.00001";
    QTest::newRow("negative") << "ru_RU" << -3.75 << 15 << "-3,75";
    // Rounded up, these would lie beyond the largest double and could not be typed back.
    QTest::newRow("largest double, 15 digits cut")
        << "ru_RU" << std::numeric_limits<double>::max() << 15 << "1,79769313486231E308";
    // Rounding to one digit would give 2E308, which no double can hold, so the digits are cut
    // instead.
    QTest::newRow("largest double, one digit cut")
        << "en_US" << std::numeric_limits<double>::max() << 1 << "1E308";
    QTest::newRow("lowest double, 15 digits cut")
        << "en_US" << std::numeric_limits<double>::lowest() << 15 << "-1.79769313486231E308";
    // Seventeen digits read back as the same double, so ordinary rounding stands and nothing is
    // cut.
    QTest::newRow("near the largest, 17 digits exact")
        << "en_US" << std::numeric_limits<double>::max() << 17 << "1.7976931348623157E308";
}

void TstText::general()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(generalText(value, digits, QLocale(locale)), expected);
}

// In rows with valid false the value is a filler: decimalInput() then checks the error text and
// does not compare it.
void TstText::decimalInput_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("ru comma") << "ru_RU"
                              << "2,5" << true << 2.5;
    QTest::newRow("ru point fails") << "ru_RU"
                                    << "2.5" << false << 0.0;
    QTest::newRow("en point") << "en_US"
                              << "2.5" << true << 2.5;
    QTest::newRow("en comma fails") << "en_US"
                                    << "2,5" << false << 0.0;
    QTest::newRow("C point") << "C"
                             << "1500" << true << 1500.0;
    QTest::newRow("exponent") << "en_US"
                              << "1.5E3" << true << 1500.0;
    // Blanks are accepted at both ends, and the sign is matched apart from the digits.
    QTest::newRow("sign and blanks") << "ru_RU"
                                     << " -7,25 " << true << -7.25;
    QTest::newRow("empty fails") << "ru_RU"
                                 << "" << false << 0.0;
    QTest::newRow("letters fail") << "en_US"
                                  << "abc" << false << 0.0;
    // The accepted pattern has no place for group separators, so a grouped number is refused
    // rather than read as 1.5 or 1500.
    QTest::newRow("group separator fails") << "en_US"
                                           << "1,500.00" << false << 0.0;
    const double max = std::numeric_limits<double>::max();
    // Taken literally this exceeds the largest double, but it is exactly that double rounded up to
    // 15 digits. The reader therefore accepts it and returns the largest value.
    QTest::newRow("largest double, 15 digits") << "ru_RU"
                                               << "1,79769313486232E308" << true << max;
    // The allowance follows the number of digits typed: to ten digits the largest double rounds to
    // 1.797693135E308. The sign is put back afterwards.
    QTest::newRow("largest double, 10 digits, negative") << "C"
                                                         << "-1.797693135E308" << true << -max;
    QTest::newRow("largest double, 17 digits") << "C"
                                               << "1.7976931348623157E308" << true << max;
    // 14 digits and 295 zeros make a number of 309 digits, slightly below the largest double.
    // QCOMPARE lets doubles differ by about one part in 10^12, which covers the digits left out.
    QTest::newRow("largest double written out")
        << "C" << QString("17976931348623" + QString(295, '0')) << true << max;
    // One more in the fifteenth digit than the rounded largest double, ...232, so this is a true
    // overflow.
    QTest::newRow("just above the largest double's 15 digits fails")
        << "C"
        << "1.79769313486233E308" << false << 0.0;
    QTest::newRow("beyond the doubles fails") << "C"
                                              << "1E309" << false << 0.0;
    // The exponent does not fit a 64-bit integer, so it has to be refused before it can be
    // compared.
    QTest::newRow("huge exponent fails") << "C"
                                         << "1E99999999999999999999" << false << 0.0;
}

// Whatever the program prints for a number, typed back, gives that number (or, where digits
// were dropped in print, the nearest double to the printed text).
void TstText::printedNumbersTypeBack_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    const double max = std::numeric_limits<double>::max();
    // One locale with a decimal comma and one with a point. The locale is part of each row's name,
    // which keeps the names distinct.
    for (const char *locale : {"ru_RU", "C"}) {
        QTest::addRow("%s largest", locale) << locale << max;
        QTest::addRow("%s lowest", locale) << locale << -max;
        QTest::addRow("%s smallest normal", locale) << locale << std::numeric_limits<double>::min();
        QTest::addRow("%s 12.5", locale) << locale << 12.5;
    }
}

void TstText::printedNumbersTypeBack()
{
    QFETCH(QString, locale);
    QFETCH(double, value);
    const QLocale l(locale);
    // Three printers with 15 digits each. For the largest values the two fixed forms also switch
    // to the exponent, so the reader meets both shapes.
    const QString texts[] = {generalText(value, 15, l),
                             fixedText(value, 15, 2, l),
                             moneyEditText(value, l)};
    for (const QString &text : texts) {
        double back = 0;
        QVERIFY2(tryDecimalInput(text, &back, l), qPrintable(text));
        QVERIFY2(std::isfinite(back), qPrintable(text));
        // Small values are left out because two decimals print the smallest normal double as 0.00.
        // For the others 15 digits leave a relative error below 1e-14, even where the largest
        // double was cut instead of rounded.
        if (std::abs(value) > 1)
            QVERIFY2(std::abs(back - value) <= std::abs(value) * 1e-14, qPrintable(text));
    }
}

void TstText::decimalInput()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    if (valid) {
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the free function.
        QCOMPARE(::decimalInput(text, QLocale(locale)), value);
        return;
    }
    try {
        ::decimalInput(text, QLocale(locale));
        // Reached when nothing was thrown. QFAIL marks the row failed and returns from the slot.
        QFAIL("no error raised");
    } catch (const AppError &e) {
        // The message must quote the text as typed, blanks and separators included.
        QCOMPARE(e.text(), QStringLiteral("'%1' is not a valid floating point value").arg(text));
    }
}

void TstText::errorDisplayText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // A message without a full stop gets one when shown; the second row makes sure that an
    // existing one is not doubled.
    QTest::newRow("adds dot") << "Field 'PName' must have a value"
                              << "Field 'PName' must have a value.";
    QTest::newRow("keeps dot") << "Done."
                               << "Done.";
}

void TstText::errorDisplayText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QString got;
    // The lambda writes to the local variable got by reference, so the sink has to be cleared
    // before got goes out of scope.
    setErrorSink([&](const QString &t) { got = t; });
    QVERIFY(!guarded([&] { throw AppError(text); }));
    setErrorSink({});
    QCOMPARE(got, shown);
}

void TstText::rublesInWords_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("order form total") << 1600.0 << "Одна тысяча шестьсот рублей 00 копеек";
    QTest::newRow("zero") << 0.0 << "Ноль рублей 00 копеек";
    // The kopecks keep two digits, and the noun follows their number: 01 takes the same form as 1.
    QTest::newRow("one rouble, one kopeck") << 1.01 << "Один рубль 01 копейка";
    QTest::newRow("two roubles, two kopecks") << 2.02 << "Два рубля 02 копейки";
    QTest::newRow("four, twenty-four kopecks") << 4.24 << "Четыре рубля 24 копейки";
    // 11 ends in 1 and yet takes the form for many, unlike the 21 roubles two rows below.
    QTest::newRow("five, eleven kopecks") << 5.11 << "Пять рублей 11 копеек";
    QTest::newRow("eleven to fourteen take many") << 12.14 << "Двенадцать рублей 14 копеек";
    QTest::newRow("twenty-one, ninety-nine") << 21.99 << "Двадцать один рубль 99 копеек";
    QTest::newRow("hundred and eleven") << 111.0 << "Сто одиннадцать рублей 00 копеек";
    // Both genders in one number: "две" goes with the feminine thousands, "два" with the masculine
    // roubles.
    QTest::newRow("two thousand are feminine") << 2002.5 << "Две тысячи два рубля 50 копеек";
    QTest::newRow("eleven thousand") << 11000.0 << "Одиннадцать тысяч рублей 00 копеек";
    QTest::newRow("twenty-one thousand") << 21001.0 << "Двадцать одна тысяча один рубль 00 копеек";
    QTest::newRow("five thousand") << 5000.0 << "Пять тысяч рублей 00 копеек";
    QTest::newRow("one million") << 1000000.0 << "Один миллион рублей 00 копеек";
    QTest::newRow("two million three thousand")
        << 2003000.0 << "Два миллиона три тысячи рублей 00 копеек";
    // The thousands group is zero, so neither a number nor the noun for thousands may appear.
    QTest::newRow("millions without thousands")
        << 45000017.0 << "Сорок пять миллионов семнадцать рублей 00 копеек";
    QTest::newRow("one billion") << 1000000000.0 << "Один миллиард рублей 00 копеек";
    QTest::newRow("billions, every group")
        << 2222222222.22
        << "Два миллиарда двести двадцать два миллиона двести двадцать две тысячи двести "
           "двадцать два рубля 22 копейки";
    QTest::newRow("largest below a trillion")
        << 999999999999.0
        << "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
           "девятьсот девяносто девять тысяч девятьсот девяносто девять рублей 00 копеек";
    // 0.005 is 50 ten-thousandths, exactly half a kopeck, and goes up to 1.
    QTest::newRow("half a kopeck rounds up") << 0.005 << "Ноль рублей 01 копейка";
    QTest::newRow("kopecks only") << 0.99 << "Ноль рублей 99 копеек";
    QTest::newRow("negative remainder") << -1500.0 << "Минус одна тысяча пятьсот рублей 00 копеек";
    // The whole roubles are 0 and carry no sign, so the minus must come from the total in kopecks.
    QTest::newRow("negative kopecks only") << -0.5 << "Минус ноль рублей 50 копеек";
}

void TstText::rublesInWords()
{
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(::rublesInWords(amount), words);
}

// Builds a QCoreApplication without a GUI and runs the slots. Its constructor sets the C locale
// from the environment, which initTestCase then overrides for LC_NUMERIC. The moc output is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
