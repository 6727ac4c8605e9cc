#pragma once

#include <QString>

// The Russian plural form for a count: `one` for 1, 21, 101…, `few` for 2–4, 22–24…,
// `many` for 0, 5–20, 25–30… ("рубль", "рубля", "рублей").
QString russianPlural(qint64 count, const QString &one, const QString &few, const QString &many);

// A whole number in Russian words, lower case, with the gender of what it counts
// (1 and 2 are "один"/"два" for masculine, "одна"/"две" for feminine nouns):
// 1600 -> "одна тысяча шестьсот". Any size up to the limit of qint64; negative numbers
// start with "минус".
QString numberInWords(qint64 value, bool feminine = false);

// An amount of money as Russian order forms spell it: roubles in words, kopecks in two
// digits, both nouns agreeing with their numbers, the first letter capital:
// 1600 -> "Одна тысяча шестьсот рублей 00 копеек", 21.01 -> "Двадцать один рубль 01 копейка".
// The amount is rounded to whole kopecks.
QString rublesInWords(double amount);
