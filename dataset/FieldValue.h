#pragma once

#include "store/FieldDef.h"

#include <QString>
#include <QVariant>

// Converting a variant the way the logic does: a null fails with
// "Could not convert variant of type (Null) into type (String)" / "(Integer)".
QString variantToText(const QVariant &v);
qint32 variantToInteger(const QVariant &v);

// Values as a dataset holds them: null (no value), int for the integer types, double for
// money and float, bool, QString for text and memo, QDate for dates.
QVariant fieldValueFromSql(const FieldDef &def, const QVariant &column); // a column value read
QVariant fieldValueToSql(const FieldDef &def, const QVariant &value);    // the value to store
// The three text forms of a held value (an empty text for no value).
QString fieldAsText(const FieldDef &def, const QVariant &value);      // read as text by the logic
QString fieldDisplayText(const FieldDef &def, const QVariant &value); // grids, panels, report
QString fieldEditText(const FieldDef &def, const QVariant &value);    // bound edit being typed in

// Rules shared by the conversions and the typed reads and writes of a field.
namespace FieldValueRules {
bool isNullValue(const QVariant &v);
bool isIntegerType(FieldType t);
// "%g" of a range message: integral values print as plain digits.
QString rangeNumber(double v);
// A number rounded to the nearest integer; false when that lies outside 32 bits.
bool roundToInt32(double v, qint32 *out);
// "True" / "T" in any case.
bool isTrueText(const QString &text);
[[noreturn]] void invalidInteger(const QString &text, const QString &field);
[[noreturn]] void invalidFloat(const QString &text, const QString &field);
} // namespace FieldValueRules
