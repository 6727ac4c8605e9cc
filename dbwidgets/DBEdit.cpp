/*
 * Edits one field as a line of text. Keys and input-method text are checked first, and the dataset
 * is put into editing before the character reaches QLineEdit; a user's change then arrives in
 * onTextEdited, which marks the text as pending. writePending moves pending text into the field,
 * and reload reads the field back and clears the mark, so a reload in the middle of typing drops
 * what was typed.
 */
#include "DBEdit.h"

#include "base/ErrorGuard.h"

#include <QApplication>
#include <QKeyEvent>

DBEdit::DBEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // textEdited fires for the user's changes but not for setText, so a reload never marks the
    // text as pending.
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
}

bool DBEdit::acceptsChar(FieldType type, QChar c, const QLocale &locale)
{
    switch (type) {
    case FieldType::Money:
    case FieldType::Float:
        // isDigit also accepts the digits of other scripts; the limit of 128 leaves 0 to 9.
        return (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-')
               || c == QLatin1Char('E') || c == QLatin1Char('e')
               || locale.decimalPoint() == QString(c);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
        return (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-');
    default:
        return true;
    }
}

void DBEdit::reload()
{
    QString t;
    if (m_ds && m_fieldIndex >= 0 && m_ds->isActive()) {
        if (m_row == kLiveRow) {
            const Field f = field();
            t = hasFocus() ? f.editText() : f.displayText();
        } else if (m_row >= 0) {
            t = m_ds->displayTextAt(m_row, m_fieldIndex);
        }
    }
    m_pending = false;
    if (const FieldDef *d = fieldDef()) {
        const int max = d->type == FieldType::String && d->size > 0 ? d->size : 32767;
        if (maxLength() != max)
            setMaxLength(max);
        if (isReadOnly() != d->readOnly)
            setReadOnly(d->readOnly);
    }
    if (t != text()) {
        setText(t);
        if (!hasFocus())
            setCursorPosition(0); // a long text shows its beginning
    }
}

void DBEdit::writePending()
{
    // The mark is cleared after the write: if setAsString throws, the text stays pending.
    field().setAsString(text());
    m_pending = false;
    reload();
}

void DBEdit::onTextEdited()
{
    if (!isLive()) {
        reload();
        return;
    }
    if (m_ds->state() == DatasetState::Browse) {
        // Changed without a key (the context menu): keep the new text across the reload.
        const QString t = text();
        const int pos = cursorPosition();
        if (!ensureEditing()) {
            reload();
            return;
        }
        setText(t);
        setCursorPosition(pos);
    }
    // Set last, because a reload set off by ensureEditing clears it.
    m_pending = true;
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    if (isModifyingKey(e, false)) {
        if (!isLive() || isReadOnly()) {
            if (isPrintableKey(e))
                QApplication::beep();
            e->accept();
            return;
        }
        const FieldDef *d = fieldDef();
        if (isPrintableKey(e) && d && !acceptsChar(d->type, e->text().at(0))) {
            QApplication::beep();
            e->accept();
            return;
        }
        if (!ensureEditing()) {
            e->accept();
            return;
        }
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // When the commit fails, Enter stops here with the text still in the edit.
        if (m_pending && !guarded([this] { commit(); })) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::inputMethodEvent(QInputMethodEvent *e)
{
    if (!e->commitString().isEmpty() && (!isLive() || isReadOnly() || !ensureEditing())) {
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    // Pending text is left alone, since a reload would replace it with the stored value.
    if (!m_pending && m_row == kLiveRow)
        reload(); // the edit text while focused
    QLineEdit::focusInEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (!commitOnFocusOut(e->reason()))
        return;
    if (!m_pending) {
        reload(); // back to the display text, from its beginning
        setCursorPosition(0);
    }
}
