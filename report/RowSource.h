#pragma once

#include <QHash>
#include <QList>
#include <QString>

class Dataset;

// The rows a report's detail band is printed for: a cursor walked from the first row to the
// end, giving each field's display text.
class IRowSource
{
public:
    virtual ~IRowSource() = default;
    virtual void first() = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    virtual QString displayText(const QString &field) = 0;
};

// The rows of a dataset; the walk leaves the dataset on its last row.
class DatasetRowSource : public IRowSource
{
public:
    explicit DatasetRowSource(Dataset &dataset)
        : m_ds(dataset)
    {}
    void first() override;
    bool eof() const override;
    void next() override;
    QString displayText(const QString &field) override;

private:
    Dataset &m_ds;
    QHash<QString, int> m_index;
};

// Rows held in memory, each a map from field name to display text.
class ListRowSource : public IRowSource
{
public:
    using Row = QHash<QString, QString>;
    explicit ListRowSource(QList<Row> rows = {})
        : m_rows(std::move(rows))
    {}
    void append(const Row &row) { m_rows.append(row); }
    void first() override { m_pos = 0; }
    bool eof() const override { return m_pos >= m_rows.size(); }
    void next() override
    {
        if (m_pos < m_rows.size())
            ++m_pos;
    }
    QString displayText(const QString &field) override { return m_rows.value(m_pos).value(field); }

private:
    QList<Row> m_rows;
    qsizetype m_pos = 0;
};
