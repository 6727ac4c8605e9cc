/*
 * Moves a dataset between Browse, Edit and Insert, and keeps the cursor and the end flags in step
 * with the rows. Edited values wait in m_buffer until post hands them to doPost or cancel gives
 * them up. Storage is reached through the do... methods; the versions here refuse writes and
 * refresh by closing and opening again. In post and cancel, state and cursor are set before the
 * signals go out, so a listener that asks back finds the new situation.
 */
#include "Dataset.h"

#include "base/AppError.h"

// Inserting, editing, storing and deleting rows, and re-reading them.

using FieldValueRules::isNullValue;

void Dataset::insert()
{
    checkWritable();
    leaveRow();
    // m_current becomes -1 while a row is being inserted, so the position is kept here for cancel
    // to go back to.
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
    // A repeated call must not reload m_buffer, or values already entered would be lost.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return;
    if (m_current < 0) {
        insert();
        return;
    }
    // Tested before the state changes, so a vanished row never enters Edit; failRowGone does not
    // return.
    if (!doRowStored(m_current))
        failRowGone(RowGone::Edit);
    m_buffer = currentValues();
    m_editedFrom = m_buffer;
    m_state = DatasetState::Edit;
    m_modified = false;
    emit stateChanged(m_state);
}

void Dataset::post()
{
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    const bool inserting = m_state == DatasetState::Insert;
    // An edit that changed nothing skips both the required check and doPost; an insert goes
    // through both even when nothing was entered.
    const bool stored = inserting || m_modified;
    // The loop below indexes m_buffer by field position, so the sizes must agree.
    if (m_buffer.size() != m_fields.size())
        m_buffer = QVariantList(m_fields.size());
    int row = m_current;
    if (stored) {
        for (int i = 0; i < m_fields.size(); ++i) {
            const FieldDef &d = m_fields.at(i);
            if (d.required && !d.readOnly && isNullValue(m_buffer.at(i))) {
                // A row deleted elsewhere reads as empty: say what really happened.
                if (!inserting && !doRowStored(m_current))
                    failRowGone(RowGone::Post);
                throw AppError(QStringLiteral("Field '%1' must have a value").arg(d.name));
            }
        }
        // Runs while the state is still Edit or Insert: if it throws, the buffer and the state
        // stay as they are. The row it returns becomes the cursor.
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
        // With no known rows, m_insertAt 0 gives back = -1, which sets both m_eof and m_bof.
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
        // Saved because m_modified is cleared before the fields are announced.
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

void Dataset::remove()
{
    checkWritable();
    // The row was not stored yet, so dropping the buffer is enough and doDelete is not called.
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
    // Deleting row 4 of 5 leaves n = 4 and moves the cursor to 3; deleting the sole row gives -1.
    const int row = m_current < n ? m_current : n - 1;
    // The new row is -1 or more, so with -2 here setCurrent always sees a position different from
    // the old one.
    m_current = -2;
    setCurrent(row);
    m_eof = row < 0;
    m_bof = row <= 0;
    notifyRowsReset();
    emit stateChanged(m_state);
}

void Dataset::refresh()
{
    checkActive();
    leaveRow();
    rereadRows();
}

void Dataset::dropEditAndReread()
{
    const bool wasEditing = m_state != DatasetState::Browse;
    m_state = DatasetState::Browse;
    m_modified = false;
    m_insertAt = -1;
    m_buffer.clear();
    m_bufferValid = false;
    rereadRows();
    if (wasEditing)
        emit stateChanged(m_state);
}

// Rereads first, because the messages tell the user that the list is already up to date. Each case
// ends in fail, Delete by way of the last line.
void Dataset::failRowGone(RowGone when)
{
    dropEditAndReread();
    const QString shown = QStringLiteral(
        "Список обновлён и показывает записи, которые есть сейчас");
    switch (when) {
    case RowGone::Edit:
        fail(QStringLiteral("Запись удалена на другом рабочем месте и больше не существует; "
                            "изменить её нельзя. %1")
                 .arg(shown));
    case RowGone::Post:
        fail(QStringLiteral("Запись удалена на другом рабочем месте, пока вы её правили, и больше "
                            "не существует; "
                            "правка не сохранена. %1")
                 .arg(shown));
    case RowGone::Delete:
        break;
    }
    fail(QStringLiteral("Запись уже удалена на другом рабочем месте. %1").arg(shown));
}

// Keeps the cursor by index, not by record: at row 7 with 5 rows left it goes to 4, and from -1 it
// goes to 0 when there are rows.
void Dataset::rereadRows()
{
    doRefresh();
    m_bufferValid = false;
    int row = m_current;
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

int Dataset::doPost(const QVariantList &, int, bool)
{
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::doDelete(int)
{
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::doRefresh()
{
    // The order matters to Query: its doClose works out from the rows read how large a first
    // window doOpen asks for.
    doClose();
    doOpen();
}
