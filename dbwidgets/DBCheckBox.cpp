/*
 * Shows a boolean field as a tick; a click writes the opposite of the field's value and then reads
 * the field back.
 */
#include "DBCheckBox.h"

#include "base/ErrorGuard.h"

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{}

void DBCheckBox::reload()
{
    bool on = false;
    if (m_ds && m_fieldIndex >= 0 && m_ds->isActive()) {
        if (m_row == kLiveRow)
            on = field().asBoolean();
        else if (m_row >= 0)
            on = m_ds->valueAt(m_row, m_fieldIndex).toBool();
    }
    if (isChecked() != on)
        setChecked(on);
}

void DBCheckBox::nextCheckState()
{
    if (!isLive())
        return;
    const bool on = !field().asBoolean();
    if (ensureEditing())
        guarded([this, on] { field().setAsBoolean(on); });
    // A refused edit or a failed write leaves the field's own value showing.
    reload();
}
