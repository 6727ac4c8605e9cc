#pragma once

#include <QObject>

class Dataset;

// Connects one dataset to the controls bound to it; the controls share its current row.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Dataset *ds = nullptr, QObject *parent = nullptr) : QObject(parent), m_ds(ds) {}
    Dataset *dataSet() const { return m_ds; }
    void setDataSet(Dataset *ds) { m_ds = ds; }

private:
    Dataset *m_ds;
};
