#include "TData.h"

#include "AppError.h"
#include "NumText.h"
#include "Schema.h"

#include <QCoreApplication>

namespace {

FieldDefs tableFields(const char *table)
{
    return Schema::table(QString::fromLatin1(table)).fields;
}

FieldDefs pick(const char *table, std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list.append(QString::fromLatin1(n));
    return Schema::fields(QString::fromLatin1(table), list);
}

// The item query's fields: those of the table, its ID a plain integer.
FieldDefs itemQueryFields()
{
    FieldDefs defs = pick("Davirid", {"ID", "ZID", "RWidth", "RHeigth", "RProfil", "RMexanizm", "RLock",
                                      "RAtributs", "RPrice", "RColor", "PSelfPrice"});
    defs[0].type = FieldType::Integer;
    defs[0].readOnly = false;
    return defs;
}

FieldDefs orderQueryFields()
{
    FieldDefs defs = tableFields("Zakaz");
    FieldDef rest;
    rest.name = QStringLiteral("Ostatok");
    rest.type = FieldType::Money;
    defs.append(rest);
    return defs;
}

FieldDefs maxNumberFields()
{
    FieldDef d;
    d.name = QStringLiteral("MAX OF ZNumber");
    d.type = FieldType::Float;
    return {d};
}

} // namespace

TData::TData(QObject *parent)
    : QObject(parent),
      Db(QStringLiteral("Davirid")),
      Profil(&Db, QStringLiteral("Profil"), QStringLiteral("Profil"), tableFields("Profil")),
      Mexanizm(&Db, QStringLiteral("Mexanizm"), QStringLiteral("Mexanixm"), tableFields("Mexanixm")),
      Lock(&Db, QStringLiteral("Lock"), QStringLiteral("Lock"), tableFields("Lock")),
      Atributs(&Db, QStringLiteral("Atributs"), QStringLiteral("Atribute"), tableFields("Atribute")),
      Davirid(&Db, QStringLiteral("Davirid"), QStringLiteral("Davirid"), tableFields("Davirid")),
      QProfil(&Db, QStringLiteral("QProfil"),
              {QStringLiteral("SELECT PName, PPrice, PPrice2, PMaxWidth, PMaxSq, PMas FROM Profil"),
               QStringLiteral("WHERE (PMaxWidth>=:Width and PMaxSq>=:Sq) or (PMaxSq=0 or PMaxWidth=0)"),
               QStringLiteral("ORDER BY PMaxWidth")},
              pick("Profil", {"PPrice", "PName", "PPrice2", "PMaxSq", "PMaxWidth", "PMas"})),
      QMexanizm(&Db, QStringLiteral("QMexanizm"),
                {QStringLiteral("SELECT MName, MPrice, MMass FROM Mexanixm"),
                 QStringLiteral("WHERE MMass>=:Mass or MMass=0"), QStringLiteral("ORDER BY MPrice")},
                pick("Mexanixm", {"MName", "MPrice", "MMass"})),
      QLock(&Db, QStringLiteral("QLock"), {QStringLiteral("SELECT LName, LPrice, LComent FROM Lock")},
            pick("Lock", {"LName", "LPrice", "LComent"})),
      QAtributs(&Db, QStringLiteral("QAtributs"),
                {QStringLiteral("SELECT AName, APrice, AComent, APercent FROM Atribute")},
                pick("Atribute", {"AName", "APrice", "AComent", "APercent"})),
      QDavirid(&Db, QStringLiteral("QDavirid"), {QStringLiteral("SELECT * FROM Davirid WHERE ZID=:ZID")},
               itemQueryFields()),
      QDelZak(&Db, QStringLiteral("QDelZak"), {QStringLiteral("DELETE  FROM Davirid WHERE ZID=:ZID")}, {}),
      QDelRol(&Db, QStringLiteral("QDelRol"), {QStringLiteral("DELETE FROM Davirid WHERE ID=:ID")}, {}),
      QChenge(&Db, QStringLiteral("QChenge"), {QStringLiteral("UPDATE Davirid SET RPrice=:Price WHERE ID=:ID")}, {}),
      DataSource1(&Profil), DataSource2(&Mexanizm), DataSource3(&Lock), DataSource4(&Atributs),
      DataSource5(&QProfil), DataSource6(&QMexanizm), DataSource7(&QLock), DataSource8(&QAtributs),
      DataSource9(&QDavirid), DataSource12(&Davirid),
      Zakaz(&Db, QStringLiteral("Zakaz"), QStringLiteral("Zakaz"), tableFields("Zakaz")),
      QKarta(&Db, QStringLiteral("QKarta"), {QStringLiteral("SELECT * FROM Zakaz")}, orderQueryFields()),
      QNZakaz(&Db, QStringLiteral("QNZakaz"), {QStringLiteral("SELECT MAX( ZNumber )"), QStringLiteral("FROM Zakaz")},
              maxNumberFields()),
      TKDavirid(&Db, QStringLiteral("TKDavirid"), QStringLiteral("Davirid"), tableFields("Davirid")),
      DataSource10(&Zakaz), DataSource11(&QKarta), DataSource13(&TKDavirid)
{
    setObjectName(QStringLiteral("Data"));
    Db.setObjectName(QStringLiteral("Db"));
    Db.params() = {QStringLiteral("PATH="), QStringLiteral("DEFAULT DRIVER=PARADOX"),
                   QStringLiteral("ENABLE BCD=FALSE")};
    for (const TableDef &def : Schema::tables())
        Db.addTableFile(def.table, def.file);
    Db.beforeConnect = [this](Database &db) { DbBeforeConnect(db); };

    Davirid.setIndexName(QStringLiteral("_tamzid"));
    Davirid.setIndexFields({QStringLiteral("ZID")});
    TKDavirid.setIndexName(QStringLiteral("_tamzid"));
    TKDavirid.setIndexFields({QStringLiteral("ZID")});

    QProfil.paramByName(QStringLiteral("Width")).setAsFloat(0.0);
    QProfil.paramByName(QStringLiteral("Sq")).setAsFloat(0.0);
    QMexanizm.paramByName(QStringLiteral("Mass")).setAsFloat(0.0);
    QDavirid.paramByName(QStringLiteral("ZID")).setAsInteger(1);
    QDelZak.paramByName(QStringLiteral("ZID")).setAsInteger(1);
    QDelRol.paramByName(QStringLiteral("ID")).setAsInteger(0);
    QChenge.paramByName(QStringLiteral("Price")).setAsCurrency(Currency{});
    QChenge.paramByName(QStringLiteral("ID")).setAsInteger(0);

    QAtributs.afterOpen = [this](Dataset &ds) { QAtributsAfterOpen(ds); };

    const std::pair<DataSource *, const char *> sources[] = {
        {&DataSource1, "DataSource1"},   {&DataSource2, "DataSource2"},   {&DataSource3, "DataSource3"},
        {&DataSource4, "DataSource4"},   {&DataSource5, "DataSource5"},   {&DataSource6, "DataSource6"},
        {&DataSource7, "DataSource7"},   {&DataSource8, "DataSource8"},   {&DataSource9, "DataSource9"},
        {&DataSource10, "DataSource10"}, {&DataSource11, "DataSource11"}, {&DataSource12, "DataSource12"},
        {&DataSource13, "DataSource13"}};
    for (const auto &[ds, name] : sources)
        ds->setObjectName(QString::fromLatin1(name));
}

TData::~TData()
{
    Db.close();
}

void TData::DbBeforeConnect(Database &db)
{
    const QString exe = m_exeFile.isEmpty() ? QCoreApplication::applicationFilePath() : m_exeFile;
    db.setParamValue(QStringLiteral("PATH"), dbFolderForExecutable(exe));
}

void TData::QAtributsAfterOpen(Dataset &ds)
{
    if (m_lists)
        m_lists->clearAttributeLists();
    // A row that cannot be read ends the walk with the entries built so far; its error goes on
    // to the caller (opening QAtributs fails, and OpenData stops there).
    while (!ds.eof()) {
        const QString name = ds.fieldByName(QStringLiteral("AName")).asString();
        const QString price = ds.fieldByName(QStringLiteral("APrice")).asString();
        const bool percent = ds.fieldByName(QStringLiteral("APercent")).asBoolean();
        if (m_lists) {
            m_lists->appendAttributeName(name);
            m_lists->appendAttributePrice(percent ? price + QStringLiteral(" %")
                                                  : price + QLatin1Char(' ') + CurrencyString());
        }
        ds.next();
    }
}

void TData::OpenData()
{
    const bool connecting = !Db.isConnected();
    Db.open();
    Dataset *const sequence[] = {&Profil, &Mexanizm, &Lock, &Atributs, &QProfil,
                                 &QMexanizm, &QLock, &QAtributs, &QDavirid, &Davirid};
    for (Dataset *ds : sequence)
        ds->open();
    // Everything is open and prices can be worked out; say once that nothing can be stored.
    if (connecting) {
        const QString problem = Db.writeProblem();
        if (!problem.isEmpty())
            throw AppError(problem);
    }
}

void TData::CloseData()
{
    Db.close();
}
