/*
 * Converts between the variant a dataset holds for a field and the typed values callers use. Reads
 * take the variant from value() and convert it by the field's declared type. Writes convert and
 * check first and end in Dataset::setFieldValue, so a failed conversion throws before the value is
 * touched. Setters hand over to one another when the types differ: text for a number field goes on
 * to setAsFloat or setAsInteger, and a number for a text field goes to setAsString. The handle
 * itself holds no value, just the dataset and an index.
 */
#include "Field.h"

#include "Dataset.h"
#include "base/AppError.h"
#include "text/NumText.h"

#include <QDate>
#include <QLocale>

#include <cmath>

using namespace FieldValueRules;

namespace {

// A money field holds what Currency does: an amount beyond it is refused where it is typed,
// before it reaches a price, an order total or a stored order.
void checkMoney(const Dataset &ds, int index, double v, const QString &shown)
{
    // Other field types pass untested. The text in shown is quoted in the message: what was typed
    // when called from setAsString, a formatted number when called from setAsFloat.
    if (ds.fieldDefs().at(index).type == FieldType::Money && !Currency::fits(v))
        throw AppError(
            QStringLiteral("В поле «%1» сумма вне допустимых пределов: «%2». Введите сумму %3.")
                .arg(ds.fieldCaption(index), shown, Currency::rangeText()));
}

} // namespace

// Needs a handle bound to a dataset and an index in range; a default-constructed Field must not
// come here. value() has no such condition.
const FieldDef &Field::def() const
{
    Q_ASSERT(m_ds && m_index >= 0 && m_index < m_ds->fieldCount());
    return m_ds->m_fields.at(m_index);
}

// An unbound handle, a closed dataset and an index outside the row all give a null variant, so the
// typed reads can go on to their null result without calling def().
QVariant Field::value() const
{
    if (!m_ds || !m_ds->isActive())
        return {};
    const QVariantList &values = m_ds->currentValues();
    if (m_index < 0 || m_index >= values.size())
        return {};
    return values.at(m_index);
}

bool Field::isNull() const
{
    return isNullValue(value());
}

QString Field::asString() const
{
    return fieldAsText(def(), value());
}

qint32 Field::asInteger() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0;
    switch (def().type) {
    case FieldType::Money:
    case FieldType::Float: {
        qint32 i = 0;
        // Rounds to the nearest integer, halves to the even one in the default rounding mode: 2.5
        // gives 2 and 3.5 gives 4. A value outside 32 bits throws; it is not clamped.
        if (!roundToInt32(v.toDouble(), &i))
            invalidInteger(asString(), name());
        return i;
    }
    case FieldType::Boolean:
        return v.toBool() ? 1 : 0;
    case FieldType::String:
    case FieldType::Memo: {
        bool ok = false;
        // Text is held to a stricter rule than a Float field: "12.5" is refused here, not rounded.
        const qint32 i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            invalidInteger(v.toString(), name());
        return i;
    }
    case FieldType::Date:
        // A date counts as its Julian day number, which setAsInteger and setAsFloat turn back into
        // a date.
        return qint32(v.toDate().toJulianDay());
    default:
        return qint32(v.toLongLong());
    }
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0.0;
    switch (def().type) {
    case FieldType::String:
    case FieldType::Memo: {
        double d = 0;
        if (!tryDecimalInput(v.toString(), &d))
            invalidFloat(v.toString(), name());
        return d;
    }
    case FieldType::Boolean:
        return v.toBool() ? 1.0 : 0.0;
    case FieldType::Date:
        return double(v.toDate().toJulianDay());
    default:
        return v.toDouble();
    }
}

Currency Field::asCurrency() const
{
    // Goes through asFloat, so text, boolean and date fields follow the same conversions and
    // errors.
    return Currency::fromDouble(asFloat());
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return false;
    switch (def().type) {
    case FieldType::String:
    case FieldType::Memo:
        // Text other than "true" or "t" reads as false without an error, "1" included.
        return isTrueText(v.toString());
    case FieldType::Money:
    case FieldType::Float:
        return v.toDouble() != 0.0;
    default:
        return v.toBool();
    }
}

QString Field::displayText() const
{
    return fieldDisplayText(def(), value());
}
QString Field::editText() const
{
    return fieldEditText(def(), value());
}

void Field::setAsString(const QString &text)
{
    m_ds->checkBrowseOrEdit();
    const FieldDef &d = def();
    // Empty text stands for no value in every field type, so a text field gets null here, not an
    // empty string.
    if (text.isEmpty()) {
        clear();
        return;
    }
    switch (d.type) {
    case FieldType::Money:
    case FieldType::Float: {
        double v = 0;
        if (!tryDecimalInput(text, &v))
            invalidFloat(text, d.name);
        // setAsFloat checks the amount again, but its message would quote a reformatted number;
        // checking here keeps the user's own text in it.
        checkMoney(*m_ds, m_index, v, text);
        setAsFloat(v);
        return;
    }
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        bool ok = false;
        // Refuses fractions and numbers beyond 32 bits. The narrower SmallInt range is left to
        // setAsInteger: "40000" parses here and is refused there.
        const qint32 v = text.trimmed().toInt(&ok);
        if (!ok)
            invalidInteger(text, d.name);
        setAsInteger(v);
        return;
    }
    case FieldType::Boolean: {
        const QString t = text.trimmed();
        // A leading part of the word is enough, in any case: "tr" gives true and "F" gives false.
        if (QStringLiteral("True").startsWith(t, Qt::CaseInsensitive))
            setAsBoolean(true);
        else if (QStringLiteral("False").startsWith(t, Qt::CaseInsensitive))
            setAsBoolean(false);
        else
            throw AppError(QStringLiteral("'%1' is not a valid boolean value for field '%2'")
                               .arg(text, d.name));
        return;
    }
    case FieldType::Date: {
        // The locale's short form is tried first; ISO year-month-day is accepted as a second
        // choice.
        QDate date = QLocale().toDate(text.trimmed(), QLocale::ShortFormat);
        if (!date.isValid())
            date = QDate::fromString(text.trimmed(), Qt::ISODate);
        if (!date.isValid())
            throw AppError(QStringLiteral("'%1' is not a valid date").arg(text));
        m_ds->setFieldValue(m_index, date);
        return;
    }
    case FieldType::String: {
        // Cut to the field's size, never between the two halves of a character outside the
        // Basic Multilingual Plane (an emoji, say): such a character goes whole or not at all.
        qsizetype keep = text.size();
        // Sizes count UTF-16 units, and a size of 0 sets no limit. With size 5, four letters and
        // an emoji make 6 units; the cut at 5 would split the emoji, so keep drops to 4.
        if (d.size > 0 && keep > d.size) {
            keep = d.size;
            if (text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate())
                --keep;
        }
        m_ds->setFieldValue(m_index, text.left(keep));
        return;
    }
    case FieldType::Memo:
        m_ds->setFieldValue(m_index, text);
        return;
    }
}

void Field::setAsInteger(qint32 v)
{
    m_ds->checkBrowseOrEdit();
    const FieldDef &d = def();
    switch (d.type) {
    case FieldType::SmallInt:
        // The value is held as a plain int, so the type itself would not stop a number too large
        // for SmallInt.
        if (v < -32768 || v > 32767)
            throw AppError(
                QStringLiteral(
                    "%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                    .arg(rangeNumber(v), d.name, rangeNumber(-32768), rangeNumber(32767)));
        m_ds->setFieldValue(m_index, int(v));
        return;
    case FieldType::AutoInc:
    case FieldType::Integer:
        m_ds->setFieldValue(m_index, int(v));
        return;
    case FieldType::Money:
    case FieldType::Float:
        m_ds->setFieldValue(m_index, double(v));
        return;
    case FieldType::Boolean:
        m_ds->setFieldValue(m_index, v != 0);
        return;
    case FieldType::Date:
        m_ds->setFieldValue(m_index, QDate::fromJulianDay(v));
        return;
    case FieldType::String:
    case FieldType::Memo:
        // Goes through setAsString so that the field's size limit applies to the digits too.
        setAsString(QString::number(v));
        return;
    }
}

void Field::setAsFloat(double v)
{
    m_ds->checkBrowseOrEdit();
    const FieldDef &d = def();
    if (isIntegerType(d.type)) {
        // Rounding comes before the range test: for SmallInt, 32767.4 is stored as 32767, while
        // 32767.6 becomes 32768 and is refused.
        const double r = std::nearbyint(v);
        const double lo = d.type == FieldType::SmallInt ? -32768.0 : -2147483648.0;
        const double hi = d.type == FieldType::SmallInt ? 32767.0 : 2147483647.0;
        // NaN and infinity must be caught before the cast to qint32, which is undefined for them.
        if (!std::isfinite(r) || r < lo || r > hi)
            throw AppError(
                QStringLiteral(
                    "%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                    .arg(rangeNumber(v), d.name, rangeNumber(lo), rangeNumber(hi)));
        setAsInteger(qint32(r));
        return;
    }
    switch (d.type) {
    case FieldType::Money:
        checkMoney(*m_ds, m_index, v, generalText(v, 15));
        m_ds->setFieldValue(m_index, v);
        return;
    case FieldType::Float:
        m_ds->setFieldValue(m_index, v);
        return;
    case FieldType::Boolean:
        m_ds->setFieldValue(m_index, v != 0.0);
        return;
    case FieldType::Date:
        // The cast drops the fraction, so a value with a part of a day stays on the same day and
        // is not rounded up.
        m_ds->setFieldValue(m_index, QDate::fromJulianDay(qint64(v)));
        return;
    default:
        // String and Memo fields end here; the number becomes text and is cut to size like typed
        // text.
        setAsString(generalText(v, 15));
        return;
    }
}

void Field::setAsCurrency(Currency v)
{
    setAsFloat(v.toDouble());
}

void Field::setAsBoolean(bool v)
{
    m_ds->checkBrowseOrEdit();
    const FieldDef &d = def();
    switch (d.type) {
    case FieldType::Boolean:
        m_ds->setFieldValue(m_index, v);
        return;
    case FieldType::String:
    case FieldType::Memo:
        setAsString(v ? QStringLiteral("True") : QStringLiteral("False"));
        return;
    default:
        setAsInteger(v ? 1 : 0);
        return;
    }
}

// Picks the setter by the type of the incoming variant; that setter then converts by the type of
// the field.
void Field::setValue(const QVariant &v)
{
    if (isNullValue(v)) {
        clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        setAsBoolean(v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        setAsInteger(v.toInt());
        return;
    // Types that can exceed 32 bits travel as double, so the range test in setAsFloat refuses
    // 4294967295 for an Integer field instead of letting it wrap.
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        setAsFloat(v.toDouble());
        return;
    case QMetaType::QDate:
        if (def().type == FieldType::Date) {
            m_ds->setFieldValue(m_index, v.toDate());
            return;
        }
        // A field of another type gets the date as local text, under the rules of setAsString.
        setAsString(QLocale().toString(v.toDate(), QLocale::ShortFormat));
        return;
    default:
        setAsString(v.toString());
        return;
    }
}

// Required fields are not tested here; Dataset::post does that when the row is stored.
void Field::clear()
{
    m_ds->setFieldValue(m_index, QVariant());
}
