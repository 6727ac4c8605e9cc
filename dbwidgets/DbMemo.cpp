/*
 * Keeps a plain text editor and one dataset field in step, both ways. Dataset signals reload the
 * text of the current row; typing puts a browsing dataset into edit and writes the whole text back
 * at each change. The m_loading flag keeps loaded text from being taken for typing.
 */
#include "DbMemo.h"

#include "data/Dataset.h"
#include "data/ErrorGuard.h"

#include <QKeyEvent>

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    setPalette(p);
    connect(this, &QPlainTextEdit::textChanged, this, &DbMemo::onTextChanged);
}

void DbMemo::bind(Dataset *dataset, const QString &field)
{
    m_ds = dataset;
    m_field = field;
    connect(dataset, &Dataset::currentChanged, this, &DbMemo::reload);
    connect(dataset, &Dataset::rowsReset, this, &DbMemo::reload);
    // Any state but Edit clears the typed mark, so an earlier edit does not count in
    // hasPendingEdit().
    connect(dataset, &Dataset::stateChanged, this, [this](DatasetState state) {
        if (state != DatasetState::Edit)
            m_typed = false;
    });
    // Not reloaded while focused: setPlainText() would reset the cursor and the undo history.
    connect(dataset, &Dataset::fieldChanged, this, [this](int index) {
        if (m_ds && index == m_ds->fieldIndex(m_field) && !hasFocus())
            reload();
    });
    reload();
}

void DbMemo::reload()
{
    QString text;
    if (m_ds && m_ds->isActive() && m_ds->currentRow() >= 0)
        guarded([&] { text = m_ds->fieldByName(m_field).asString(); });
    if (text == toPlainText() && !text.isEmpty())
        return;
    m_loading = true;
    setPlainText(text);
    m_loading = false;
}

void DbMemo::onTextChanged()
{
    if (m_loading || isReadOnly() || !m_ds)
        return;
    // Without a row to write into, the memo shows nothing and takes no text.
    if (!m_ds->isActive() || (m_ds->state() == DatasetState::Browse && m_ds->currentRow() < 0)) {
        // Puts the empty text back; m_loading stops the nested textChanged.
        reload();
        return;
    }
    guarded([&] {
        if (m_ds->state() == DatasetState::Browse)
            m_ds->edit();
        m_ds->fieldByName(m_field).setAsString(toPlainText());
        m_typed = true;
    });
}

bool DbMemo::hasPendingEdit() const
{
    return m_typed && m_ds && m_ds->state() == DatasetState::Edit;
}

// Accepted after the editor has handled them, so these keys do not go on to the parent window.
void DbMemo::keyPressEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        break;
    default:
        break;
    }
}
