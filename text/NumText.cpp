#include "NumText.h"

#include "base/AppError.h"

#include <QHash>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

QString &CurrencyString()
{
    static QString s = QLocale::system().currencySymbol();
    return s;
}

void resetCurrencyString()
{
    CurrencyString() = QLocale::system().currencySymbol();
}

namespace {

// Decimal digits of a value rounded to `significant` digits: mantissa digits (no dot) and the
// decimal exponent of the first digit. The rounding is done on the exact binary value, so every
// later step works on decimal digits only.
struct Digits
{
    bool negative = false;
    QByteArray digits; // at least one digit, no leading zero unless the value is 0
    int exponent = 0;  // value = 0.d1d2d3... * 10^(exponent+1)
};

Digits toDigits(double value, int significant, bool cutBeyondLargest = true)
{
    Digits d;
    if (significant < 1)
        significant = 1;
    if (significant > 40)
        significant = 40;
    // std::to_chars, unlike printf, ignores the C library's LC_NUMERIC, which QCoreApplication
    // takes from the environment ("1,25e-01" under a Russian system locale).
    char buf[64];
    const auto res = std::to_chars(buf,
                                   buf + sizeof buf,
                                   value,
                                   std::chars_format::scientific,
                                   significant - 1);
    QByteArray s(buf, res.ec == std::errc() ? int(res.ptr - buf) : 0);
    if (s.isEmpty())
        s = "0e+00";
    // Rounding near the largest double can give a text beyond it ("2E308"), which no one can
    // type back: such a value is cut to `significant` digits instead of rounded.
    double back = 0;
    if (cutBeyondLargest
        && std::from_chars(s.constData(), s.constData() + s.size(), back).ec
               == std::errc::result_out_of_range) {
        const auto exact
            = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 40);
        s = QByteArray(buf, int(exact.ptr - buf));
        const int dot = s.indexOf('.');
        const int e = s.indexOf('e');
        if (dot >= 0 && e > dot)
            s.remove(dot + significant, e - dot - significant); // "d." and significant-1 digits
    }
    if (s.startsWith('-')) {
        d.negative = true;
        s.remove(0, 1);
    }
    const int e = s.indexOf('e');
    QByteArray mant = s.left(e);
    mant.replace(".", "");
    d.exponent = s.mid(e + 1).toInt();
    d.digits = mant;
    // drop trailing zeros, keep one digit
    while (d.digits.size() > 1 && d.digits.endsWith('0'))
        d.digits.chop(1);
    if (d.digits == "0") {
        d.exponent = 0;
        d.negative = false;
    }
    return d;
}

// Rounds decimal digits to `decimals` places, halves away from zero; returns the plain
// positional text with '.' and exactly `decimals` decimals.
QByteArray roundPositional(const Digits &d, int decimals)
{
    // integer part digits and fraction digits
    QByteArray intPart, frac;
    const int intLen = d.exponent + 1;
    if (intLen <= 0) {
        intPart = "0";
        frac = QByteArray(-intLen, '0') + d.digits;
    } else if (intLen >= d.digits.size()) {
        intPart = d.digits + QByteArray(intLen - d.digits.size(), '0');
    } else {
        intPart = d.digits.left(intLen);
        frac = d.digits.mid(intLen);
    }
    bool roundUp = false;
    if (frac.size() > decimals) {
        roundUp = frac.at(decimals) >= '5';
        frac.truncate(decimals);
    }
    while (frac.size() < decimals)
        frac.append('0');
    QByteArray all = intPart + frac;
    if (roundUp) {
        int i = all.size() - 1;
        while (i >= 0) {
            if (all[i] == '9') {
                all[i] = '0';
                --i;
            } else {
                all[i] = char(all[i] + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend('1');
    }
    const int il = all.size() - decimals;
    QByteArray out = all.left(il);
    while (out.size() > 1 && out.startsWith('0'))
        out.remove(0, 1);
    if (decimals > 0)
        out += '.' + all.mid(il);
    bool zero = true;
    for (char c : std::as_const(out))
        if (c >= '1' && c <= '9')
            zero = false;
    if (d.negative && !zero)
        out.prepend('-');
    return out;
}

QString localize(QByteArray plain, const QLocale &locale)
{
    QString s = QString::fromLatin1(plain);
    s.replace(QLatin1Char('.'), locale.decimalPoint());
    if (s.startsWith(QLatin1Char('-')))
        s.replace(0, 1, locale.negativeSign());
    return s;
}

// General text of digits: positional when -5 <= exponent < significant, else d.dddE[-]x.
QString generalFromDigits(const Digits &d, int significant, const QLocale &locale)
{
    QByteArray out;
    if (d.exponent >= significant || d.exponent < -5) {
        out = d.digits.left(1);
        if (d.digits.size() > 1)
            out += '.' + d.digits.mid(1);
        out += 'E' + QByteArray::number(d.exponent);
    } else {
        const int intLen = d.exponent + 1;
        if (intLen <= 0) {
            out = "0." + QByteArray(-intLen, '0') + d.digits;
        } else if (intLen >= d.digits.size()) {
            out = d.digits + QByteArray(intLen - d.digits.size(), '0');
        } else {
            out = d.digits.left(intLen) + '.' + d.digits.mid(intLen);
        }
    }
    if (d.negative)
        out.prepend('-');
    return localize(out, locale);
}

const QChar kSymbolMark(0x00A4); // stands for the suffix while Qt places it

// Whether a number text beyond the largest double (digits with the decimal separator `dp`,
// exponent digits) is that largest double as printed with fewer digits: "1.79769313486232E308"
// is DBL_MAX rounded up to 15 digits, and reads back as DBL_MAX. A larger text does not.
bool roundsToLargest(QString mantissa, const QString &exponent, const QString &dp)
{
    qsizetype intDigits = mantissa.indexOf(dp);
    if (intDigits < 0)
        intDigits = mantissa.size();
    else
        mantissa.remove(intDigits, dp.size());
    QByteArray digits = mantissa.toLatin1();
    qsizetype lead = 0;
    while (lead < digits.size() && digits.at(lead) == '0')
        ++lead;
    digits.remove(0, lead);
    while (digits.endsWith('0'))
        digits.chop(1);
    if (digits.isEmpty() || digits.size() > 40)
        return false;
    bool ok = true;
    const qint64 exp = exponent.isEmpty() ? 0 : exponent.toLongLong(&ok);
    if (!ok)
        return false;
    // value = 0.d1d2d3... * 10^(e+1), as Digits holds it
    const qint64 e = qint64(intDigits) - lead - 1 + exp;
    // The largest double rounded (not cut) to as many digits as the text has.
    const Digits max = toDigits(std::numeric_limits<double>::max(), int(digits.size()), false);
    if (e != max.exponent)
        return e < max.exponent;
    QByteArray maxDigits = max.digits;
    while (maxDigits.size() < digits.size())
        maxDigits.append('0');
    return digits <= maxDigits;
}

} // namespace

int currencyDecimals(const QLocale &locale)
{
    // The number follows from the locale alone: worked out once for the locale last asked
    // about (money columns ask for every value they show).
    thread_local QLocale last = QLocale::c();
    thread_local int lastDecimals = -1;
    if (lastDecimals >= 0 && last == locale)
        return lastDecimals;
    const QString s = locale.toCurrencyString(1.0, QString(kSymbolMark), -1);
    const int dp = s.indexOf(locale.decimalPoint());
    int n = 0;
    if (dp >= 0)
        for (int i = dp + locale.decimalPoint().size(); i < s.size() && s.at(i).isDigit(); ++i)
            ++n;
    last = locale;
    lastDecimals = n;
    return n;
}

QString moneyText(
    double value, int decimals, int significant, const QString &suffix, const QLocale &locale)
{
    if (decimals < 0)
        decimals = currencyDecimals(locale);
    if (!std::isfinite(value))
        return locale.toString(value);
    const QByteArray plain = roundPositional(toDigits(value, significant), decimals);
    const double rounded = plain.toDouble();
    QString s = locale.toCurrencyString(rounded, QString(kSymbolMark), decimals);
    s.replace(kSymbolMark, suffix);
    return s;
}

QString moneyText2(double value, const QLocale &locale)
{
    return moneyText(value, 2, 10, CurrencyString(), locale);
}

QString moneyDisplayText(double value, const QLocale &locale)
{
    // Grids show the same few prices again at every re-run of their list: the texts of the
    // values last shown are kept for the locale and the currency suffix they were made with.
    struct Kept
    {
        QLocale locale = QLocale::c();
        QString suffix;
        QHash<double, QString> texts;
    };
    thread_local Kept kept;
    const QString &suffix = CurrencyString();
    if (!std::isfinite(value))
        return moneyText(value, -1, 15, suffix, locale);
    if (!(kept.locale == locale) || kept.suffix != suffix) {
        kept.texts.clear();
        kept.locale = locale;
        kept.suffix = suffix;
    }
    const auto found = kept.texts.constFind(value);
    if (found != kept.texts.cend())
        return *found;
    const QString text = moneyText(value, -1, 15, suffix, locale);
    if (kept.texts.size() >= 4096)
        kept.texts.clear();
    kept.texts.insert(value, text);
    return text;
}

QString moneyEditText(double value, const QLocale &locale)
{
    return fixedText(value, 15, currencyDecimals(locale), locale);
}

QString fixedText(double value, int precision, int decimals, const QLocale &locale)
{
    if (!std::isfinite(value))
        return locale.toString(value);
    const Digits d = toDigits(value, precision);
    if (d.exponent >= precision)
        return generalFromDigits(d, precision, locale);
    return localize(roundPositional(d, decimals), locale);
}

QString generalText(double value, int significant, const QLocale &locale)
{
    if (!std::isfinite(value))
        return locale.toString(value);
    // Grids show the same few numbers again at every re-run of their list: the texts of the
    // values last shown are kept for the locale they were made with.
    struct Kept
    {
        QLocale locale = QLocale::c();
        QHash<std::pair<double, int>, QString> texts;
    };
    thread_local Kept kept;
    if (!(kept.locale == locale)) {
        kept.texts.clear();
        kept.locale = locale;
    }
    const std::pair<double, int> key(value, significant);
    const auto found = kept.texts.constFind(key);
    if (found != kept.texts.cend())
        return *found;
    const QString text = generalFromDigits(toDigits(value, significant), significant, locale);
    if (kept.texts.size() >= 4096)
        kept.texts.clear();
    kept.texts.insert(key, text);
    return text;
}

bool tryDecimalInput(const QString &text, double *out, const QLocale &locale)
{
    const QString dp = QRegularExpression::escape(locale.decimalPoint());
    static thread_local QString lastDp;
    static thread_local QRegularExpression re;
    if (lastDp != dp || !re.isValid() || re.pattern().isEmpty()) {
        re = QRegularExpression(
            QStringLiteral("^\\s*([+-]?)(\\d+(?:%1\\d*)?|%1\\d+)(?:[eE]([+-]?\\d+))?\\s*$").arg(dp));
        lastDp = dp;
    }
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    QString c = m.captured(1) + m.captured(2);
    c.replace(locale.decimalPoint(), QStringLiteral("."));
    if (!m.captured(3).isEmpty())
        c += QLatin1Char('e') + m.captured(3);
    bool ok = false;
    double v = c.toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        if (!roundsToLargest(m.captured(2), m.captured(3), locale.decimalPoint()))
            return false;
        v = m.captured(1) == QLatin1String("-") ? -std::numeric_limits<double>::max()
                                                : std::numeric_limits<double>::max();
    }
    if (out)
        *out = v;
    return true;
}

double decimalInput(const QString &text, const QLocale &locale)
{
    double v = 0;
    if (!tryDecimalInput(text, &v, locale))
        throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}
