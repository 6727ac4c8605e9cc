#pragma once

#include "DataControl.h"

#include <QList>
#include <QPlainTextEdit>

// Data-bound memo. Tab moves the focus on. Two ways of writing what is typed:
// - OnLeave (the catalog editors' panels): typed text is held until the memo loses the focus
//   or the dataset is about to post or move, as with every other data-bound control.
// - AsTyped (a memo beside a grid): every change is written into the current row at once,
//   putting it into editing; the dataset stores the row when it next moves. Without a current
//   row the memo shows nothing and takes no text. Enter and Esc stay in the memo.
class DBMemo : public QPlainTextEdit, public DataControl
{
    Q_OBJECT
public:
    enum class Writing { OnLeave, AsTyped };

    explicit DBMemo(QWidget *parent = nullptr, Writing writing = Writing::OnLeave);

    // Binds the memo to `field` of the current row of `dataset`.
    void bind(Dataset *dataset, const QString &field);
    // A box frame of one pixel over the button colour (a memo placed on a window's face).
    void setBoxedLook();

    void reload() override;
    bool hasPendingText() const override { return m_pending; }
    // Text typed into the memo not stored yet: held by the memo, or (AsTyped) written into
    // the row being edited.
    bool hasPendingEdit() const;
    QWidget *widget() override { return this; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void insertFromMimeData(const QMimeData *source) override;
    void writePending() override;

private:
    void onContentsChanged();
    void writeAsTyped();
    void reloadAsTyped();

    Writing m_writing;
    bool m_pending = false;
    bool m_typed = false; // AsTyped: the memo wrote into the row being edited
    QList<QMetaObject::Connection> m_connections;
};
