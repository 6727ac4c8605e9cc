/*
 * Converts values between the variants a database column delivers, the variants a dataset holds
 * and text. fieldValueFromSql brings a column to one fixed variant type for each field type, the
 * form that the text functions and fieldValueToSql start from. The field functions go by the
 * declared field type and turn null into an empty result, while variantToText and variantToInteger
 * go by the variant's own type and throw on null. The helpers in FieldValueRules are shared with
 * Field, so both apply the same tests for null, truth and range. Nothing here keeps state between
 * calls.
 */
#include "FieldValue.h"

#include "base/AppError.h"
#include "text/NumText.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace {

// Supplies the type name for conversion errors. Null is tested first because a null variant can
// still carry a type, and types not listed get Qt's own name.
QString variantTypeName(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    switch (v.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("String");
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("Integer");
    case QMetaType::Double:
        return QStringLiteral("Double");
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::QDate:
        return QStringLiteral("Date");
    default:
        return QString::fromLatin1(v.typeName());
    }
}

// Being noreturn, it can end a branch of a function that must return a value.
[[noreturn]] void conversionError(const QVariant &v, const QString &to)
{
    throw AppError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                       .arg(variantTypeName(v), to));
}

} // namespace

namespace FieldValueRules {

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::SmallInt;
}

// "%g" of a range message: integral values print as plain digits.
QString rangeNumber(double v)
{
    // With the default six digits, -2147483648 would print as -2.14748e+09; 15 digits keep the
    // 32-bit limits readable.
    return QString::number(v, 'g', 15);
}

// A number rounded to the nearest integer; false when that lies outside 32 bits.
bool roundToInt32(double v, qint32 *out)
{
    const double d = std::nearbyint(v);
    // The test must come before the cast, since converting NaN, infinity or a number too large to
    // qint32 is undefined. It looks at the rounded value, so 2147483647.4 still passes.
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0)
        return false;
    *out = qint32(d);
    return true;
}

// "True" / "T" in any case.
bool isTrueText(const QString &text)
{
    // The whole word or the single letter must match: "tr" is false here, although
    // Field::setAsString accepts it as typed input.
    const QString s = text.trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void invalidInteger(const QString &text, const QString &field)
{
    throw AppError(
        QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, field));
}

[[noreturn]] void invalidFloat(const QString &text, const QString &field)
{
    throw AppError(
        QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(text, field));
}

} // namespace FieldValueRules

using namespace FieldValueRules;

QString variantToText(const QVariant &v)
{
    if (isNullValue(v))
        conversionError(v, QStringLiteral("String"));
    // These three types are handled before the general toString, which would write booleans in
    // lower case and dates in ISO form.
    if (v.typeId() == QMetaType::Double)
        return generalText(v.toDouble(), 15);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::QDate)
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    // A type with no text form fails with the same message as a null, not as an empty text.
    if (!v.canConvert<QString>())
        conversionError(v, QStringLiteral("String"));
    return v.toString();
}

qint32 variantToInteger(const QVariant &v)
{
    if (isNullValue(v))
        conversionError(v, QStringLiteral("Integer"));
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return qint32(v.toLongLong());
    case QMetaType::Bool:
        // True is -1 here, while Field::asInteger gives 1 for a Boolean field; the two are not
        // interchangeable.
        return v.toBool() ? -1 : 0;
    case QMetaType::Double: {
        qint32 i = 0;
        // Rounds like Field::asInteger, but a number outside 32 bits is reported as a variant
        // conversion error without a field name.
        if (!roundToInt32(v.toDouble(), &i))
            conversionError(v, QStringLiteral("Integer"));
        return i;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Surrounding spaces are allowed, a fraction is not: " 12 " gives 12 and "12.5" throws.
        const qint32 i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            conversionError(v, QStringLiteral("Integer"));
        return i;
    }
    default:
        conversionError(v, QStringLiteral("Integer"));
    }
}

QVariant fieldValueFromSql(const FieldDef &def, const QVariant &column)
{
    if (isNullValue(column))
        return {};
    switch (def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
        return QVariant(int(column.toLongLong()));
    case FieldType::Money:
    case FieldType::Float:
        return QVariant(column.toDouble());
    case FieldType::Boolean:
        // A boolean may arrive as text: "T", "true" and non-zero digits such as "1" are true.
        // Other words convert to 0, so "F" is false without an error.
        if (column.typeId() == QMetaType::QString) {
            const QString s = column.toString();
            return QVariant(isTrueText(s) || s.trimmed().toLongLong() != 0);
        }
        return QVariant(column.toLongLong() != 0);
    case FieldType::Date: {
        // The first ten characters are the ISO date, so a time after it is ignored.
        const QDate d = column.typeId() == QMetaType::QDate
                            ? column.toDate()
                            : QDate::fromString(column.toString().left(10), Qt::ISODate);
        // Text that is no date reads as no value; it does not throw.
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::String:
    case FieldType::Memo:
        return QVariant(column.toString());
    }
    return {};
}

QVariant fieldValueToSql(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    switch (def.type) {
    case FieldType::Boolean:
        // Written as 1 or 0, which fieldValueFromSql reads back by testing for non-zero.
        return QVariant(value.toBool() ? 1 : 0);
    case FieldType::Date:
        // ISO text does not depend on the user's locale, and it is the form that fieldValueFromSql
        // parses.
        return QVariant(value.toDate().toString(Qt::ISODate));
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
        return QVariant(qlonglong(value.toLongLong()));
    case FieldType::Money:
    case FieldType::Float:
        return QVariant(value.toDouble());
    case FieldType::String:
    case FieldType::Memo:
        return QVariant(value.toString());
    }
    return value;
}

// Goes by the declared type, so the value must already be in the form fieldValueFromSql gives.
QString fieldAsText(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    switch (def.type) {
    case FieldType::Money:
    case FieldType::Float:
        return generalText(value.toDouble(), 15);
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt:
        return QString::number(value.toLongLong());
    case FieldType::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        // Field::setAsString tries this same locale format first when the text is typed back.
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case FieldType::String:
    case FieldType::Memo:
        return value.toString();
    }
    return {};
}

QString fieldDisplayText(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    // Money is the one type whose display form differs from its plain text.
    if (def.type == FieldType::Money)
        return moneyDisplayText(value.toDouble());
    return fieldAsText(def, value);
}

QString fieldEditText(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    // Money gets a form of its own for typing, separate from the one in fieldDisplayText; other
    // types are edited as their plain text.
    if (def.type == FieldType::Money)
        return moneyEditText(value.toDouble());
    return fieldAsText(def, value);
}
