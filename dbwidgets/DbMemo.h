#pragma once

#include <QPlainTextEdit>
#include <QPointer>

class Dataset;

// A memo bound to one field of a dataset's current row. Editable unless read-only: typing
// puts the row into editing and writes the field; the dataset stores the row when it next
// moves. Keeps Enter and Esc for itself; Tab moves the focus on.
class DbMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DbMemo(QWidget *parent = nullptr);

    void bind(Dataset *dataset, const QString &field);
    void reload();
    // Text typed into the memo is waiting in the row's editing (not yet stored).
    bool hasPendingEdit() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onTextChanged();
    QPointer<Dataset> m_ds;
    QString m_field;
    bool m_loading = false;
    bool m_typed = false; // the memo wrote into the row being edited
};
