#pragma once

#include "store/FieldDef.h"
#include "text/Currency.h"

#include <QString>
#include <QVariant>

class Dataset;

// A handle on one field of a dataset's current row. Cheap to copy; valid while the
// dataset lives.
class Field
{
public:
    Field() = default;
    Field(Dataset *ds, int index)
        : m_ds(ds)
        , m_index(index)
    {}

    const FieldDef &def() const;
    QString name() const { return def().name; }
    int index() const { return m_index; }
    Dataset *dataset() const { return m_ds; }

    bool isNull() const;
    QVariant value() const; // null variant when the field has no value or there is no row

    // Typed reads; a field without a value reads as "", 0, false.
    QString asString() const; // value read as text: plain number text for numbers
    qint32 asInteger() const;
    double asFloat() const;
    Currency asCurrency() const;
    bool asBoolean() const;

    QString displayText() const; // grids, panels, report fields
    QString editText() const;    // while a bound edit is typed in

    // Typed writes; the row must be being inserted or edited (else
    // "<Dataset>: Dataset not in edit or insert mode"). A text is converted by the field type,
    // with the conversion errors of the field (the field keeps its value on failure).
    void setAsString(const QString &text);
    void setAsInteger(qint32 v);
    void setAsFloat(double v);
    void setAsCurrency(Currency v);
    void setAsBoolean(bool v);
    void setValue(const QVariant &v); // null clears
    void clear();

private:
    Dataset *m_ds = nullptr;
    int m_index = -1;
};
