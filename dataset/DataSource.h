#pragma once

#include <QObject>

class Dataset;
class FieldEditor;

// Connects one dataset to the controls bound to it; the controls share its current row.
// It also keeps, per dataset, the editors that may hold typed text for its current row.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Dataset *ds = nullptr, QObject *parent = nullptr)
        : QObject(parent)
        , m_ds(ds)
    {}
    Dataset *dataSet() const { return m_ds; }
    void setDataSet(Dataset *ds) { m_ds = ds; }

    // The editors of `ds` (an editor is added once per dataset; removing it again is safe).
    static void addEditor(Dataset *ds, FieldEditor *editor);
    static void removeEditor(Dataset *ds, FieldEditor *editor);
    // Every editor of `ds` holding typed text writes it (before a post or a move); the first
    // failure is thrown as AppError.
    static void updateRecord(Dataset *ds);

private:
    Dataset *m_ds;
};
