/*
 * Reads the colour rows into a list that is never empty: one default entry stands in when the
 * table check fails or the query returns no row.
 */
#include "ColorCatalog.h"

#include "base/AppError.h"
#include "dataset/Query.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoredNames.h"

namespace ColorCatalog {

namespace T = StoredNames::Tables;
namespace F = StoredNames::Fields;

Choice defaultChoice()
{
    return {QStringLiteral("белый"), 0.0};
}

QList<Choice> choices(Database &db)
{
    // Opened outside the try, so a failure to open reaches the caller instead of passing for a
    // missing table.
    db.open();
    try {
        db.requireTable(T::color);
    } catch (const AppError &) {
        return {defaultChoice()};
    }
    Query q(&db,
            QStringLiteral("QColorChoices"),
            {QStringLiteral("SELECT CName, CPercent FROM Color ORDER BY ID")},
            Schema::fields(T::color, {F::colorName, F::colorSurcharge}));
    QList<Choice> out;
    for (q.open(); !q.eof(); q.next())
        out.append(
            {q.fieldByName(F::colorName).asString(), q.fieldByName(F::colorSurcharge).asFloat()});
    if (out.isEmpty())
        out.append(defaultChoice());
    return out;
}

} // namespace ColorCatalog
