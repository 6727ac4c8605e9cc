#include "RowSource.h"

#include "dataset/Dataset.h"

void DatasetRowSource::first()
{
    m_ds.first();
}

bool DatasetRowSource::eof() const
{
    return m_ds.eof();
}

void DatasetRowSource::next()
{
    m_ds.next();
}

QString DatasetRowSource::displayText(const QString &field)
{
    auto it = m_index.constFind(field);
    if (it == m_index.constEnd()) {
        // fieldByName reports a missing field with the dataset's own error text.
        it = m_index.insert(field, m_ds.fieldByName(field).index());
    }
    return m_ds.field(*it).displayText();
}
