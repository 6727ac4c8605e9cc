/*
 * Shows a dataset as a vertical stack of record panels, a window of m_panelCount rows that starts
 * at m_top. Keys, wheel, scroll bar, clicks and focus changes lead to moveToVisualOrThrow(), which
 * has typed text written before it moves the dataset's cursor. The dataset's signals lead back to
 * refresh(), which shifts the window, tells each panel its row and carries the focus along. The
 * panel on the cursor row shows the live row, the others stored rows. A hidden grid builds its
 * panels late, so m_ds and m_defs are kept to fill them then.
 */
#include "RecordPanelGrid.h"

#include "DBCheckBox.h"
#include "DBEdit.h"
#include "DBMemo.h"
#include "DBText.h"
#include "GuardedText.h"
#include "PixelFont.h"

#include "base/ErrorGuard.h"
#include "dataset/DataSource.h"
#include "dataset/Dataset.h"
#include "store/StoredNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The object name is a prefix for the kind plus the field name: for a field Note, a memo is
// dbmNote, a check box cbNote and an edit edNote.
QString controlName(const PanelControlDef &d)
{
    switch (d.kind) {
    case PanelControlDef::Memo:
        return QStringLiteral("dbm") + d.field;
    case PanelControlDef::CheckBox:
        return QStringLiteral("cb") + d.field;
    case PanelControlDef::Edit:
        break;
    }
    return QStringLiteral("ed") + d.field;
}

} // namespace

// ---------------------------------------------------------------------------------------------

RecordPanel::RecordPanel(RecordPanelGrid *grid,
                         int index,
                         const QList<PanelControlDef> &defs,
                         QWidget *parent)
    : QFrame(parent)
    , m_grid(grid)
    , m_index(index)
{
    setObjectName(QStringLiteral("panel%1").arg(index));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);

    m_numberCaption = new QLabel(QStringLiteral("№"), this);
    m_numberCaption->setObjectName(QStringLiteral("lbNumber"));
    m_numberCaption->setFont(pixelFont(font(), 13, true));
    m_numberCaption->move(8, 8);
    m_numberCaption->adjustSize();

    m_id = new DBText(this);
    m_id->setObjectName(QStringLiteral("dbtID"));
    m_id->setFont(pixelFont(font(), 13, true));
    m_id->setGeometry(24, 8, 41, 17);
    m_id->setAccessibleName(QStringLiteral("Номер записи"));
    // With no dataset this just stores the field name, which bind() reads back once there is a
    // dataset.
    m_id->bindField(nullptr, StoredNames::Fields::id, false);

    for (const PanelControlDef &d : defs) {
        // Both pointers get the same object: w to place and name it, c to bind it to its field.
        QWidget *w = nullptr;
        DataControl *c = nullptr;
        switch (d.kind) {
        case PanelControlDef::Edit: {
            auto *e = new DBEdit(this);
            w = e;
            c = e;
            break;
        }
        case PanelControlDef::Memo: {
            auto *m = new DBMemo(this);
            w = m;
            c = m;
            break;
        }
        case PanelControlDef::CheckBox: {
            auto *b = new DBCheckBox(d.caption, this);
            w = b;
            c = b;
            break;
        }
        }
        w->setObjectName(controlName(d));
        w->setGeometry(d.rect);
        if (d.kind != PanelControlDef::CheckBox) {
            auto *lb = new QLabel(d.caption, this);
            lb->setObjectName(QStringLiteral("lb") + d.field);
            lb->move(d.captionPos);
            lb->adjustSize();
            lb->setBuddy(w);
            w->setAccessibleName(d.caption);
        }
        // The grid sees the control's focus and key events first. Its eventFilter() finds the
        // panel through parentWidget(), so the control has to be a direct child of the panel.
        w->installEventFilter(grid);
        // Not current yet: Tab passes the panel by (setCurrentLook opens it to Tab).
        w->setFocusPolicy(Qt::ClickFocus);
        c->bindField(nullptr, d.field, false);
        m_controls.append(c);
    }
}

// Case does not matter in the name; the first match wins and an unknown field gives null.
DataControl *RecordPanel::control(const QString &field) const
{
    for (DataControl *c : m_controls) {
        if (c->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

void RecordPanel::bind(Dataset *ds)
{
    // The false leaves the controls unconnected to the dataset. They keep their old row number
    // until showRow() is called, so the grid runs refresh() after binding.
    m_id->bindField(ds, m_id->fieldName(), false);
    for (DataControl *c : std::as_const(m_controls))
        c->bindField(ds, c->fieldName(), false);
}

void RecordPanel::showRow(int visualRow, int row, bool current)
{
    // -1 marks a panel without a row; a click or a focus change on it then starts no move.
    m_visualRow = visualRow;
    m_current = current;
    setCurrentLook(current);
    // The current panel gets kLiveRow in place of its number, which makes its controls editable:
    // with the cursor on row 4, that panel passes -1 and the one above it passes 3.
    const int shown = current ? DataControl::kLiveRow : row;
    m_id->showRow(shown);
    for (DataControl *c : std::as_const(m_controls))
        c->showRow(shown);
}

void RecordPanel::reloadField(int fieldIndex)
{
    if (m_id->fieldIndex() == fieldIndex)
        m_id->reload();
    for (DataControl *c : std::as_const(m_controls)) {
        // A control with unwritten typed text is left alone, so that a change to its field does
        // not wipe what the user is typing.
        if (c->fieldIndex() == fieldIndex && !c->hasPendingText())
            c->reload();
    }
}

void RecordPanel::reloadAll()
{
    m_id->reload();
    for (DataControl *c : std::as_const(m_controls))
        c->reload();
}

void RecordPanel::setCurrentLook(bool current)
{
    if (current == m_currentLook)
        return;
    m_currentLook = current;
    // Starting from the grid's palette each time is what removes the highlight colour when the
    // panel stops being current.
    QPalette pal = m_grid->palette();
    if (current)
        pal.setColor(QPalette::Window, RecordPanelGrid::currentPanelColor());
    setPalette(pal);
    // Tab walks the controls of the current panel only; the others take the focus by a click.
    for (DataControl *c : std::as_const(m_controls))
        c->widget()->setFocusPolicy(current ? Qt::StrongFocus : Qt::ClickFocus);
}

void RecordPanel::mousePressEvent(QMouseEvent *e)
{
    QFrame::mousePressEvent(e);
    // Handles clicks on the panel's own surface; a click into a control arrives as its FocusIn in
    // the grid's eventFilter().
    if (m_visualRow >= 0 && !m_current)
        m_grid->moveToVisual(m_visualRow);
}

void RecordPanel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (!m_current || !m_grid->hasFocus())
        return;
    // The grid itself has the keyboard: a dotted frame inside the current panel shows it.
    QPainter p(this);
    QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
    p.setPen(pen);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, hence 4 on the
    // right and bottom against 3 on the left and top: in a panel 100 wide the lines fall on x 3
    // and 96, three pixels clear on both sides.
    p.drawRect(rect().adjusted(3, 3, -4, -4));
}

// ---------------------------------------------------------------------------------------------

RecordPanelGrid::RecordPanelGrid(QWidget *parent)
    : QFrame(parent)
    , m_scroll(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("DBCtrlGrid1"));
    setAccessibleName(QStringLiteral("Записи"));
    setFocusPolicy(Qt::StrongFocus);
    m_scroll->setObjectName(QStringLiteral("scrollBar"));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setRange(0, 0);
    connect(m_scroll, &QScrollBar::valueChanged, this, &RecordPanelGrid::onScroll);
    rebuildPanels();
}

RecordPanelGrid::~RecordPanelGrid()
{
    // Done before the members are destroyed, so that no dataset signal runs refresh() on a grid
    // that is half gone.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
}

void RecordPanelGrid::setPanelSize(const QSize &size)
{
    m_panelSize = size;
    layoutChildren();
}

void RecordPanelGrid::setPanelCount(int count)
{
    // One panel is the least that refresh() can work with, as it has to have a place for the
    // current row.
    m_panelCount = qMax(1, count);
    rebuildPanels();
}

void RecordPanelGrid::setControls(const QList<PanelControlDef> &defs)
{
    m_defs = defs;
    rebuildPanels();
}

void RecordPanelGrid::rebuildPanels()
{
    qDeleteAll(m_panels);
    m_panels.clear();
    // Until buildPanels() runs, refresh() finds an empty panel list and just keeps m_top and the
    // scroll bar up to date.
    m_panelsBuilt = false;
    // A grid not shown yet makes its panels when it is first shown or a panel is asked for:
    // the catalog windows cost nothing at start-up and while the data opens.
    if (isVisible())
        buildPanels();
    else
        refresh();
}

void RecordPanelGrid::ensurePanels() const
{
    if (!m_panelsBuilt)
        const_cast<RecordPanelGrid *>(this)->buildPanels();
}

RecordPanel *RecordPanelGrid::panel(int i) const
{
    ensurePanels();
    // An index out of range gives null.
    return m_panels.value(i);
}

void RecordPanelGrid::showEvent(QShowEvent *e)
{
    ensurePanels();
    QFrame::showEvent(e);
}

void RecordPanelGrid::buildPanels()
{
    qDeleteAll(m_panels);
    m_panels.clear();
    // Set before the panels are made, so that a call to currentPanel() in the meantime does not
    // start building again through ensurePanels().
    m_panelsBuilt = true;
    for (int i = 0; i < m_panelCount; ++i) {
        auto *p = new RecordPanel(this, i, m_defs, this);
        // setDataset() may have run before the panel existed, so the kept dataset is handed over
        // here.
        p->bind(m_ds);
        m_panels.append(p);
    }
    // Made later than the window's other controls, the panels still follow the grid in the
    // Tab order, as if they had been made with it.
    QWidget *previous = this;
    for (RecordPanel *p : std::as_const(m_panels)) {
        for (QWidget *w : p->findChildren<QWidget *>()) {
            if (w->focusPolicy() == Qt::NoFocus) // setTabOrder() passes these by
                continue;
            // The chain runs from the grid through the first panel's controls in order of
            // creation, then the second panel's, and so on.
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    layoutChildren();
    refresh();
}

void RecordPanelGrid::layoutChildren()
{
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setGeometry(0,
                                 i * m_panelSize.height(),
                                 m_panelSize.width(),
                                 m_panelSize.height());
    // The scroll bar gets the width the panels leave: 20 for a grid of 420 with panels of 400, and
    // 0 rather than a negative width for a narrower grid.
    const int sbWidth = qMax(width() - m_panelSize.width(), 0);
    m_scroll->setGeometry(m_panelSize.width(), 0, sbWidth, height());
}

void RecordPanelGrid::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    layoutChildren();
}

void RecordPanelGrid::setDataSource(DataSource *src)
{
    setDataset(src ? src->dataSet() : nullptr);
}

void RecordPanelGrid::setDataset(Dataset *ds)
{
    // Without this the former dataset would go on refreshing the grid.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_ds = ds;
    m_top = 0;
    if (ds) {
        // Four signals rearrange all panels; fieldChanged goes to refreshField(), which re-reads
        // one field of the current panel.
        auto re = [this] { refresh(); };
        m_connections << connect(ds, &Dataset::currentChanged, this, re)
                      << connect(ds, &Dataset::rowsReset, this, re)
                      << connect(ds, &Dataset::stateChanged, this, re)
                      << connect(ds, &Dataset::activeChanged, this, re)
                      << connect(ds, &Dataset::fieldChanged, this, &RecordPanelGrid::refreshField);
    }
    for (RecordPanel *p : std::as_const(m_panels))
        p->bind(ds);
    refresh();
}

RecordPanel *RecordPanelGrid::currentPanel() const
{
    ensurePanels();
    for (RecordPanel *p : m_panels) {
        if (p->isCurrent())
            return p;
    }
    return nullptr;
}

int RecordPanelGrid::visualCount() const
{
    // A closed or absent dataset counts as no rows, and refresh() then hides all panels.
    return m_ds && m_ds->isActive() ? m_ds->fetchedCount() : 0;
}

int RecordPanelGrid::visualCurrent() const
{
    // With -1 no panel becomes current and moveBy() declines to move.
    return m_ds && m_ds->isActive() ? m_ds->cursorRow() : -1;
}

void RecordPanelGrid::refresh()
{
    const int n = visualCount();
    const int cur = visualCurrent();
    const int count = m_panelCount;
    // The window shifts just far enough to hold the cursor. With three panels and m_top 2, rows 2
    // to 4 show: cursor 5 gives 5 - 3 + 1 = 3, cursor 1 gives 1.
    if (cur >= 0) {
        if (cur < m_top)
            m_top = cur;
        else if (cur >= m_top + count)
            m_top = cur - count + 1;
    }
    // Keeps the panels filled after rows have gone: with 4 rows and 3 panels m_top is at most 1,
    // and with fewer rows than panels it is 0.
    m_top = qBound(0, m_top, qMax(0, n - count));

    // The focused control is remembered by its position, which means the same field in each panel
    // because all are built from m_defs.
    QWidget *focus = QApplication::focusWidget();
    RecordPanel *focusPanel = nullptr;
    int focusControl = -1;
    for (RecordPanel *p : std::as_const(m_panels)) {
        for (int i = 0; i < p->controls().size(); ++i) {
            if (p->controls().at(i)->widget() == focus) {
                focusPanel = p;
                focusControl = i;
            }
        }
    }

    // Hiding a panel or calling setFocus() below can send FocusIn to a control; the flag keeps
    // activateFromFocus() from taking that for the user's choice and moving the cursor.
    m_arranging = true;
    RecordPanel *current = nullptr;
    for (int i = 0; i < int(m_panels.size()); ++i) {
        RecordPanel *p = m_panels[i];
        const int v = m_top + i;
        if (v >= n) {
            p->showRow(-1, DataControl::kNoRow, false);
            p->hide();
            continue;
        }
        const bool isCur = v == cur;
        p->showRow(v, v, isCur);
        // Needed for new panels too: a child made while its parent is already visible stays hidden
        // until it is shown.
        p->show();
        if (isCur)
            current = p;
    }
    // The focus stays with the same control, now on the current row's panel.
    if (focusPanel && current && focusPanel != current && focusControl >= 0)
        current->controls().at(focusControl)->widget()->setFocus(Qt::OtherFocusReason);
    else if (focusPanel && !focusPanel->isVisible())
        setFocus(Qt::OtherFocusReason);
    m_arranging = false;

    // Blocked because setValue() would otherwise come back through onScroll() as a row move. The
    // bar counts rows, not windows: with 10 rows it runs from 0 to 9 and its value is the cursor
    // row.
    QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, qMax(0, n - 1));
    m_scroll->setPageStep(count);
    m_scroll->setValue(qMax(0, cur));
    m_scroll->setEnabled(n > 1);
}

void RecordPanelGrid::refreshField(int fieldIndex)
{
    for (RecordPanel *p : std::as_const(m_panels)) {
        if (p->isCurrent())
            p->reloadField(fieldIndex);
    }
}

void RecordPanelGrid::moveToVisualOrThrow(int row)
{
    if (!m_ds || !m_ds->isActive())
        return;
    // A failed write throws here, while the cursor is still on the row that holds the text.
    DataControl::updateRecord(m_ds);
    // The target is clamped to the rows there are: Page Down from row 8 of 10 with three panels
    // asks for 11 and lands on 9, and Up on row 0 asks for -1 and stays.
    const int n = visualCount();
    if (n <= 0)
        return;
    // The panels number the rows as the dataset's grid numbering does, a new row included.
    m_ds->moveToGridRow(qBound(0, row, n - 1));
}

bool RecordPanelGrid::moveToVisual(int row)
{
    if (DataControl::commitFailurePending())
        return false;
    QString failure;
    const bool ok = guardedKeepingText(failure, [&] { moveToVisualOrThrow(row); });
    // Runs after a failure too, which sets the scroll bar back to the row the cursor is really on.
    refresh();
    if (!ok)
        focusErrorField(failure);
    return ok;
}

bool RecordPanelGrid::moveBy(int delta)
{
    const int cur = visualCurrent();
    if (cur < 0)
        return false;
    return moveToVisual(cur + delta);
}

bool RecordPanelGrid::focusErrorField(const QString &text)
{
    RecordPanel *p = currentPanel();
    if (!p || text.isEmpty())
        return false;
    for (DataControl *c : p->controls()) {
        // The quotes are part of the search, so a text about 'NameFull' does not match a control
        // for Name. Case counts here, and the first control named in the text wins.
        if (text.contains(QLatin1Char('\'') + c->fieldName() + QLatin1Char('\''))) {
            c->widget()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

void RecordPanelGrid::onScroll(int value)
{
    moveToVisual(value);
}

// True means the key is used up, even when the move failed or there was nowhere to go. A memo
// keeps Up, Down, Home and End for its own cursor; other controls keep Home and End unless Ctrl is
// held. Page Up and Page Down move through the rows from anywhere.
bool RecordPanelGrid::handleNavigationKey(QKeyEvent *e, bool fromChild, bool fromMemo)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int n = visualCount();
    switch (e->key()) {
    case Qt::Key_Up:
        if (fromMemo)
            return false;
        moveBy(-1);
        return true;
    case Qt::Key_Down:
        if (fromMemo)
            return false;
        moveBy(1);
        return true;
    case Qt::Key_PageUp:
        moveBy(-m_panelCount);
        return true;
    case Qt::Key_PageDown:
        moveBy(m_panelCount);
        return true;
    case Qt::Key_Home:
        if (fromMemo || (fromChild && !ctrl))
            return false; // the edit's own cursor key
        moveToVisual(0);
        return true;
    case Qt::Key_End:
        if (fromMemo || (fromChild && !ctrl))
            return false;
        // Without rows this asks for -1, and moveToVisualOrThrow() returns before using it.
        moveToVisual(n - 1);
        return true;
    default:
        return false;
    }
}

void RecordPanelGrid::keyPressEvent(QKeyEvent *e)
{
    if (handleNavigationKey(e, false, false))
        e->accept();
    else
        QFrame::keyPressEvent(e);
}

void RecordPanelGrid::focusInEvent(QFocusEvent *e)
{
    QFrame::focusInEvent(e);
    // The panel draws its dotted frame by the grid's focus, so it has to be repainted when that
    // changes.
    if (RecordPanel *p = currentPanel())
        p->update();
}

void RecordPanelGrid::focusOutEvent(QFocusEvent *e)
{
    QFrame::focusOutEvent(e);
    if (RecordPanel *p = currentPanel())
        p->update();
}

void RecordPanelGrid::wheelEvent(QWheelEvent *e)
{
    // One row per notch of the wheel.
    m_wheelDelta += e->angleDelta().y();
    // Small turns add up to a full step of 120: three deltas of 50 make 150, which gives one step
    // and leaves 30. Turning the wheel up is positive, hence the minus in moveBy().
    const int steps = m_wheelDelta / QWheelEvent::DefaultDeltasPerStep;
    if (steps != 0) {
        m_wheelDelta -= steps * QWheelEvent::DefaultDeltasPerStep;
        moveBy(-steps);
    }
    // Accepted even when no step was completed, so that a surrounding scroll area does not scroll
    // instead.
    e->accept();
}

void RecordPanelGrid::activateFromFocus(RecordPanel *p)
{
    // No move when refresh() itself is shifting the focus, when the panel is current already or
    // when it has no row.
    if (m_arranging || p->isCurrent() || p->visualRow() < 0)
        return;
    // Qt sends the focus-out before the focus-in, so a failed write in the control left behind has
    // been counted by now.
    if (DataControl::commitFailurePending())
        return; // the control whose text failed takes the focus back
    // Inside a focus change: the move runs now, a failure is shown once the change is over.
    try {
        moveToVisualOrThrow(p->visualRow());
    } catch (const AppError &e) {
        // Copied, as the exception is gone by the time the queued call runs.
        const QString text = e.text();
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                showError(text);
                // A text that names no field of the current panel sends the focus to that panel's
                // first control.
                if (!focusErrorField(text)) {
                    if (RecordPanel *cur = currentPanel(); cur && !cur->controls().isEmpty())
                        cur->controls().constFirst()->widget()->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
    }
    // After a failed move the focus sits in a panel that did not become current; this takes it to
    // the same control of the current one.
    refresh();
}

bool RecordPanelGrid::eventFilter(QObject *watched, QEvent *e)
{
    auto *w = qobject_cast<QWidget *>(watched);
    auto *p = w ? qobject_cast<RecordPanel *>(w->parentWidget()) : nullptr;
    // Acts on direct children of this grid's own panels; other objects go to the base class.
    if (!p || p->parentWidget() != this)
        return QFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::FocusIn:
        // The event is not consumed, so the control still gets its FocusIn after the row has
        // moved.
        activateFromFocus(p);
        break;
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(e);
        const bool memo = qobject_cast<DBMemo *>(w) != nullptr;
        if (handleNavigationKey(ke, true, memo)) {
            ke->accept();
            // Stops the key here, so that the control does not act on it as well.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, e);
}
