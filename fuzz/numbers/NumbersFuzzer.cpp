// Number and money texts: any typed text is read without fault, and every text the program
// writes for a value it read can be typed back.
//
// Input: the first byte picks the locale and the number of significant digits, the rest is
// the typed text in UTF-8.

#include "text/NumText.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QLocale &localeFor(uint8_t selector)
{
    static const QLocale locales[] = {QLocale(QLocale::Russian, QLocale::Russia),
                                      QLocale::c(),
                                      QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany)};
    return locales[selector % (sizeof locales / sizeof locales[0])];
}

[[noreturn]] void fault(const char *what, const QString &typed, const QString &written)
{
    std::fprintf(stderr,
                 "%s: typed \"%s\", written \"%s\"\n",
                 what,
                 qPrintable(typed),
                 qPrintable(written));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const QLocale &locale = localeFor(data[0]);
    const int significant = 1 + (data[0] >> 3) % 20;
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data + 1),
                                            qsizetype(size - 1));

    double value = 0;
    if (!tryDecimalInput(typed, &value, locale))
        return 0;
    if (!std::isfinite(value))
        fault("a typed text read as a value that is not finite", typed, QString());

    // 17 significant digits always give the same double back.
    const QString exact = generalText(value, 17, locale);
    double back = 0;
    if (!tryDecimalInput(exact, &back, locale) || back != value)
        fault("the exact general text does not give the value back", typed, exact);

    // The shorter texts the program shows and edits can be typed back.
    for (const QString &written : {generalText(value, significant, locale),
                                   generalText(value, 15, locale),
                                   fixedText(value, 15, 2, locale),
                                   moneyEditText(value, locale)}) {
        if (!tryDecimalInput(written, &back, locale))
            fault("a written text cannot be typed back", typed, written);
    }
    // Money texts are only shown; they must not fail.
    (void) moneyText2(value, locale);
    (void) moneyDisplayText(value, locale);
    return 0;
}
