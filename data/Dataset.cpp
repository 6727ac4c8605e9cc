/*
 * Keeps a cursor over rows that a subclass supplies through its do...() functions, and converts
 * cell values between SQL, text and typed access. Field reads through currentValues() and writes
 * through setFieldValue(), which holds changes in m_buffer during Edit and Insert. post() hands
 * that buffer to doPost(), cancel() drops it, and cursor moves call leaveRow() first, so moving
 * off a changed row saves it. During an insert views see one row more than is stored, and
 * storedRow() maps the numbers. Row and cursor signals are held back while controls are disabled,
 * until enableControls() sends them.
 */
#include "Dataset.h"

#include "AppError.h"
#include "NumText.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace {

QString variantTypeName(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("Null");
    switch (v.typeId()) {
    case QMetaType::QString: return QStringLiteral("String");
    case QMetaType::Int:
    case QMetaType::LongLong: return QStringLiteral("Integer");
    case QMetaType::Double: return QStringLiteral("Double");
    case QMetaType::Bool: return QStringLiteral("Boolean");
    case QMetaType::QDate: return QStringLiteral("Date");
    default: return QString::fromLatin1(v.typeName());
    }
}

[[noreturn]] void conversionError(const QVariant &v, const QString &to)
{
    throw AppError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                       .arg(variantTypeName(v), to));
}

bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

bool isIntegerType(FieldType t)
{
    return t == FieldType::AutoInc || t == FieldType::Integer || t == FieldType::SmallInt;
}

// "%g" of a range message: integral values print as plain digits.
QString rangeNumber(double v) { return QString::number(v, 'g', 15); }

// A number rounded to the nearest integer; false when that lies outside 32 bits.
bool roundToInt32(double v, qint32 *out)
{
    // Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. NaN
    // and infinities fail the check, and *out is left alone on failure.
    const double d = std::nearbyint(v);
    if (!std::isfinite(d) || d > 2147483647.0 || d < -2147483648.0)
        return false;
    *out = qint32(d);
    return true;
}

// "True" / "T" in any case.
bool isTrueText(const QString &text)
{
    const QString s = text.trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("t"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void invalidInteger(const QString &text, const QString &field)
{
    throw AppError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, field));
}

[[noreturn]] void invalidFloat(const QString &text, const QString &field)
{
    throw AppError(QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(text, field));
}

} // namespace

QString variantToText(const QVariant &v)
{
    if (isNullValue(v))
        conversionError(v, QStringLiteral("String"));
    if (v.typeId() == QMetaType::Double)
        return generalText(v.toDouble(), 15);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.typeId() == QMetaType::QDate)
        return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    if (!v.canConvert<QString>())
        conversionError(v, QStringLiteral("String"));
    return v.toString();
}

// Doubles are rounded, but text must be a whole number: 2.5 as a double gives 2, while the text
// "2.5" throws.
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
    case QMetaType::UShort: return qint32(v.toLongLong());
    // True becomes -1 here; Field::asInteger() gives 1 for a true Boolean field.
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::Double: {
        qint32 i = 0;
        if (!roundToInt32(v.toDouble(), &i))
            conversionError(v, QStringLiteral("Integer"));
        return i;
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint32 i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            conversionError(v, QStringLiteral("Integer"));
        return i;
    }
    default: conversionError(v, QStringLiteral("Integer"));
    }
}

QVariant fieldValueFromSql(const FieldDef &def, const QVariant &column)
{
    if (isNullValue(column))
        return {};
    switch (def.type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: return QVariant(int(column.toLongLong()));
    case FieldType::Money:
    case FieldType::Float: return QVariant(column.toDouble());
    case FieldType::Boolean:
        // A text column counts as true for "True", "T" or a nonzero whole number; "0", "no" and an
        // empty text give false.
        if (column.typeId() == QMetaType::QString) {
            const QString s = column.toString();
            return QVariant(isTrueText(s) || s.trimmed().toLongLong() != 0);
        }
        return QVariant(column.toLongLong() != 0);
    case FieldType::Date: {
        // The first ten characters are the date part, so "2024-03-05 10:30:00" reads as 5 March
        // 2024. A text that is no ISO date becomes null instead of an error.
        const QDate d = column.typeId() == QMetaType::QDate
                            ? column.toDate()
                            : QDate::fromString(column.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case FieldType::String:
    case FieldType::Memo: return QVariant(column.toString());
    }
    return {};
}

// The way back from fieldValueFromSql(): Booleans are written as 1 or 0 and dates as ISO text such
// as 2024-03-05, both of which it reads again. Null becomes an invalid variant, which Qt binds as
// SQL NULL.
QVariant fieldValueToSql(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    switch (def.type) {
    case FieldType::Boolean: return QVariant(value.toBool() ? 1 : 0);
    case FieldType::Date: return QVariant(value.toDate().toString(Qt::ISODate));
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: return QVariant(qlonglong(value.toLongLong()));
    case FieldType::Money:
    case FieldType::Float: return QVariant(value.toDouble());
    case FieldType::String:
    case FieldType::Memo: return QVariant(value.toString());
    }
    return value;
}

// Gives null as an empty text, and Field::setAsString() turns an empty text back into null. Dates
// follow the default locale's short format, which setAsString() tries before ISO.
QString fieldAsText(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    switch (def.type) {
    case FieldType::Money:
    case FieldType::Float: return generalText(value.toDouble(), 15);
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: return QString::number(value.toLongLong());
    case FieldType::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date: return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case FieldType::String:
    case FieldType::Memo: return value.toString();
    }
    return {};
}

QString fieldDisplayText(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    if (def.type == FieldType::Money)
        return moneyDisplayText(value.toDouble());
    return fieldAsText(def, value);
}

QString fieldEditText(const FieldDef &def, const QVariant &value)
{
    if (isNullValue(value))
        return {};
    if (def.type == FieldType::Money)
        return moneyEditText(value.toDouble());
    return fieldAsText(def, value);
}

// ---------------------------------------------------------------------------------------------
// Field

const FieldDef &Field::def() const
{
    // Needs a Field bound to a dataset and a valid index; the assertion is there in debug builds
    // only. value() tolerates an unbound Field, but asString() comes here too.
    Q_ASSERT(m_ds && m_index >= 0 && m_index < m_ds->fieldCount());
    return m_ds->m_fields.at(m_index);
}

QVariant Field::value() const
{
    if (!m_ds || !m_ds->isActive())
        return {};
    const QVariantList &values = m_ds->currentValues();
    if (m_index < 0 || m_index >= values.size())
        return {};
    return values.at(m_index);
}

bool Field::isNull() const { return isNullValue(value()); }

QString Field::asString() const { return fieldAsText(def(), value()); }

// Null reads as 0, so isNull() is needed to tell it from a stored zero. Fractions are rounded as
// in roundToInt32(); text must be a whole number.
qint32 Field::asInteger() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return 0;
    switch (def().type) {
    case FieldType::Money:
    case FieldType::Float: {
        qint32 i = 0;
        if (!roundToInt32(v.toDouble(), &i))
            invalidInteger(asString(), name());
        return i;
    }
    case FieldType::Boolean: return v.toBool() ? 1 : 0;
    case FieldType::String:
    case FieldType::Memo: {
        bool ok = false;
        const qint32 i = v.toString().trimmed().toInt(&ok);
        if (!ok)
            invalidInteger(v.toString(), name());
        return i;
    }
    // Days are counted as Julian day numbers, so 1 January 2000 gives 2451545; setAsInteger()
    // takes the same count.
    case FieldType::Date: return qint32(v.toDate().toJulianDay());
    default: return qint32(v.toLongLong());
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
    case FieldType::Boolean: return v.toBool() ? 1.0 : 0.0;
    case FieldType::Date: return double(v.toDate().toJulianDay());
    default: return v.toDouble();
    }
}

Currency Field::asCurrency() const { return Currency::fromDouble(asFloat()); }

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (isNullValue(v))
        return false;
    switch (def().type) {
    case FieldType::String:
    // Only "True" and "T" are true; a text of "1" is false here, unlike in fieldValueFromSql().
    case FieldType::Memo: return isTrueText(v.toString());
    case FieldType::Money:
    case FieldType::Float: return v.toDouble() != 0.0;
    default: return v.toBool();
    }
}

QString Field::displayText() const { return fieldDisplayText(def(), value()); }
QString Field::editText() const { return fieldEditText(def(), value()); }

// Parses the text for the field's type and passes numbers on to setAsFloat() or setAsInteger(),
// which check the range and store the value. A text that does not parse throws and leaves the
// field as it was.
void Field::setAsString(const QString &text)
{
    m_ds->checkBrowseOrEdit();
    const FieldDef &d = def();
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
        setAsFloat(v);
        return;
    }
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::SmallInt: {
        bool ok = false;
        const qint32 v = text.trimmed().toInt(&ok);
        if (!ok)
            invalidInteger(text, d.name);
        setAsInteger(v);
        return;
    }
    case FieldType::Boolean: {
        const QString t = text.trimmed();
        // A beginning of the word is enough: "t" or "Tru" gives true and "F" gives false.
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
        // Lengths are UTF-16 units. With a size of 5 and an emoji in units 5 and 6, a cut at 5
        // would split it, so 4 units stay. at(keep) exists because the text is longer than the
        // size.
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
        if (v < -32768 || v > 32767)
            throw AppError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                               .arg(rangeNumber(v), d.name, rangeNumber(-32768), rangeNumber(32767)));
        m_ds->setFieldValue(m_index, int(v));
        return;
    case FieldType::AutoInc:
    case FieldType::Integer: m_ds->setFieldValue(m_index, int(v)); return;
    case FieldType::Money:
    case FieldType::Float: m_ds->setFieldValue(m_index, double(v)); return;
    case FieldType::Boolean: m_ds->setFieldValue(m_index, v != 0); return;
    case FieldType::Date: m_ds->setFieldValue(m_index, QDate::fromJulianDay(v)); return;
    case FieldType::String:
    case FieldType::Memo: setAsString(QString::number(v)); return;
    }
}

void Field::setAsFloat(double v)
{
    m_ds->checkBrowseOrEdit();
    const FieldDef &d = def();
    if (isIntegerType(d.type)) {
        // The range is checked after rounding: for a SmallInt 32767.4 is stored as 32767, while
        // 32767.6 becomes 32768 and throws. The message shows the number as it was given.
        const double r = std::nearbyint(v);
        const double lo = d.type == FieldType::SmallInt ? -32768.0 : -2147483648.0;
        const double hi = d.type == FieldType::SmallInt ? 32767.0 : 2147483647.0;
        if (!std::isfinite(r) || r < lo || r > hi)
            throw AppError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                               .arg(rangeNumber(v), d.name, rangeNumber(lo), rangeNumber(hi)));
        setAsInteger(qint32(r));
        return;
    }
    switch (d.type) {
    case FieldType::Money:
    case FieldType::Float: m_ds->setFieldValue(m_index, v); return;
    case FieldType::Boolean: m_ds->setFieldValue(m_index, v != 0.0); return;
    case FieldType::Date: m_ds->setFieldValue(m_index, QDate::fromJulianDay(qint64(v))); return;
    default: setAsString(generalText(v, 15)); return;
    }
}

void Field::setAsCurrency(Currency v) { setAsFloat(v.toDouble()); }

void Field::setAsBoolean(bool v)
{
    m_ds->checkBrowseOrEdit();
    const FieldDef &d = def();
    switch (d.type) {
    case FieldType::Boolean: m_ds->setFieldValue(m_index, v); return;
    case FieldType::String:
    case FieldType::Memo: setAsString(v ? QStringLiteral("True") : QStringLiteral("False")); return;
    default: setAsInteger(v ? 1 : 0); return;
    }
}

void Field::setValue(const QVariant &v)
{
    if (isNullValue(v)) {
        clear();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: setAsBoolean(v.toBool()); return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        setAsInteger(v.toInt());
        return;
    // These types can exceed 32 bits, so they go through setAsFloat(), whose check makes
    // 3000000000 throw on an Integer field instead of being cut to 32 bits.
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: setAsFloat(v.toDouble()); return;
    case QMetaType::QDate:
        if (def().type == FieldType::Date) {
            m_ds->setFieldValue(m_index, v.toDate());
            return;
        }
        setAsString(QLocale().toString(v.toDate(), QLocale::ShortFormat));
        return;
    default: setAsString(v.toString()); return;
    }
}

// A required field may be emptied here; post() is where a missing value is refused.
void Field::clear()
{
    m_ds->setFieldValue(m_index, QVariant());
}

// ---------------------------------------------------------------------------------------------
// Dataset

Dataset::Dataset(const QString &name, const FieldDefs &fields, QObject *parent)
    : QObject(parent), m_fields(fields)
{
    setObjectName(name);
}

// Nothing is closed here: the subclass part is already gone, so its doClose() could no longer be
// called.
Dataset::~Dataset() = default;

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Field Dataset::fieldByName(const QString &name)
{
    const int i = fieldIndex(name);
    if (i < 0)
        fail(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, i);
}

void Dataset::fail(const QString &text) const
{
    throw AppError(name() + QStringLiteral(": ") + text);
}

void Dataset::checkActive() const
{
    if (!isActive())
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Despite the name, Browse is refused: the check passes in Edit and Insert.
void Dataset::checkBrowseOrEdit() const
{
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode"));
}

void Dataset::checkWritable() const
{
    checkActive();
    if (!doWritable())
        fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::open()
{
    if (isActive())
        return;
    try {
        doOpen();
    } catch (...) {
        // doClose() has to cope with a doOpen() that failed halfway. The state is still Inactive,
        // so open() can be tried again.
        doClose();
        throw;
    }
    m_state = DatasetState::Browse;
    m_modified = false;
    m_insertAt = -1;
    m_bufferValid = false;
    m_buffer.clear();
    // Nothing is fetched here, so doOpen() must already know a first row for the cursor to stand
    // on it; otherwise the dataset starts with m_eof set.
    m_current = doKnownRows() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_current < 0;
    emit activeChanged(true);
    emit stateChanged(m_state);
    notifyRowsReset();
    notifyCurrentChanged(m_current);
    if (afterOpen)
        afterOpen(*this);
}

// Drops an unposted edit or insert without saving it; a caller that wants it kept posts first. The
// members are reset before the signals, so slots see a closed dataset.
void Dataset::close()
{
    if (!isActive())
        return;
    doClose();
    m_state = DatasetState::Inactive;
    m_current = -1;
    m_insertAt = -1;
    m_modified = false;
    m_eof = m_bof = true;
    m_buffer.clear();
    m_bufferValid = false;
    emit stateChanged(m_state);
    notifyRowsReset();
    emit activeChanged(false);
}

// Gives the edit buffer while editing or inserting, otherwise the current row, read by doRow()
// once and kept until m_bufferValid is cleared. The reference points into m_buffer, so its
// contents change when another row is loaded.
const QVariantList &Dataset::currentValues()
{
    static const QVariantList none;
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return m_buffer;
    if (m_state == DatasetState::Inactive || m_current < 0)
        return none;
    if (!m_bufferValid) {
        m_buffer = doRow(m_current);
        m_bufferValid = true;
    }
    return m_buffer;
}

// The cached row is dropped even when the number stays the same, since the record behind it may be
// another one; the signal needs a new number.
void Dataset::setCurrent(int row)
{
    const bool changed = row != m_current;
    m_current = row;
    m_bufferValid = false;
    if (changed)
        notifyCurrentChanged(row);
}

void Dataset::enableControls()
{
    // Calls nest, and the one that brings the count to 0 goes on to the signals. A call too many
    // finds 0 and is ignored.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    // The marks are copied and cleared before any signal, so a slot that disables the controls
    // again starts with none set.
    const bool reset = m_resetWhileDisabled;
    const int fetchedFrom = m_fetchedFromWhileDisabled;
    const bool moved = m_movedWhileDisabled;
    m_resetWhileDisabled = false;
    m_fetchedFromWhileDisabled = -1;
    m_movedWhileDisabled = false;
    if (reset) {
        emit rowsReset();
        emit currentChanged(cursorRow());
        return;
    }
    if (fetchedFrom >= 0 && fetchedCount() > fetchedFrom)
        emit rowsFetched(fetchedFrom, fetchedCount());
    if (moved)
        emit currentChanged(cursorRow());
}

void Dataset::notifyRowsReset()
{
    if (m_controlsDisabled > 0)
        m_resetWhileDisabled = true;
    else
        emit rowsReset();
}

void Dataset::notifyCurrentChanged(int row)
{
    if (m_controlsDisabled > 0)
        m_movedWhileDisabled = true;
    else
        emit currentChanged(row);
}

// The Field setters and clear() all end here, which makes it the one place where read-only is
// enforced. The value must already have the field's type, as no conversion follows.
void Dataset::setFieldValue(int index, const QVariant &v)
{
    checkBrowseOrEdit();
    const FieldDef &d = m_fields.at(index);
    if (d.readOnly)
        throw AppError(QStringLiteral("Field '%1' cannot be modified").arg(d.name));
    if (m_buffer.size() != m_fields.size())
        m_buffer = QVariantList(m_fields.size());
    m_buffer[index] = v;
    // Set even when the new value equals the old one, so post() will write the row.
    m_modified = true;
    emit fieldChanged(index);
}

bool Dataset::ensureFetched(int row)
{
    if (row < 0)
        return false;
    while (row >= doKnownRows() && doCanFetchMore()) {
        const int from = fetchedCount();
        // At least 64 rows are asked for at a time: with 64 known, row 200 asks for 137 and row 70
        // for 64.
        doFetchMore(qMax(64, row + 1 - doKnownRows()));
        // A fetch that brings nothing is repeated, so doCanFetchMore() must turn false at the end
        // of the data or the loop does not end.
        if (fetchedCount() <= from)
            continue;
        if (m_controlsDisabled > 0) {
            if (m_fetchedFromWhileDisabled < 0)
                m_fetchedFromWhileDisabled = from;
        } else {
            emit rowsFetched(from, fetchedCount());
        }
    }
    return row < doKnownRows();
}

// An insert without input is dropped; other changes are posted. When post() throws, the exception
// stops the move and the row stays in its state with the input kept.
void Dataset::leaveRow()
{
    if (m_state == DatasetState::Insert && !m_modified) {
        cancel();
        return;
    }
    if (m_state == DatasetState::Insert || m_state == DatasetState::Edit)
        post();
}

void Dataset::first()
{
    checkActive();
    leaveRow();
    const bool any = ensureFetched(0);
    setCurrent(any ? 0 : -1);
    m_bof = true;
    m_eof = !any;
}

void Dataset::next()
{
    checkActive();
    leaveRow();
    if (m_current < 0) {
        m_eof = true;
        return;
    }
    // At the last row the cursor stays where it is and m_eof is set, so a loop that runs until
    // m_eof visits the last row too.
    if (ensureFetched(m_current + 1)) {
        setCurrent(m_current + 1);
        m_eof = false;
        m_bof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    checkActive();
    leaveRow();
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::last()
{
    checkActive();
    leaveRow();
    // Fetches in rounds of 1024 rows: with 100 known, row 1123 is asked for.
    while (doCanFetchMore())
        ensureFetched(doKnownRows() + 1023);
    const int n = doKnownRows();
    setCurrent(n - 1);
    m_eof = true;
    m_bof = n == 0;
}

// Rows out of range are clamped: -5 goes to row 0 and a row past the end to the last one. m_eof
// stays false on the last row, since it takes next() to run past the end.
void Dataset::moveTo(int row)
{
    checkActive();
    leaveRow();
    if (row < 0)
        row = 0;
    if (!ensureFetched(row))
        row = doKnownRows() - 1;
    setCurrent(row);
    m_eof = row < 0;
    m_bof = row <= 0;
}

void Dataset::moveToGridRow(int row)
{
    checkActive();
    if (row == cursorRow())
        return;
    if (m_state != DatasetState::Insert) {
        moveTo(row);
        return;
    }
    // Computed before leaveRow(), which resets m_insertAt. With the new row at 3, grid row 5 is
    // stored row 4 and grid row 2 stays 2.
    const int stored = row < m_insertAt ? row : row - 1;
    leaveRow();
    moveTo(stored);
}

// A row being inserted counts as content even before it is posted. Otherwise this may fetch to
// find out.
bool Dataset::isEmpty()
{
    if (!isActive())
        return true;
    if (m_state == DatasetState::Insert)
        return false;
    return !ensureFetched(0);
}

// Fetches all remaining rows to count them, which can be slow on a large table; a row being
// inserted is not counted, unlike in fetchedCount().
int Dataset::recordCount()
{
    if (!isActive())
        return 0;
    while (doCanFetchMore())
        ensureFetched(doKnownRows() + 1023);
    return doKnownRows();
}

int Dataset::fetchedCount() const
{
    if (!isActive())
        return 0;
    return doKnownRows() + (m_state == DatasetState::Insert ? 1 : 0);
}

bool Dataset::canFetchMore() const { return isActive() && doCanFetchMore(); }

void Dataset::fetchMore(int rows)
{
    if (!canFetchMore())
        return;
    ensureFetched(doKnownRows() + qMax(1, rows) - 1);
}

int Dataset::storedRow(int row) const
{
    if (m_state == DatasetState::Insert) {
        if (row == m_insertAt)
            return -1;
        if (row > m_insertAt)
            return row - 1;
    }
    return row;
}

// Reads a cell without moving the cursor or fetching; a row not yet known gives null.
QVariant Dataset::valueAt(int row, int field)
{
    if (!isActive() || field < 0 || field >= m_fields.size() || row < 0)
        return {};
    const int stored = storedRow(row);
    // The row being inserted or edited comes from the buffer, so views show input not yet posted.
    if (stored < 0 || (m_state == DatasetState::Edit && stored == m_current))
        return field < m_buffer.size() ? m_buffer.at(field) : QVariant();
    if (stored >= doKnownRows())
        return {};
    if (stored == m_current && m_bufferValid)
        return field < m_buffer.size() ? m_buffer.at(field) : QVariant();
    const QVariantList values = doRow(stored);
    return field < values.size() ? values.at(field) : QVariant();
}

QString Dataset::displayTextAt(int row, int field)
{
    if (field < 0 || field >= m_fields.size())
        return {};
    return fieldDisplayText(m_fields.at(field), valueAt(row, field));
}

// Opens an empty row in front of the current one; in views the rows from there on move down by one
// until post() or cancel().
void Dataset::insert()
{
    checkWritable();
    leaveRow();
    m_insertAt = m_current < 0 ? 0 : m_current;
    m_state = DatasetState::Insert;
    m_buffer = QVariantList(m_fields.size());
    m_bufferValid = false;
    m_modified = false;
    m_current = -1;
    m_eof = m_bof = false;
    notifyRowsReset();
    emit stateChanged(m_state);
    notifyCurrentChanged(m_insertAt);
}

void Dataset::edit()
{
    checkWritable();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return;
    if (m_current < 0) {
        insert();
        return;
    }
    // Must come before the state changes: in Edit currentValues() returns m_buffer as it is,
    // without loading the row.
    m_buffer = currentValues();
    m_state = DatasetState::Edit;
    m_modified = false;
    emit stateChanged(m_state);
}

// The state changes after doPost() has succeeded. A missing required value or a failed write
// throws earlier and leaves the dataset in Edit or Insert, with the input still there to correct.
void Dataset::post()
{
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    const bool inserting = m_state == DatasetState::Insert;
    // An edit without changes skips the required check and the write; an insert is written even
    // when nothing was entered.
    const bool stored = inserting || m_modified;
    if (m_buffer.size() != m_fields.size())
        m_buffer = QVariantList(m_fields.size());
    int row = m_current;
    if (stored) {
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldDef &d = m_fields.at(i);
            if (d.required && !d.readOnly && isNullValue(m_buffer.at(i)))
                throw AppError(QStringLiteral("Field '%1' must have a value").arg(d.name));
        }
        // doPost() returns the row where the record now stands, which becomes the cursor; for an
        // insert it gets -1 as the old row.
        row = doPost(m_buffer, inserting ? -1 : m_current, inserting);
    }
    m_state = DatasetState::Browse;
    m_modified = false;
    m_insertAt = -1;
    m_bufferValid = false;
    m_current = row;
    m_eof = m_bof = false;
    if (stored)
        notifyRowsReset();
    emit stateChanged(m_state);
    notifyCurrentChanged(m_current);
}

void Dataset::cancel()
{
    checkActive();
    if (m_state == DatasetState::Insert) {
        // The row that was pushed down takes the cursor again. In an empty dataset 0 < 0 fails and
        // back is -1.
        const int back = m_insertAt < doKnownRows() ? m_insertAt : doKnownRows() - 1;
        m_state = DatasetState::Browse;
        m_modified = false;
        m_insertAt = -1;
        m_buffer.clear();
        m_bufferValid = false;
        m_current = back;
        m_eof = back < 0;
        m_bof = back <= 0;
        notifyRowsReset();
        emit stateChanged(m_state);
        notifyCurrentChanged(m_current);
    } else if (m_state == DatasetState::Edit) {
        // The old values come back by marking the buffer invalid, so the next read loads the row
        // again; fieldChanged then tells bound controls to show them.
        const bool changed = m_modified;
        m_state = DatasetState::Browse;
        m_modified = false;
        m_bufferValid = false;
        emit stateChanged(m_state);
        if (changed)
            for (int i = 0; i < m_fields.size(); ++i)
                emit fieldChanged(i);
    }
}

// In Insert this discards the new row. In Edit the stored row is deleted and the pending changes
// are lost.
void Dataset::remove()
{
    checkWritable();
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_current < 0)
        fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    doDelete(m_current);
    m_state = DatasetState::Browse;
    m_modified = false;
    m_bufferValid = false;
    ensureFetched(m_current); // the row that follows takes the cursor, when there is one
    const int n = doKnownRows();
    const int row = m_current < n ? m_current : n - 1;
    // -2 is no row number, so setCurrent() sees a change and announces the cursor even when
    // another record moved into the same number.
    m_current = -2;
    setCurrent(row);
    m_eof = row < 0;
    m_bof = row <= 0;
    notifyRowsReset();
    emit stateChanged(m_state);
}

// The cursor keeps its row number, not its record: after a reload the same number may hold another
// one. Pending input is posted first.
void Dataset::refresh()
{
    checkActive();
    leaveRow();
    doRefresh();
    m_bufferValid = false;
    int row = m_current;
    // With fewer rows than before the cursor goes to the last one, or to -1 when none are left.
    if (row >= 0 && !ensureFetched(row))
        row = doKnownRows() - 1;
    if (row < 0 && doKnownRows() > 0)
        row = 0;
    m_current = row;
    m_eof = row < 0;
    m_bof = row <= 0;
    notifyRowsReset();
    notifyCurrentChanged(m_current);
}

// A default for subclasses that do not write; one whose doWritable() returns true has to override
// this and doDelete().
int Dataset::doPost(const QVariantList &, int, bool)
{
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::doDelete(int)
{
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

// Reopens beneath the state handling of open() and close(), so views get one reset from refresh()
// and no change of activity.
void Dataset::doRefresh()
{
    doClose();
    doOpen();
}
