#include "DBMemo.h"

#include <QKeyEvent>

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChanged, this, &DBMemo::onContentsChanged);
}

void DBMemo::reload()
{
    QString t;
    if (m_ds && m_fieldIndex >= 0 && m_ds->isActive()) {
        if (m_row == kLiveRow)
            t = field().asString();
        else if (m_row >= 0)
            t = m_ds->valueAt(m_row, m_fieldIndex).toString();
    }
    m_pending = false;
    if (t != toPlainText()) {
        m_loading = true;
        setPlainText(t);
        m_loading = false;
    }
}

void DBMemo::writePending()
{
    field().setAsString(toPlainText());
    m_pending = false;
    reload();
}

void DBMemo::onContentsChanged()
{
    if (m_loading)
        return;
    if (!isLive()) {
        reload();
        return;
    }
    if (m_ds->state() == DatasetState::Browse) {
        const QString t = toPlainText();
        if (!ensureEditing()) {
            reload();
            return;
        }
        m_loading = true;
        setPlainText(t);
        m_loading = false;
    }
    m_pending = true;
}

void DBMemo::keyPressEvent(QKeyEvent *e)
{
    if (isModifyingKey(e, true)) {
        if (!isLive() || isReadOnly() || !ensureEditing()) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::insertFromMimeData(const QMimeData *source)
{
    if (!isLive() || !ensureEditing())
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    commitOnFocusOut(e->reason());
}
