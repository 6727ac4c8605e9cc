/*
 * Shows a field's text in a plain text editor and writes changes along one of two paths chosen at
 * construction. With OnLeave, onContentsChanged sets m_pending and the text waits for writePending
 * to put it into the field. With AsTyped, writeAsTyped puts each change into the field at once,
 * and m_typed records that the edited row holds text from the memo. m_loading is raised around the
 * memo's own setPlainText calls, because contentsChanged fires for those as well as for typing.
 */
#include "DBMemo.h"

#include "base/ErrorGuard.h"

#include <QKeyEvent>

DBMemo::DBMemo(QWidget *parent, Writing writing)
    : QPlainTextEdit(parent)
    , m_writing(writing)
{
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChanged, this, &DBMemo::onContentsChanged);
}

void DBMemo::setBoxedLook()
{
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    QPalette p = palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    setPalette(p);
}

void DBMemo::bind(Dataset *dataset, const QString &fieldName)
{
    // Binding again drops the earlier connections first, so signals of the previous dataset no
    // longer reload the memo.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_typed = false;
    if (m_writing == Writing::OnLeave) {
        bindField(dataset, fieldName, true);
        return;
    }
    // Written as typed: a change of the row's state must not read the field back over the
    // text being typed, so only a row change or a change made elsewhere reloads.
    bindField(dataset, fieldName, false);
    m_row = kLiveRow;
    if (dataset) {
        auto re = [this] { reload(); };
        m_connections << connect(dataset, &Dataset::currentChanged, this, re)
                      << connect(dataset, &Dataset::rowsReset, this, re)
                      << connect(dataset,
                                 &Dataset::stateChanged,
                                 this,
                                 [this](DatasetState state) {
                                     // Leaving Edit, by a post or a cancel, ends the row's unsaved
                                     // state, so hasPendingEdit stops reporting it.
                                     if (state != DatasetState::Edit)
                                         m_typed = false;
                                 })
                      << connect(dataset, &Dataset::fieldChanged, this, [this](int index) {
                             // With the focus in the memo, the change may be its own write coming
                             // back.
                             if (index == m_fieldIndex && !hasFocus())
                                 reload();
                         });
    }
    reload();
}

void DBMemo::reload()
{
    if (m_writing == Writing::AsTyped) {
        reloadAsTyped();
        return;
    }
    QString t;
    if (m_ds && m_fieldIndex >= 0 && m_ds->isActive()) {
        if (m_row == kLiveRow)
            t = field().asString();
        else if (m_row >= 0)
            t = m_ds->valueAt(m_row, m_fieldIndex).toString();
    }
    m_pending = false;
    // setPlainText moves the cursor to the start and clears the undo history, so an equal text is
    // not set again.
    if (t != toPlainText()) {
        m_loading = true;
        setPlainText(t);
        m_loading = false;
    }
}

void DBMemo::reloadAsTyped()
{
    QString t;
    // Without an active dataset and a current row, t stays empty and the memo is cleared.
    if (m_ds && m_ds->isActive() && m_ds->currentRow() >= 0)
        guarded([&] { t = m_ds->fieldByName(m_fieldName).asString(); });
    if (t == toPlainText() && !t.isEmpty())
        return;
    m_loading = true;
    setPlainText(t);
    m_loading = false;
}

bool DBMemo::hasPendingEdit() const
{
    return m_pending || (m_typed && m_ds && m_ds->state() == DatasetState::Edit);
}

void DBMemo::writePending()
{
    field().setAsString(toPlainText());
    m_pending = false;
    reload();
}

void DBMemo::writeAsTyped()
{
    if (isReadOnly() || !m_ds)
        return;
    // There is no row to write to, so the reload takes the typed text out again. A state other
    // than Browse passes even when currentRow is below 0.
    if (!m_ds->isActive() || (m_ds->state() == DatasetState::Browse && m_ds->currentRow() < 0)) {
        reload();
        return;
    }
    guarded([&] {
        // The row must be in editing before the field is set; m_typed follows the write, so it
        // stays unchanged if either call throws.
        if (m_ds->state() == DatasetState::Browse)
            m_ds->edit();
        m_ds->fieldByName(m_fieldName).setAsString(toPlainText());
        m_typed = true;
    });
}

void DBMemo::onContentsChanged()
{
    if (m_loading)
        return;
    if (m_writing == Writing::AsTyped) {
        writeAsTyped();
        return;
    }
    if (!isLive()) {
        reload();
        return;
    }
    if (m_ds->state() == DatasetState::Browse) {
        // ensureEditing may reload the memo with the stored value, so the new text is kept here
        // and put back afterwards.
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
    if (m_writing == Writing::AsTyped) {
        QPlainTextEdit::keyPressEvent(e);
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            e->accept(); // neither the window's default button nor its cancel
            break;
        default:
            break;
        }
        return;
    }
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
    // A drop or a paste from the context menu does not pass through keyPressEvent, so the same
    // check is made here.
    if (m_writing == Writing::OnLeave && (!isLive() || !ensureEditing()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    commitOnFocusOut(e->reason());
}
