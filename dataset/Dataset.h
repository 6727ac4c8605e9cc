#pragma once

#include "Field.h"
#include "FieldValue.h"
#include "store/FieldDef.h"
#include "text/Currency.h"

#include <QObject>
#include <QVariant>

#include <functional>

enum class DatasetState { Inactive, Browse, Edit, Insert };

// A dataset: a table or a query with a current row shared by every control bound to it.
// Rows are numbered from 0 in the dataset's order.
class Dataset : public QObject
{
    Q_OBJECT
public:
    Dataset(const QString &name, const FieldDefs &fields, QObject *parent = nullptr);
    ~Dataset() override;

    QString name() const { return objectName(); }
    const FieldDefs &fieldDefs() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    int fieldIndex(const QString &name) const; // -1 when absent (names compared case-insensitively)
    Field field(int index) { return Field(this, index); }
    Field fieldByName(const QString &name); // "<Dataset>: Field '%s' not found"
    // The caption a window shows the field under, for the messages that name the field to the
    // user (no caption: the field's name). Unknown names are ignored.
    void setFieldCaption(const QString &name, const QString &caption);
    QString fieldCaption(int index) const;
    QVariant fieldValue(const QString &name) { return fieldByName(name).value(); }

    // open/close do nothing when already so.
    void open();
    void close();
    bool isActive() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }

    // Cursor. next on the last row leaves the cursor there and sets eof; an empty result is
    // eof at once. Moving off a row that is being edited or inserted first posts it (a new
    // row that was never changed is dropped instead).
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int row); // 0-based; clamped to the rows
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty();
    int currentRow() const { return m_current; } // -1 when empty or inserting a new row
    // While a new row is being inserted it appears at insertPosition() in the row numbering
    // of fetchedCount()/valueAt()/displayTextAt() (the rows from there on shift by one);
    // -1 when not inserting. cursorRow() is the row the cursor shows in that numbering: the
    // insert position while inserting, currentRow() otherwise.
    int insertPosition() const { return m_state == DatasetState::Insert ? m_insertAt : -1; }
    int cursorRow() const { return m_state == DatasetState::Insert ? m_insertAt : m_current; }
    // Moves to a row of that numbering, as a grid showing the new row does. A new row is left
    // first (stored when changed, dropped when not); the rows after it then take their stored
    // positions again. Moving to cursorRow() does nothing.
    void moveToGridRow(int row);
    int recordCount(); // every row (fetches all for a query)

    // Rows known so far and lazy fetching (queries fetch in steps; tables know all rows).
    // A row being inserted counts (see insertPosition()); recordCount() counts stored rows.
    int fetchedCount() const;
    bool canFetchMore() const;
    void fetchMore(int rows = 256); // up to that many rows more, no more than asked
    // A value of any known row, for grids: the current row's pending edits included.
    QVariant valueAt(int row, int field);
    QString displayTextAt(int row, int field);

    // Editing (tables only; a query fails with "<Dataset>: Cannot modify a read-only dataset").
    void insert();
    void edit();
    void post(); // required fields checked: "Field '%s' must have a value"
    void cancel();
    void remove(); // deletes the current row
    void refresh();
    bool isModified() const { return m_modified; }

    // Bound controls stop following the dataset until the last enableControls(): a walk over
    // the rows, or closing and opening again, then costs no grid update per step. On the last
    // enableControls() the controls learn once of what happened meanwhile: the rows changed
    // (reopened, stored, deleted), else the rows fetched, and the row the cursor stands on.
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // Hooks.
    std::function<void(Dataset &)> afterOpen;

signals:
    void activeChanged(bool active);
    void stateChanged(DatasetState state);
    void currentChanged(int row);      // the cursor moved to another row (cursorRow())
    void fieldChanged(int fieldIndex); // a value of the current row changed
    void rowsReset(); // the set of rows changed (open, close, post, delete, refresh)
    void rowsFetched(int from, int to); // rows [from, to) were fetched (queries)

protected:
    // Implemented by tables and queries.
    virtual void doOpen() = 0; // makes row 0 loadable; m_rowCount known or lazy
    virtual void doClose() = 0;
    virtual int doKnownRows() const = 0;
    virtual bool doCanFetchMore() const = 0;
    virtual void doFetchMore(int rows) = 0;
    virtual QVariantList doRow(int row) = 0; // values of a stored row, in field order
    virtual bool doWritable() const { return false; }
    virtual int doPost(const QVariantList &values, int row, bool inserting); // returns new row index
    virtual void doDelete(int row);
    virtual void doRefresh(); // re-reads the rows; default: close and open again
    // Whether stored row `row` is still there (a seat sharing the tables may have deleted it).
    virtual bool doRowStored(int) { return true; }

    // What was being done to the current row when it was found deleted by another seat.
    enum class RowGone { Edit, Post, Delete };
    // The current row is no longer stored: the edit is dropped (nothing is written), the rows
    // are read again so that the controls show what is stored now, and a text saying so is
    // thrown.
    [[noreturn]] void failRowGone(RowGone when);
    // The edit or insert of the current row is dropped (nothing is written) and the rows are
    // read again, so that the controls show the row as it is stored now.
    void dropEditAndReread();
    // The values the edit of the current row began from, as the controls showed them then: a
    // post may only replace a row that still holds them.
    const QVariantList &editedFrom() const { return m_editedFrom; }

    friend class Field;
    void checkActive() const;
    void checkBrowseOrEdit() const; // the row is being edited or inserted
    void checkWritable() const;
    void leaveRow(); // posts pending changes, drops an unchanged new row
    // Fetches until `row` is known, at least `step` rows at a time; false when it does not exist.
    bool ensureFetched(int row, int step = 64);
    int storedRow(int row) const; // row of the grid numbering -> stored row (-1: the new row)
    void setFieldValue(int index, const QVariant &v);
    const QVariantList &currentValues();
    void setCurrent(int row);
    [[noreturn]] void fail(const QString &text) const; // throws "<name>: text"

    FieldDefs m_fields;
    DatasetState m_state = DatasetState::Inactive;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    int m_insertAt = -1;
    QVariantList m_buffer; // values of the current row (edited values while editing)
    bool m_bufferValid = false;
    QVariantList m_editedFrom; // see editedFrom()

private:
    void rereadRows(); // the rows read again, the cursor kept on its row where it is still there
    void notifyRowsReset();
    void notifyCurrentChanged(int row);
    int m_controlsDisabled = 0;
    bool m_resetWhileDisabled = false;
    bool m_movedWhileDisabled = false;
    int m_fetchedFromWhileDisabled = -1; // first row fetched while the controls were disabled
};

// Disables a dataset's controls for a scope (see Dataset::disableControls()).
class DatasetControlsPause
{
public:
    explicit DatasetControlsPause(Dataset &ds)
        : m_ds(ds)
    {
        m_ds.disableControls();
    }
    ~DatasetControlsPause() { m_ds.enableControls(); }
    DatasetControlsPause(const DatasetControlsPause &) = delete;
    DatasetControlsPause &operator=(const DatasetControlsPause &) = delete;

private:
    Dataset &m_ds;
};
