/*
 * Keeps a cursor, a one-row buffer and a state over rows that subclasses supply through the do...
 * methods. A cursor move first settles a pending edit in leaveRow(), fetches rows where the target
 * is not yet known, then hands the index to setCurrent(), which drops the cached row and announces
 * the move. Grids read through valueAt(), whose numbering has one extra row during an insert. Row
 * resets, fetches and cursor moves are held back while controls are disabled, and enableControls()
 * replays them in condensed form.
 */
#include "Dataset.h"

#include "base/AppError.h"

Dataset::Dataset(const QString &name, const FieldDefs &fields, QObject *parent)
    : QObject(parent)
    , m_fields(fields)
{
    setObjectName(name);
}

Dataset::~Dataset() = default;

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Dataset::setFieldCaption(const QString &name, const QString &caption)
{
    if (const int i = fieldIndex(name); i >= 0)
        m_fields[i].caption = caption;
}

QString Dataset::fieldCaption(int index) const
{
    const FieldDef &d = m_fields.at(index);
    return d.caption.isEmpty() ? d.name : d.caption;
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

// Browse is refused as well: only Edit and Insert get past.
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
        // The state is still Inactive here, so close() would return at once; doClose() is called
        // directly and must cope with a half-finished doOpen().
        doClose();
        throw;
    }
    m_state = DatasetState::Browse;
    m_modified = false;
    m_insertAt = -1;
    m_bufferValid = false;
    m_buffer.clear();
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

// leaveRow() is not called, so values still in the buffer are cleared here rather than posted.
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

// The cached row is dropped even when the index stays the same, because after a post or delete the
// same number can stand for other values.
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
    // Calls nest: after two disables the first enable only lowers the count to 1. A surplus call
    // at 0 is ignored, so the count cannot go negative.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    const bool reset = m_resetWhileDisabled;
    const int fetchedFrom = m_fetchedFromWhileDisabled;
    const bool moved = m_movedWhileDisabled;
    // The flags are cleared before anything is emitted, so a slot that disables the controls again
    // starts with a clean record.
    m_resetWhileDisabled = false;
    m_fetchedFromWhileDisabled = -1;
    m_movedWhileDisabled = false;
    // A reset makes controls read all rows again, so a separate rowsFetched would add nothing.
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

void Dataset::setFieldValue(int index, const QVariant &v)
{
    checkBrowseOrEdit();
    const FieldDef &d = m_fields.at(index);
    if (d.readOnly)
        throw AppError(QStringLiteral("Field '%1' cannot be modified").arg(d.name));
    // A buffer of another size is replaced by null values, one per field, so that the indexed
    // write below stays in range.
    if (m_buffer.size() != m_fields.size())
        m_buffer = QVariantList(m_fields.size());
    m_buffer[index] = v;
    m_modified = true;
    emit fieldChanged(index);
}

bool Dataset::ensureFetched(int row, int step)
{
    if (row < 0)
        return false;
    while (row >= doKnownRows() && doCanFetchMore()) {
        const int from = fetchedCount();
        // With 100 rows known and a step of 64, row 100 asks for 64 rows, while row 300 asks for
        // the 201 it needs.
        doFetchMore(qMax(step, row + 1 - doKnownRows()));
        // A fetch that brought nothing is not announced. The loop then ends only once
        // doCanFetchMore() turns false, which subclasses must see to.
        if (fetchedCount() <= from)
            continue;
        if (m_controlsDisabled > 0) {
            // Only the earliest start is kept, so one later signal covers all the fetches.
            if (m_fetchedFromWhileDisabled < 0)
                m_fetchedFromWhileDisabled = from;
        } else {
            emit rowsFetched(from, fetchedCount());
        }
    }
    return row < doKnownRows();
}

// Callers run this before touching the cursor: if post() throws, the cursor has not been moved by
// them.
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
    if (ensureFetched(m_current + 1)) {
        setCurrent(m_current + 1);
        m_eof = false;
        m_bof = false;
    } else {
        // Set only when a step finds no further row, so a loop running until eof() still visits
        // the last one.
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
    while (doCanFetchMore())
        ensureFetched(doKnownRows() + 1023);
    const int n = doKnownRows();
    setCurrent(n - 1);
    m_eof = true;
    m_bof = n == 0;
}

void Dataset::moveTo(int row)
{
    checkActive();
    leaveRow();
    if (row < 0)
        row = 0;
    if (!ensureFetched(row))
        row = doKnownRows() - 1;
    // Past the end this is the last row; with no rows it is -1, which sets both eof and bof.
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
    // Worked out while m_insertAt still holds: with the new row at 2, grid row 4 is stored row 3.
    const int stored = row < m_insertAt ? row : row - 1;
    leaveRow();
    moveTo(stored);
}

bool Dataset::isEmpty()
{
    if (!isActive())
        return true;
    if (m_state == DatasetState::Insert)
        return false;
    return !ensureFetched(0);
}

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

bool Dataset::canFetchMore() const
{
    return isActive() && doCanFetchMore();
}

void Dataset::fetchMore(int rows)
{
    if (!canFetchMore())
        return;
    rows = qMax(1, rows);
    // With 100 rows known and 10 wanted, the target is row 109. Passing 10 as the step keeps the
    // default of 64 from enlarging the request.
    ensureFetched(doKnownRows() + rows - 1, rows);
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

QVariant Dataset::valueAt(int row, int field)
{
    if (!isActive() || field < 0 || field >= m_fields.size() || row < 0)
        return {};
    const int stored = storedRow(row);
    // The new row and the row under edit exist only in the buffer, so doRow() would give missing
    // or outdated values.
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
