/*
 * Ties a control to one dataset field, decides when it may be typed into and carries typed text
 * back to the field. Typed text reaches writeTyped() by two routes: commit() rethrows a failure to
 * its caller, while commitOnFocusOut() queues the message until the focus change is over. Queued
 * failures are counted per control and in one shared total, which the panel grid checks before it
 * moves to another row.
 */
#include "DataControl.h"

#include "base/ErrorGuard.h"
#include "dataset/DataSource.h"
#include "dataset/Table.h"
#include "store/Database.h"

#include <QDebug>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

int DataControl::s_failurePending = 0;

DataControl::~DataControl()
{
    s_failurePending -= m_queuedFailures; // their messages are dropped with the control
    if (m_registered)
        DataSource::removeEditor(m_registered, this);
}

void DataControl::bindField(Dataset *ds, const QString &fieldName, bool followCurrent)
{
    if (m_registered)
        DataSource::removeEditor(m_registered, this);
    m_registered = nullptr;
    m_ds = ds;
    m_fieldName = fieldName;
    // A missing field leaves -1 here: the control is still registered with the dataset, but
    // ensureEditing() and commit() turn it away.
    m_fieldIndex = ds ? ds->fieldIndex(fieldName) : -1;
    if (!ds)
        return;
    if (m_fieldIndex < 0)
        qWarning().noquote() << ds->name()
                                    + QStringLiteral(": Field '%1' not found").arg(fieldName);
    DataSource::addEditor(ds, this);
    m_registered = ds;
    if (followCurrent) {
        m_row = kLiveRow;
        // The widget is the context object of the connections, so they end with it.
        QObject *ctx = widget();
        auto re = [this] { reload(); };
        QObject::connect(ds, &Dataset::currentChanged, ctx, re);
        QObject::connect(ds, &Dataset::rowsReset, ctx, re);
        QObject::connect(ds, &Dataset::stateChanged, ctx, re);
        QObject::connect(ds, &Dataset::activeChanged, ctx, re);
        QObject::connect(ds, &Dataset::fieldChanged, ctx, [this](int index) {
            if (index == m_fieldIndex)
                reload();
        });
    }
    reload();
}

void DataControl::bindField(DataSource *src, const QString &fieldName)
{
    bindField(src ? src->dataSet() : nullptr, fieldName, true);
}

const FieldDef *DataControl::fieldDef() const
{
    // The index was found at bind time, so it is checked against the present field count.
    if (!m_ds || m_fieldIndex < 0 || m_fieldIndex >= m_ds->fieldCount())
        return nullptr;
    return &m_ds->fieldDefs().at(m_fieldIndex);
}

void DataControl::showRow(int row)
{
    m_row = row;
    reload();
}

bool DataControl::ensureEditing()
{
    if (!isLive() || m_fieldIndex < 0)
        return false;
    if (m_ds->state() != DatasetState::Browse)
        return true;
    // Query rows are read-only: a control bound to one only shows them.
    if (!qobject_cast<Table *>(m_ds.data()))
        return false;
    return guarded([this] { m_ds->edit(); });
}

void DataControl::commit()
{
    if (!hasPendingText() || !isLive() || m_fieldIndex < 0)
        return;
    try {
        writeTyped();
    } catch (const AppError &) {
        if (QWidget *w = widget())
            w->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void DataControl::writeTyped()
{
    // Each attempt gets a new number, which silences older messages: a focus-out that fails as
    // write 5 queues 5, and if commit() makes it 6 before the message runs, 5 no longer matches
    // and nothing is shown.
    ++m_commitSeq;
    if (m_ds->state() == DatasetState::Browse)
        m_ds->edit();
    writePending();
}

bool DataControl::commitOnFocusOut(Qt::FocusReason reason)
{
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return false;
    // Having nothing to write still counts as leaving the control. The result tells that the focus
    // left, not that a write succeeded: a failed write returns true as well.
    if (!hasPendingText() || !isLive())
        return true;
    try {
        writeTyped();
    } catch (const AppError &e) {
        // Not shown from inside the focus change: once it is over, the message comes up and
        // the focus returns here.
        ++s_failurePending;
        ++m_queuedFailures;
        const quint64 seq = m_commitSeq;
        const QString text = e.text();
        QMetaObject::invokeMethod(
            widget(),
            [this, seq, text] {
                // Both counts drop before the early return, so that a message not shown still lets
                // row moves start again.
                --s_failurePending;
                --m_queuedFailures;
                // Reported already by a later write, or the window closed meanwhile: the text
                // stays in the control and the next write reports it.
                if (seq != m_commitSeq || !widget()->isVisible())
                    return;
                showError(text);
                widget()->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void DataControl::updateRecord(Dataset *ds)
{
    DataSource::updateRecord(ds);
}

bool DataControl::isPrintableKey(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers m = e->modifiers();
    if ((m & Qt::MetaModifier) || ((m & Qt::ControlModifier) && !(m & Qt::AltModifier)))
        return false;
    const QString t = e->text();
    if (t.isEmpty())
        return false;
    const QChar c = t.at(0);
    // Some keys carry a control character as text, such as 8 for Backspace or 13 for Enter;
    // isModifyingKey() handles those by key code.
    return c.unicode() >= 32 && c.unicode() != 127;
}

bool DataControl::isModifyingKey(QKeyEvent *e, bool multiLine)
{
    if (isPrintableKey(e))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return multiLine;
    default:
        break;
    }
    return e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)
           || e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)
           || e->matches(QKeySequence::DeleteStartOfWord)
           || e->matches(QKeySequence::DeleteEndOfWord) || e->matches(QKeySequence::DeleteEndOfLine)
           || e->matches(QKeySequence::DeleteCompleteLine);
}
