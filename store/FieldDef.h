#pragma once

#include <QList>
#include <QString>

// Field types of the catalogs and the item table.
enum class FieldType {
    AutoInc,  // signed 32-bit, assigned by the database, read-only
    String,   // text(size)
    Money,    // double amount, read and written as Currency
    Float,    // double
    SmallInt, // signed 16-bit
    Integer,  // signed 32-bit
    Memo,     // free text, declared size 100
    Boolean,
    Date
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters for String and Memo, 0 otherwise
    bool required = false;
    bool readOnly = false; // auto-increment fields
    QString caption;       // what the user knows the field by (empty: its name)
};

using FieldDefs = QList<FieldDef>;
