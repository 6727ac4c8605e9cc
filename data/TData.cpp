/*
 * Builds the program's tables, queries and data sources over one Database and controls when they
 * open. The constructor only wires them up, registers the table files and gives the queries
 * starting parameters. OpenData() connects, with DbBeforeConnect() supplying the folder, and opens
 * the datasets in a fixed order; opening QAtributs fills the window's attribute lists through a
 * hook. setServer() swaps the connection between a folder and a server, and useStore() joins
 * closing, swapping and opening, going back to the earlier store when the new one does not open.
 */
#include "TData.h"

#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "store/DbFolder.h"
#include "store/PgServerConnection.h"
#include "store/Schema.h"
#include "store/SqliteFolderConnection.h"
#include "store/StoredNames.h"
#include "text/NumText.h"

#include <QCoreApplication>

namespace T = StoredNames::Tables;
namespace F = StoredNames::Fields;
namespace P = StoredNames::Params;
using Statement = SqlDialect::Statement;

namespace {

FieldDefs tableFields(const QString &table)
{
    return Schema::table(table).fields;
}

FieldDefs pick(const QString &table, const QStringList &names)
{
    return Schema::fields(table, names);
}

// Field definitions for QKarta: those of the order table with one money field appended. They are
// added to a local copy, so the table's own definition stays without it.
FieldDefs orderQueryFields()
{
    FieldDefs defs = tableFields(T::order);
    FieldDef rest;
    rest.name = F::registerRemainder;
    rest.type = FieldType::Money;
    defs.append(rest);
    return defs;
}

// QNZakaz yields a single value that is no field of a table, so its definition is written by hand.
FieldDefs maxNumberFields()
{
    FieldDef d;
    d.name = F::maxOrderNumber;
    d.type = FieldType::Float;
    return {d};
}

} // namespace

FieldDefs itemQueryFields()
{
    FieldDefs defs = pick(T::item,
                          {F::id,
                           F::itemOrderId,
                           F::itemWidth,
                           F::itemHeight,
                           F::itemProfile,
                           F::itemMechanism,
                           F::itemLock,
                           F::itemAttributes,
                           F::itemPrice,
                           F::itemColor,
                           F::itemCostPrice});
    // Index 0 is the ID only because F::id heads the list above; with another name first, that
    // field would be retyped instead. The ID becomes a plain, writable integer here, while the
    // item tables keep the schema's definition.
    defs[0].type = FieldType::Integer;
    defs[0].readOnly = false;
    return defs;
}

// Members are constructed in the order of their declaration and destroyed in reverse. Db comes
// before the datasets that take its address, and each dataset before the data source that points
// to it, so none of them outlives what it refers to. Keep that order in the header when adding
// members.
TData::TData(QObject *parent)
    : QObject(parent)
    , Db(T::databaseName)
    , Profil(&Db, QStringLiteral("Profil"), T::profile, tableFields(T::profile))
    , Mexanizm(&Db, QStringLiteral("Mexanizm"), T::mechanism, tableFields(T::mechanism))
    , Lock(&Db, QStringLiteral("Lock"), T::lock, tableFields(T::lock))
    , Atributs(&Db, QStringLiteral("Atributs"), T::attribute, tableFields(T::attribute))
    , Davirid(&Db, QStringLiteral("Davirid"), T::item, tableFields(T::item))
    , QProfil(&Db,
              QStringLiteral("QProfil"),
              Statement::ProfileFilter,
              pick(T::profile,
                   {F::profileRetailPrice,
                    F::profileName,
                    F::profileWholesalePrice,
                    F::profileMaxArea,
                    F::profileMaxWidth,
                    F::profileMassPerSquareMetre}))
    , QMexanizm(&Db,
                QStringLiteral("QMexanizm"),
                Statement::MechanismFilter,
                pick(T::mechanism, {F::mechanismName, F::mechanismPrice, F::mechanismLoad}))
    , QLock(&Db,
            QStringLiteral("QLock"),
            Statement::Locks,
            pick(T::lock, {F::lockName, F::lockPrice, F::lockComment}))
    , QAtributs(&Db,
                QStringLiteral("QAtributs"),
                Statement::Attributes,
                pick(T::attribute,
                     {F::attributeName,
                      F::attributePrice,
                      F::attributeComment,
                      F::attributeIsPercent}))
    , QDavirid(&Db, QStringLiteral("QDavirid"), Statement::OrderItems, itemQueryFields())
    , QDelZak(&Db, QStringLiteral("QDelZak"), Statement::DeleteOrderItems, {})
    , QDelRol(&Db, QStringLiteral("QDelRol"), Statement::DeleteItem, {})
    , QChenge(&Db, QStringLiteral("QChenge"), Statement::ChangeItemPrice, {})
    , DataSource1(&Profil)
    , DataSource2(&Mexanizm)
    , DataSource3(&Lock)
    , DataSource4(&Atributs)
    , DataSource5(&QProfil)
    , DataSource6(&QMexanizm)
    , DataSource7(&QLock)
    , DataSource8(&QAtributs)
    , DataSource9(&QDavirid)
    , DataSource12(&Davirid)
    , Zakaz(&Db, QStringLiteral("Zakaz"), T::order, tableFields(T::order))
    , QKarta(&Db, QStringLiteral("QKarta"), Statement::Orders, orderQueryFields())
    , QNZakaz(&Db, QStringLiteral("QNZakaz"), Statement::MaxOrderNumber, maxNumberFields())
    , TKDavirid(&Db, QStringLiteral("TKDavirid"), T::item, tableFields(T::item))
    , DataSource10(&Zakaz)
    , DataSource11(&QKarta)
    , DataSource13(&TKDavirid)
    , ProfilGeom(&Db,
                 QStringLiteral("ProfilGeom"),
                 T::profileGeometry,
                 tableFields(T::profileGeometry))
    , ProfilBox(&Db, QStringLiteral("ProfilBox"), T::boxSize, tableFields(T::boxSize))
    , DataSource14(&ProfilGeom)
    , DataSource15(&ProfilBox)
    , Color(&Db, QStringLiteral("Color"), T::color, tableFields(T::color))
    , DataSource16(&Color)
{
    setObjectName(QStringLiteral("Data"));
    Db.setObjectName(QStringLiteral("Db"));
    // PATH is left empty because the folder depends on the executable, which setExecutableFile()
    // may still change; DbBeforeConnect() fills it in.
    Db.params() = {QStringLiteral("PATH="),
                   QStringLiteral("DEFAULT DRIVER=PARADOX"),
                   QStringLiteral("ENABLE BCD=FALSE")};
    // Taken from the schema, so a table added there is registered without a change here.
    for (const TableDef &def : Schema::allTables())
        Db.addTableFile(def.table, def.file);
    Db.beforeConnect = [this](Database &db) { DbBeforeConnect(db); };

    // Davirid and TKDavirid are separate Table objects over the same item table, both ordered by
    // order ID, so each can stand on its own row.
    Davirid.setIndexName(StoredNames::Indexes::itemsByOrder);
    Davirid.setIndexFields({F::itemOrderId});
    TKDavirid.setIndexName(StoredNames::Indexes::itemsByOrder);
    TKDavirid.setIndexFields({F::itemOrderId});
    ProfilGeom.setIndexName(StoredNames::Indexes::geometryByProfile);
    ProfilGeom.setIndexFields({F::geometryProfile});
    ProfilBox.setIndexName(StoredNames::Indexes::boxByProfile);
    // The index name and this list must describe the same index, columns in order: box sizes sort
    // by profile, then by height within a profile.
    ProfilBox.setIndexFields({F::boxProfile, F::boxUpToHeight});

    // OpenData() opens QProfil, QMexanizm and QDavirid before a caller need have set any values,
    // so their parameters start with usable ones: zero sizes and load, and order 1. The statements
    // that delete or change rows get starting values too, but OpenData() does not run them.
    QProfil.paramByName(P::width).setAsFloat(0.0);
    QProfil.paramByName(P::area).setAsFloat(0.0);
    QMexanizm.paramByName(P::load).setAsFloat(0.0);
    QDavirid.paramByName(P::orderId).setAsInteger(1);
    QDelZak.paramByName(P::orderId).setAsInteger(1);
    QDelRol.paramByName(P::id).setAsInteger(0);
    QChenge.paramByName(P::price).setAsCurrency(Currency{});
    QChenge.paramByName(P::id).setAsInteger(0);

    // Set before anything can open, so the first opening of QAtributs already fills the lists.
    QAtributs.afterOpen = [this](Dataset &ds) { QAtributsAfterOpen(ds); };

    const std::pair<DataSource *, const char *> sources[] = {{&DataSource1, "DataSource1"},
                                                             {&DataSource2, "DataSource2"},
                                                             {&DataSource3, "DataSource3"},
                                                             {&DataSource4, "DataSource4"},
                                                             {&DataSource5, "DataSource5"},
                                                             {&DataSource6, "DataSource6"},
                                                             {&DataSource7, "DataSource7"},
                                                             {&DataSource8, "DataSource8"},
                                                             {&DataSource9, "DataSource9"},
                                                             {&DataSource10, "DataSource10"},
                                                             {&DataSource11, "DataSource11"},
                                                             {&DataSource12, "DataSource12"},
                                                             {&DataSource13, "DataSource13"},
                                                             {&DataSource14, "DataSource14"},
                                                             {&DataSource15, "DataSource15"},
                                                             {&DataSource16, "DataSource16"}};
    for (const auto &[ds, name] : sources)
        ds->setObjectName(QString::fromLatin1(name));
}

TData::~TData()
{
    // Runs before the members are destroyed, so the datasets still exist while the connection
    // closes.
    Db.close();
}

void TData::DbBeforeConnect(Database &db)
{
    // Worked out for each connect, so a new executable file takes effect at the next one and does
    // not move data that is already open.
    const QString exe = m_exeFile.isEmpty() ? QCoreApplication::applicationFilePath() : m_exeFile;
    db.setParamValue(QStringLiteral("PATH"), dbFolderInUse(exe, userDbFolder()));
}

void TData::setServer(const QString &connection)
{
    const QString server = connection.trimmed();
    // Compared after trimming, so added blanks do not count as a change. At the start m_server is
    // empty, so an empty setting returns here and leaves the connection Db was constructed with.
    if (server == m_server)
        return;
    if (server.isEmpty())
        Db.setConnection(std::make_unique<SqliteFolderConnection>(Db.databaseName()));
    else
        Db.setConnection(std::make_unique<PgServerConnection>(Db.databaseName(), server));
    // Recorded last: if building the connection throws, server() still names the earlier setting.
    m_server = server;
}

void TData::checkStoreSetting(const QString &setting)
{
    // Called only for the exception it may throw; its result is dropped and no connection is made.
    // Blank text names the folder and passes unchecked.
    if (!setting.trimmed().isEmpty())
        PgServerConnection::connectOptions(setting);
}

QString TData::storeName(const QString &setting)
{
    // A setting of blanks alone gives the folder's name; any other appears trimmed between the
    // quotes.
    const QString server = setting.trimmed();
    return server.isEmpty() ? QStringLiteral("папка BD")
                            : QStringLiteral("сервер «%1»").arg(server);
}

QString TData::useStore(const QString &setting, const std::function<void()> &open)
{
    // Kept before setServer() overwrites it; the way back and the error text both need it.
    const QString old = m_server;
    // Turns an AppError into its text, so that both attempts can be judged by the state they leave
    // rather than by the throw. Other exceptions pass through.
    const auto openData = [&] {
        try {
            if (open)
                open();
            else
                OpenData();
        } catch (const AppError &e) {
            return e.text();
        }
        return QString();
    };
    // Opened with a warning (tables that cannot be written) counts as opened, as at start.
    const auto opened = [this] { return Db.isConnected() && Davirid.isActive(); };
    // Done even when the setting names the store in use. setServer() then changes nothing, and the
    // data is simply opened again.
    CloseData();
    setServer(setting);
    const QString failure = openData();
    // Davirid is the last dataset OpenData() opens, so with it active the ones before it are open
    // too. A missing order table, for example, is reported after that point: failure then holds
    // text, yet the new store stays in use and the text is returned as a warning.
    if (opened())
        return failure;
    // The failed attempt may have connected or opened some of the datasets; they are closed before
    // the earlier connection is built.
    CloseData();
    setServer(old);
    const QString back = openData();
    QString text = errorDisplayText(failure)
                   + QStringLiteral(
                         "\n\nПрограмма продолжает работать с прежним местом хранения данных (%1); "
                         "настройка не сохранена")
                         .arg(storeName(old));
    // Holds either a warning from the earlier store or the reason it failed to open again; both
    // are added to the message.
    if (!back.isEmpty())
        text += QStringLiteral(".\n\n") + back;
    throw AppError(text);
}

void TData::QAtributsAfterOpen(Dataset &ds)
{
    // Emptied before the walk, so opening QAtributs again does not double the entries.
    if (m_lists)
        m_lists->clearAttributeLists();
    // A row that cannot be read ends the walk with the entries built so far; its error goes on
    // to the caller (opening QAtributs fails, and OpenData stops there).
    while (!ds.eof()) {
        // The fields are read even when no lists are set, so an unreadable row makes the opening
        // fail in either case.
        const QString name = ds.fieldByName(F::attributeName).asString();
        const QString price = ds.fieldByName(F::attributePrice).asString();
        const bool percent = ds.fieldByName(F::attributeIsPercent).asBoolean();
        if (m_lists) {
            // Name and price are appended as a pair, which keeps the same index in both lists for
            // the same attribute.
            m_lists->appendAttributeName(name);
            // A price of 10 becomes "10 %" for a percentage, otherwise "10 " followed by the
            // currency. The currency is fixed into the text here, so a later change of
            // CurrencyString() shows only after QAtributs is opened again.
            m_lists->appendAttributePrice(percent ? price + QStringLiteral(" %")
                                                  : price + QLatin1Char(' ') + CurrencyString());
        }
        ds.next();
    }
}

void TData::OpenData()
{
    // Must be taken before Db.open(), after which the connection is open in any case. Calling
    // OpenData() again while connected therefore opens the datasets without repeating the warnings
    // below.
    const bool connecting = !Db.isConnected();
    Db.open();
    // The order matters: Davirid stays last because useStore() takes it as the sign that
    // everything opened. The first dataset that fails ends the loop and leaves those before it
    // open.
    Dataset *const sequence[] = {&Profil,
                                 &Mexanizm,
                                 &Lock,
                                 &Atributs,
                                 &QProfil,
                                 &QMexanizm,
                                 &QLock,
                                 &QAtributs,
                                 &QDavirid,
                                 &Davirid};
    for (Dataset *ds : sequence)
        ds->open();
    // Everything is open and prices can be worked out; say once that orders cannot be kept (the
    // order table, which the register and printing read, is missing) or that nothing can be
    // stored.
    if (connecting) {
        try {
            // Comes before the write check, so when the order table is missing, that is the only
            // problem reported.
            Db.requireTable(T::order);
        } catch (const AppError &e) {
            throw AppError(
                e.text()
                + QStringLiteral(". Цены считаются, но заказы нельзя сохранить и напечатать"));
        }
        const QString problem = Db.writeProblem();
        // Thrown with the connection and all the datasets still open; a caller can show the text
        // and go on calculating, as useStore() does by returning it.
        if (!problem.isEmpty())
            throw AppError(problem);
    }
}

void TData::CloseData()
{
    // Closes the connection alone and leaves the datasets to Database. useStore() also calls this
    // after a failed opening, so it must work when the connection never opened.
    Db.close();
}
