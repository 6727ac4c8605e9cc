#pragma once

#include "dataset/Dataset.h"
#include "dataset/FieldEditor.h"

#include <QPointer>

class DataSource;
class QKeyEvent;
class QWidget;

// The part every data-bound control shares: the dataset and field it is bound to and which
// row it shows. A control either follows the dataset's current row by itself (bound through a
// data source), or is driven by a record-panel grid that tells it which row its panel shows.
// Only a control showing the current row ("live") can be typed into; what it holds as typed
// text is written to the field when it loses the focus, on Enter, and before the dataset posts
// or moves (updateRecord).
class DataControl : public FieldEditor
{
public:
    ~DataControl() override;

    // Binds the control to `field` of `ds`. With `followCurrent` the control connects to the
    // dataset itself and always shows the current row; otherwise its owner calls showRow().
    void bindField(Dataset *ds, const QString &field, bool followCurrent);
    void bindField(DataSource *src, const QString &field);
    Dataset *dataset() const { return m_ds; }
    int fieldIndex() const { return m_fieldIndex; }
    QString fieldName() const { return m_fieldName; }
    Field field() const { return Field(m_ds, m_fieldIndex); }
    const FieldDef *fieldDef() const;

    // Which row the control shows: kLiveRow for the current row (pending edits included), a
    // stored row number for another row, kNoRow for none.
    static constexpr int kLiveRow = -1;
    static constexpr int kNoRow = -2;
    void showRow(int row);
    int shownRow() const { return m_row; }
    bool isLive() const { return m_row == kLiveRow && m_ds && m_ds->isActive(); }

    // Re-reads the shown value (drops typed text that was not written).
    virtual void reload() = 0;
    // Writes typed text to the field; throws AppError with the data layer's text, the focus
    // moved back to this control.
    void commit() override;
    virtual QWidget *widget() = 0;

    // Every live control bound to `ds` writes its typed text (before a post or a move).
    static void updateRecord(Dataset *ds);
    // A write that failed while the focus was leaving a control and whose message is still to
    // be shown: moves that would leave the row are not started meanwhile.
    static bool commitFailurePending() { return s_failurePending > 0; }

    // Called by an owner (the grid) when the control is about to be typed into: puts the row
    // into editing. Returns false when the row cannot be edited (the error is shown).
    bool ensureEditing();

protected:
    DataControl() = default;
    // The focus is leaving for `reason`: write typed text; a failure is shown after the focus
    // change is over and the focus comes back here. A popup or another window taking the focus
    // does not leave the control: returns false then, nothing written.
    bool commitOnFocusOut(Qt::FocusReason reason);
    // Writes the typed text to the field (the row already in editing); throws AppError.
    virtual void writePending() {}

    // A key that types a character (Ctrl+letter is a command; AltGr comes as Ctrl+Alt).
    static bool isPrintableKey(const QKeyEvent *e);
    // A key that changes the text of an edit (or, with `multiLine`, a memo).
    static bool isModifyingKey(QKeyEvent *e, bool multiLine);

    QPointer<Dataset> m_ds;          // null again once the dataset is gone
    Dataset *m_registered = nullptr; // the dataset whose data source knows the control
    int m_fieldIndex = -1;
    QString m_fieldName;
    int m_row = kNoRow;
    bool m_loading = false;
    quint64 m_commitSeq = 0;
    int m_queuedFailures = 0;

private:
    // Puts the row into editing and writes the typed text; throws AppError.
    void writeTyped();

    static int s_failurePending;
};
