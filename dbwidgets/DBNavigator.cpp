/*
 * Shows a row of buttons that move through a dataset and change it. A press goes to click, which
 * has run carry out the command under a guard, brings the buttons up to date and emits
 * commandFailed if the command failed. updateButtons derives what is enabled from the dataset's
 * state, current row and fetched rows, and also runs on the dataset's own signals. A Button value
 * is the index into the buttons, names, hints and the enable table, so all of these must keep the
 * same order.
 */
#include "DBNavigator.h"

#include "DataControl.h"
#include "GuardedText.h"

#include "dataset/DataSource.h"
#include "dataset/Dataset.h"
#include "dataset/Table.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace {

// The small glyphs of the buttons, drawn in the button text colour.
QIcon navigatorIcon(DBNavigator::Button b, const QColor &ink)
{
    // The coordinates below are fixed for a 16 by 16 picture with its middle at 8; they do not
    // scale with s.
    const int s = 16;
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // x is the left edge of a triangle 5 wide and 10 high, whichever way it points. For First, x =
    // 6.5 puts the tip at 6.5 and the base at 11.5, just right of the bar that ends at 6.
    auto triangle = [&](qreal x, bool left) {
        QPainterPath path;
        if (left) {
            path.moveTo(x, 8);
            path.lineTo(x + 5, 3);
            path.lineTo(x + 5, 13);
        } else {
            path.moveTo(x + 5, 8);
            path.lineTo(x, 3);
            path.lineTo(x, 13);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    QPen line(ink, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    switch (b) {
    case DBNavigator::First:
        p.drawRect(QRectF(4, 3, 2, 10));
        triangle(6.5, true);
        break;
    case DBNavigator::Prior:
        triangle(5, true);
        break;
    case DBNavigator::Next:
        triangle(6, false);
        break;
    case DBNavigator::Last:
        // The mirror image of First: the base is at 4.5, the tip at 9.5, and the bar runs from 10
        // to 12.
        triangle(4.5, false);
        p.drawRect(QRectF(10, 3, 2, 10));
        break;
    case DBNavigator::Insert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case DBNavigator::Delete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case DBNavigator::Edit: {
        QPainterPath path;
        path.moveTo(8, 4);
        path.lineTo(13, 11);
        path.lineTo(3, 11);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case DBNavigator::Post:
        // The tick and the cross are strokes, so they need the pen that was switched off above for
        // the filled shapes.
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
        break;
    case DBNavigator::Cancel:
        p.setPen(line);
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    case DBNavigator::Refresh: {
        p.setPen(QPen(ink, 1.8));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: the arc
        // starts at 60 degrees and runs 280 to end at 340. The arrowhead drawn next sits at its
        // start, beside the gap of 80 degrees.
        p.drawArc(QRectF(3.5, 3.5, 9, 9), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        QPainterPath head;
        head.moveTo(9.5, 1.5);
        head.lineTo(13.5, 4.5);
        head.lineTo(9, 6.5);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    }
    // Painting ends before the icon takes the pixmap; otherwise the painter would still be active
    // on it during the return.
    p.end();
    return QIcon(pm);
}

// The glyphs are drawn once per colour and shared by every navigator (the catalog windows all
// have one, made at start-up).
QIcon sharedNavigatorIcon(DBNavigator::Button b, const QColor &ink)
{
    // Dropped with the application, before the pictures' device goes.
    static QHash<QPair<int, QRgb>, QIcon> *drawn = nullptr;
    // The routine sets the pointer back to null, so a later call builds a new table and registers
    // its removal again instead of using a deleted one.
    if (!drawn) {
        drawn = new QHash<QPair<int, QRgb>, QIcon>;
        qAddPostRoutine([] {
            delete drawn;
            drawn = nullptr;
        });
    }
    // The colour is part of the key: navigators with the same ink share one picture per button,
    // and another ink adds its own.
    const QPair<int, QRgb> key(int(b), ink.rgba());
    auto it = drawn->constFind(key);
    if (it == drawn->constEnd())
        it = drawn->insert(key, navigatorIcon(b, ink));
    // Returned by value: QIcon shares its data, so the copy is cheap and stays valid when the hash
    // grows and moves its entries.
    return *it;
}

const char *const kButtonNames[DBNavigator::ButtonCount] = {"nbFirst",
                                                            "nbPrior",
                                                            "nbNext",
                                                            "nbLast",
                                                            "nbInsert",
                                                            "nbDelete",
                                                            "nbEdit",
                                                            "nbPost",
                                                            "nbCancel",
                                                            "nbRefresh"};

} // namespace

DBNavigator::DBNavigator(QWidget *parent)
    : QWidget(parent)
    , m_confirm(&DBNavigator::askDelete)
{
    setObjectName(QStringLiteral("DBNavigator1"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QColor ink = palette().color(QPalette::ButtonText);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(kButtonNames[i]));
        b->setAutoRaise(true);
        // Reached with Tab and pressed with Space, so the catalogs can be edited without a
        // mouse; a click leaves the focus in the edit it was in.
        b->setFocusPolicy(Qt::TabFocus);
        b->setIcon(sharedNavigatorIcon(Button(i), ink));
        b->setIconSize(QSize(16, 16));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    // Both calls go through every entry of m_buttons, so they must come after the loop that fills
    // it.
    setHints({});
    updateButtons();
}

QStringList DBNavigator::defaultHints()
{
    return {QStringLiteral("First record"),
            QStringLiteral("Prior record"),
            QStringLiteral("Next record"),
            QStringLiteral("Last record"),
            QStringLiteral("Insert record"),
            QStringLiteral("Delete record"),
            QStringLiteral("Edit record"),
            QStringLiteral("Post edit"),
            QStringLiteral("Cancel edit"),
            QStringLiteral("Refresh data")};
}

void DBNavigator::setHints(const QStringList &hints)
{
    // Starting from the defaults lets a short list replace just the first hints: with two given,
    // the third button keeps "Next record". Extra entries are ignored, and an empty string
    // replaces its default too.
    m_hints = defaultHints();
    for (int i = 0; i < ButtonCount && i < hints.size(); ++i)
        m_hints[i] = hints[i];
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i]->setToolTip(m_hints[i]);
        m_buttons[i]->setAccessibleName(m_hints[i]);
    }
}

QStringList DBNavigator::hints() const
{
    return m_hints;
}

void DBNavigator::setDataSource(DataSource *src)
{
    // The source is asked for its dataset once, at this call; a null source detaches the
    // navigator.
    setDataset(src ? src->dataSet() : nullptr);
}

void DBNavigator::setDataset(Dataset *ds)
{
    // The previous dataset's connections go first, so its signals no longer update these buttons.
    // A null ds then leaves every button disabled.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_ds = ds;
    if (ds) {
        auto up = [this] { updateButtons(); };
        m_connections << connect(ds, &Dataset::activeChanged, this, up)
                      << connect(ds, &Dataset::stateChanged, this, up)
                      << connect(ds, &Dataset::currentChanged, this, up)
                      << connect(ds, &Dataset::rowsReset, this, up);
    }
    updateButtons();
}

bool DBNavigator::askDelete(QWidget *parent)
{
    // Enter confirms, while Esc or closing the box counts as a refusal; the result is true for the
    // yes button alone.
    QMessageBox box(QMessageBox::Question,
                    QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Удалить запись?"),
                    QMessageBox::NoButton,
                    parent);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void DBNavigator::click(Button b)
{
    // A direct call is held to the same rule as the mouse: a disabled button's command does not
    // run.
    if (!m_ds || !m_buttons[b]->isEnabled())
        return;
    QString failure;
    const bool ok = guardedKeepingText(failure, [&] { run(b); });
    // Done after success and failure alike, and before the signal, so whoever handles
    // commandFailed finds the buttons already matching the dataset.
    updateButtons();
    if (!ok)
        emit commandFailed(failure);
}

// Commands that leave, store or re-read the row call updateRecord first, while the row is still
// the current one. Edit, Delete and Cancel go straight to the dataset. Whatever these calls throw
// is left to the guard in click.
void DBNavigator::run(Button b)
{
    Dataset *ds = m_ds;
    switch (b) {
    case First:
        DataControl::updateRecord(ds);
        ds->first();
        break;
    case Prior:
        DataControl::updateRecord(ds);
        ds->prior();
        break;
    case Next:
        DataControl::updateRecord(ds);
        ds->next();
        break;
    case Last:
        DataControl::updateRecord(ds);
        ds->last();
        break;
    case Insert:
        DataControl::updateRecord(ds);
        ds->insert();
        break;
    case Delete:
        // An empty m_confirm counts as a refusal, so no row is removed without a yes.
        if (m_confirm && m_confirm(window()))
            ds->remove();
        break;
    case Edit:
        ds->edit();
        break;
    case Post:
        DataControl::updateRecord(ds);
        ds->post();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Refresh:
        DataControl::updateRecord(ds);
        ds->refresh();
        break;
    }
}

void DBNavigator::updateButtons()
{
    const bool active = m_ds && m_ds->isActive();
    // Only a Table can be changed here; with any other dataset just the moves and Refresh can be
    // enabled.
    const bool canModify = active && qobject_cast<Table *>(m_ds) != nullptr;
    const DatasetState st = active ? m_ds->state() : DatasetState::Inactive;
    const bool editing = st == DatasetState::Edit || st == DatasetState::Insert;
    const bool inserting = st == DatasetState::Insert;
    // The stored rows known so far: whether a row follows the current one needs no count of
    // every row (a large table is not read to the end for it).
    const int n = active ? m_ds->fetchedCount() - (inserting ? 1 : 0) : 0;
    // Reaching the last fetched row is not the end while more can be fetched: with 50 rows fetched
    // and the current row 49, Next and Last stay enabled until canFetchMore turns false.
    const bool more = active && m_ds->canFetchMore();
    const int cur = active ? m_ds->currentRow() : -1;
    // While a new row is inserted, every move leaves it, so both directions are open.
    const bool atFirst = !inserting && (n == 0 || cur <= 0);
    const bool atLast = !inserting && (n == 0 || (cur >= n - 1 && !more));
    // Listed in Button order. While a row is being inserted into an empty table, n is 1 - 1 = 0:
    // Delete is enabled through inserting, Edit is not, and Post and Cancel are. In Browse on an
    // empty table, Insert and Refresh alone remain, plus Next and Last never, since n == 0 counts
    // as both ends.
    const bool enable[ButtonCount] = {
        active && !atFirst,
        active && !atFirst,
        active && !atLast,
        active && !atLast,
        canModify,
        canModify && (n > 0 || inserting),
        canModify && !editing && n > 0,
        canModify && editing,
        canModify && editing,
        active,
    };
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setEnabled(enable[i]);
}
