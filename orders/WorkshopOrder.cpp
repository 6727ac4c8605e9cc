/*
 * Gathers what the workshop needs to make an order: its items, each with a cut list computed from
 * its size and its profile's geometry and mass. workshopOrder() reads the items through
 * OrderRegister, looks up each distinct profile with profileGeometry() and profileMass(), and
 * passes the results to Production::cutList(). Data the store lacks is handed on as an empty
 * optional or an empty geometry, and the order is still built.
 */
#include "WorkshopOrder.h"

#include "OrderRegister.h"

#include "base/AppError.h"
#include "dataset/Query.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoredNames.h"

namespace WorkshopOrders {

namespace {

namespace T = StoredNames::Tables;
namespace F = StoredNames::Fields;

// Keeps a field that was never filled in apart from a stored 0, which a plain asInteger() would
// not show.
std::optional<int> whole(const Field &f)
{
    if (f.isNull())
        return std::nullopt;
    return f.asInteger();
}

// Whether the store holds the table (a store the program could not yet add it to does not).
bool hasTable(Database &db, const QString &table)
{
    // Any AppError from requireTable() counts as "no such table", and the callers then go on
    // without its data.
    try {
        db.requireTable(table);
        return true;
    } catch (const AppError &) {
        return false;
    }
}

} // namespace

std::optional<Production::ProfileGeometry> profileGeometry(Database &db, const QString &profile)
{
    db.open();
    if (!hasTable(db, T::profileGeometry))
        return std::nullopt;
    Query geometry(&db,
                   QStringLiteral("QWorkshopGeometry"),
                   {QStringLiteral("SELECT * FROM ProfilGeom WHERE GProfil=:Profile ORDER BY ID")},
                   Schema::table(T::profileGeometry).fields);
    geometry.paramByName(QStringLiteral("Profile")).setValue(profile);
    geometry.open();
    // Only the first row by ID is used, should a profile have several.
    if (geometry.eof())
        return std::nullopt;
    Production::ProfileGeometry g;
    g.slatHeight = whole(geometry.fieldByName(F::geometrySlatHeight));
    g.endSlatHeight = whole(geometry.fieldByName(F::geometryEndSlatHeight));
    g.widthDeduction = whole(geometry.fieldByName(F::geometryWidthDeduction));
    g.guideWidth = whole(geometry.fieldByName(F::geometryGuideWidth));
    g.shaftDeduction = whole(geometry.fieldByName(F::geometryShaftDeduction));
    g.rollInAllowance = whole(geometry.fieldByName(F::geometryRollIn));
    geometry.close();
    // Without the box table the geometry is still returned, with an empty list of box sizes.
    if (!hasTable(db, T::boxSize))
        return g;
    Query boxes(&db,
                QStringLiteral("QWorkshopBoxes"),
                {QStringLiteral("SELECT * FROM ProfilBox WHERE BProfil=:Profile ORDER BY BHeight")},
                Schema::table(T::boxSize).fields);
    boxes.paramByName(QStringLiteral("Profile")).setValue(profile);
    for (boxes.open(); !boxes.eof(); boxes.next()) {
        // A row without its height or box makes the whole table unusable (the cut list then
        // gives no box): which row a shutter falls in would be a guess.
        g.boxSizes.append({boxes.fieldByName(F::boxUpToHeight).asInteger(),
                           boxes.fieldByName(F::boxBox).asInteger()});
    }
    return g;
}

std::optional<double> profileMass(Database &db, const QString &profile)
{
    db.open();
    Query q(&db,
            QStringLiteral("QWorkshopMass"),
            {QStringLiteral("SELECT PMas FROM Profil WHERE PName=:Profile ORDER BY ID")},
            Schema::fields(T::profile, {F::profileMassPerSquareMetre}));
    q.paramByName(QStringLiteral("Profile")).setValue(profile);
    q.open();
    // A profile that is not found and one without a mass give the same empty result, never a mass
    // of 0.
    if (q.eof() || q.fieldByName(F::profileMassPerSquareMetre).isNull())
        return std::nullopt;
    return q.fieldByName(F::profileMassPerSquareMetre).asFloat();
}

Production::WorkshopOrder workshopOrder(Database &db, qint64 number)
{
    OrderRegister reg(db);
    Production::WorkshopOrder out;
    // The order still being collected has no stored header to read, so number, customer and
    // deadline keep their defaults and only the items are filled in.
    if (number != OrderRegister::kCurrentOrder) {
        const OrderSummary order = reg.order(number);
        out.number = order.header.number;
        out.customer = order.header.name;
        out.due = order.header.due;
    }
    // Each profile is read once, however many items it has.
    QHash<QString, std::optional<Production::ProfileGeometry>> geometries;
    QHash<QString, std::optional<double>> masses;
    for (const OrderItem &i : reg.items(number)) {
        // Tests for the key, not for a value: a profile without geometry is remembered as an empty
        // optional and not looked up again. Both hashes are filled together, so testing one covers
        // both.
        if (!geometries.contains(i.profile)) {
            geometries.insert(i.profile, profileGeometry(db, i.profile));
            masses.insert(i.profile, profileMass(db, i.profile));
        }
        Production::WorkshopItem w;
        w.width = i.width;
        w.height = i.height;
        w.profile = i.profile;
        w.color = i.color;
        w.mechanism = i.mechanism;
        w.lock = i.lock;
        w.attributes = i.attributes;
        Production::CutItem cut;
        cut.width = i.width;
        cut.height = i.height;
        // cutList() takes a geometry in any case, so a missing one becomes a default one; a
        // missing mass is passed on as an empty optional.
        cut.geometry = geometries.value(i.profile).value_or(Production::ProfileGeometry());
        cut.massPerSquareMetre = masses.value(i.profile);
        w.cut = Production::cutList(cut);
        out.items.append(w);
    }
    return out;
}

} // namespace WorkshopOrders
