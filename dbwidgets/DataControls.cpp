/*
 * Connects line edits, memos, check boxes and labels to dataset fields through a shared base. A
 * key that changes text first puts the row into editing, then the widget takes the key and marks
 * its text as pending. Pending text reaches the field through writePending() on leaving the
 * control, on Enter in a line edit, or when updateRecord() visits the controls registered for the
 * dataset. After a write, reload() shows the field's value again. A check box skips the pending
 * stage and writes at once.
 */
#include "DataControls.h"

#include "data/DataSource.h"
#include "data/Database.h"
#include "data/ErrorGuard.h"
#include "data/Table.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMultiHash>

namespace {

// Live controls per dataset, for updateRecord.
QMultiHash<Dataset *, DataControl *> &registry()
{
    // Built on first use. The pointers are not owned: bindField() adds a control and its
    // destructor takes it out.
    static QMultiHash<Dataset *, DataControl *> r;
    return r;
}

bool isPrintable(const QKeyEvent *e)
{
    // Ctrl+letter is a command (select all, copy), not a character; AltGr comes as Ctrl+Alt.
    const Qt::KeyboardModifiers m = e->modifiers();
    if ((m & Qt::MetaModifier) || ((m & Qt::ControlModifier) && !(m & Qt::AltModifier)))
        return false;
    const QString t = e->text();
    if (t.isEmpty())
        return false;
    const QChar c = t.at(0);
    return c.unicode() >= 32 && c.unicode() != 127;
}

// Keys that change the text of an edit or memo.
bool isModifyingKey(QKeyEvent *e, bool multiLine)
{
    // Keys that fail this test, such as arrows or Copy, go straight to the widget and never start
    // an edit.
    if (isPrintable(e))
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
        || e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord)
        || e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine);
}

} // namespace

int DataControl::s_failurePending = 0;

DataControl::~DataControl()
{
    s_failurePending -= m_queuedFailures; // their messages are dropped with the control
    // Removes this one pair; other controls on the same dataset stay registered.
    if (m_registered)
        registry().remove(m_registered, this);
}

void DataControl::bindField(Dataset *ds, const QString &fieldName, bool followCurrent)
{
    // Uses the plain pointer because m_ds may already be null if the dataset is gone. Here the old
    // address serves as a hash key and is not followed.
    if (m_registered)
        registry().remove(m_registered, this);
    m_registered = nullptr;
    m_ds = ds;
    m_fieldName = fieldName;
    m_fieldIndex = ds ? ds->fieldIndex(fieldName) : -1;
    if (!ds)
        return;
    if (m_fieldIndex < 0)
        qWarning().noquote() << ds->name() + QStringLiteral(": Field '%1' not found").arg(fieldName);
    registry().insert(ds, this);
    m_registered = ds;
    if (followCurrent) {
        m_row = kLiveRow;
        // Connections made with the widget as context end when the widget is destroyed.
        QObject *ctx = widget();
        auto re = [this] { reload(); };
        QObject::connect(ds, &Dataset::currentChanged, ctx, re);
        QObject::connect(ds, &Dataset::rowsReset, ctx, re);
        QObject::connect(ds, &Dataset::stateChanged, ctx, re);
        QObject::connect(ds, &Dataset::activeChanged, ctx, re);
        QObject::connect(ds, &Dataset::fieldChanged, ctx, [this](int index) {
            // A change to another field is skipped, so it does not drop text typed here.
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
    // Callers must expect null: there is no definition while the control is unbound or its field
    // was not found.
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
    // Text shown for a row other than the current one is not written, since field() writes to the
    // current row.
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
    ++m_commitSeq;
    if (m_ds->state() == DatasetState::Browse)
        m_ds->edit();
    writePending();
}

bool DataControl::commitOnFocusOut(Qt::FocusReason reason)
{
    // The text stays pending while a menu is open or another window is active, as the user is
    // expected to come back to it.
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return false;
    if (!hasPendingText() || !isLive())
        return true;
    try {
        writeTyped();
    } catch (const AppError &e) {
        // Not shown from inside the focus change: once it is over, the message comes up and
        // the focus returns here.
        ++s_failurePending;
        ++m_queuedFailures;
        // Number and text are copied now, because the exception is gone when the queued call runs.
        const quint64 seq = m_commitSeq;
        const QString text = e.text();
        QMetaObject::invokeMethod(
            widget(),
            [this, seq, text] {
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
    if (!ds)
        return;
    // The loop works on a copied list, so a commit that changes the registry does not disturb it.
    // The first commit that throws ends the loop, and the remaining controls keep their typed
    // text.
    const QList<DataControl *> controls = registry().values(ds);
    for (DataControl *c : controls) {
        if (c->hasPendingText() && c->isLive())
            c->commit();
    }
}

// ---------------------------------------------------------------------------------------------

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    // textEdited comes from user changes and not from setText(), so reload() does not mark the
    // text as pending.
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
}

// Checks single characters, not whole numbers: with a comma as decimal sign, a Float field takes
// "1,5e-3" key by key and refuses the point, while "--5" also passes and is left for the write to
// judge.
bool DBEdit::acceptsChar(FieldType type, QChar c, const QLocale &locale)
{
    switch (type) {
    case FieldType::Money:
    case FieldType::Float:
        return (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-')
            || c == QLatin1Char('E') || c == QLatin1Char('e') || locale.decimalPoint() == QString(c);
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
            // The editable form is shown while the user is in the edit, the formatted one
            // otherwise; the focus handlers reload to switch between them.
            t = hasFocus() ? f.editText() : f.displayText();
        } else if (m_row >= 0) {
            t = m_ds->displayTextAt(m_row, m_fieldIndex);
        }
    }
    // Reloading gives up typed text, so callers that want to keep it must check this flag first.
    m_pending = false;
    if (const FieldDef *d = fieldDef()) {
        // A String field of size 30 takes 30 characters; other types, and strings with size 0, get
        // 32767.
        const int max = d->type == FieldType::String && d->size > 0 ? d->size : 32767;
        if (maxLength() != max)
            setMaxLength(max);
        if (isReadOnly() != d->readOnly)
            setReadOnly(d->readOnly);
    }
    // Equal text is left alone, because setText() would move the cursor and clear the undo
    // history.
    if (t != text()) {
        setText(t);
        if (!hasFocus())
            setCursorPosition(0); // a long text shows its beginning
    }
}

void DBEdit::writePending()
{
    field().setAsString(text());
    // Not reached if the write throws, so a failed write does not clear the flag here.
    m_pending = false;
    reload();
}

void DBEdit::onTextEdited()
{
    // The row shown is not the current one, so the change is undone by showing the stored text
    // again.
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
        // Does not emit textEdited, so this slot is not entered again.
        setText(t);
        setCursorPosition(pos);
    }
    m_pending = true;
}

void DBEdit::keyPressEvent(QKeyEvent *e)
{
    // Editing starts before the key is applied. The state change can reload the control, and a
    // character already inserted would be lost in that reload.
    if (isModifyingKey(e, false)) {
        if (!isLive() || isReadOnly()) {
            if (isPrintable(e))
                QApplication::beep();
            // Accepting the event keeps the refused key from travelling on to the parent widget.
            e->accept();
            return;
        }
        const FieldDef *d = fieldDef();
        if (isPrintable(e) && d && !acceptsChar(d->type, e->text().at(0))) {
            QApplication::beep();
            e->accept();
            return;
        }
        if (!ensureEditing()) {
            e->accept();
            return;
        }
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // After a failed write Enter stops here, so the base class does not announce it as a
        // finished entry.
        if (m_pending && !guarded([this] { commit(); })) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::inputMethodEvent(QInputMethodEvent *e)
{
    // Text still being composed passes through; just finished text needs an editable row.
    if (!e->commitString().isEmpty() && (!isLive() || isReadOnly() || !ensureEditing())) {
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void DBEdit::focusInEvent(QFocusEvent *e)
{
    // Pending text is kept, for example when the focus comes back after a failed write.
    if (!m_pending && m_row == kLiveRow)
        reload(); // the edit text while focused
    QLineEdit::focusInEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (!commitOnFocusOut(e->reason()))
        return;
    // Still set after a failed write; the typed text then stays for the user to correct.
    if (!m_pending) {
        reload(); // back to the display text, from its beginning
        setCursorPosition(0);
    }
}

// ---------------------------------------------------------------------------------------------

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves to the next control instead of inserting a tab character.
    setTabChangesFocus(true);
    // Unlike textEdited, this signal also fires for setPlainText(), which is why the loads below
    // are wrapped in m_loading.
    connect(document(), &QTextDocument::contentsChanged, this, &DBMemo::onContentsChanged);
}

void DBMemo::reload()
{
    QString t;
    if (m_ds && m_fieldIndex >= 0 && m_ds->isActive()) {
        // A memo shows the value itself, not the display text that edits and labels use.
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
        // Starting the edit can reload the stored text over the change, so the new text is saved
        // first and put back under m_loading.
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
    // Enter counts as a change here, since it adds a line; it does not write the memo.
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
    // Paste and drop both arrive here, and a drop comes with no key press, so the row is put into
    // editing at this point too.
    if (!isLive() || !ensureEditing())
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    // The result is not needed: a memo shows the same text with and without the focus.
    commitOnFocusOut(e->reason());
}

// ---------------------------------------------------------------------------------------------

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {}

void DBCheckBox::reload()
{
    // Without a row or an open dataset the box is shown unchecked.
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

// Qt calls this on a click to advance the box. It flips the field's value instead and lets the box
// follow.
void DBCheckBox::nextCheckState()
{
    if (!isLive())
        return;
    const bool on = !field().asBoolean();
    if (ensureEditing())
        guarded([this, on] { field().setAsBoolean(on); });
    // Takes the state from the field whatever happened, so after a refused edit or failed write
    // the box shows the field's value.
    reload();
}

// ---------------------------------------------------------------------------------------------

DBText::DBText(QWidget *parent) : QLabel(parent) {}

void DBText::reload()
{
    // kNoRow (-2) matches neither branch below, so the label goes blank.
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
