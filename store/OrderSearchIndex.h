#pragma once

#include <QSqlDatabase>
#include <QString>

// The index a BD folder keeps for finding orders by part of the customer's name or telephone
// without reading the order table: a full-text table of trigrams in a file of its own
// (ZakazSearch.db beside the table files; the order table's file keeps its shape). It holds,
// for each order number, the folded spellings (searchFold()) of the names and telephones of the
// orders of that number, and the telephones' digits.
//
// Statements on the connection keep it in step (triggers of the connection on the order table);
// a write by any other program is told by the order file's change counter, which the index
// records: where they differ the index is built again before it is used. A folder that cannot
// be written, or whose order table holds numbers the index cannot key (not whole numbers from
// 1), is searched without it.
namespace OrderSearchIndex {

inline constexpr char kFileName[] = "ZakazSearch.db";
inline constexpr char kSchema[] = "ZakazSearch"; // the attached database and its table

// A text as the index holds it: every letter in its case-folded form, «ё» as «е».
QString searchFold(const QString &text);

// Makes the index ready on the folder's connection `db` (the order table attached as Zakaz,
// from the file `orderFile`): attaches it, creating it where missing, and builds it again where
// it is behind the order table. Returns whether searches may go through it; never throws.
bool ready(QSqlDatabase db, const QString &orderFile);

} // namespace OrderSearchIndex
