/*
 * Shows the bound field's display text, from the live field or a stored row, or nothing without
 * either.
 */
#include "DBText.h"

DBText::DBText(QWidget *parent)
    : QLabel(parent)
{}

void DBText::reload()
{
    QString t;
    if (m_ds && m_fieldIndex >= 0 && m_ds->isActive()) {
        if (m_row == kLiveRow)
            t = field().displayText();
        else if (m_row >= 0)
            t = m_ds->displayTextAt(m_row, m_fieldIndex);
    }
    if (t != text())
        setText(t);
}
