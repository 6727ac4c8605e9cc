#pragma once

#include "dataset/DataSource.h"
#include "dataset/Query.h"
#include "dataset/Table.h"
#include "store/Database.h"

#include <QObject>

#include <functional>

// The two attribute lists of the calculator window (clbAtributs and clbPrice), as the data
// module's attribute hook fills them. The main window implements it.
class IAttributeLists
{
public:
    virtual ~IAttributeLists() = default;
    virtual void clearAttributeLists() = 0;                    // removes every entry of both lists
    virtual void appendAttributeName(const QString &name) = 0; // new entry, unticked
    virtual void appendAttributePrice(const QString &priceText) = 0;
};

// The fields of a query of order items: those of the item table in its order, its ID a plain
// integer (the calculator's item query and the stored order's items on the order form).
FieldDefs itemQueryFields();

// The data module: the connection, the tables, the queries and the data sources.
class TData : public QObject
{
    Q_OBJECT
public:
    explicit TData(QObject *parent = nullptr);
    ~TData() override;

    Database Db;

    Table Profil;
    Table Mexanizm;
    Table Lock;
    Table Atributs;
    Table Davirid;

    Query QProfil;
    Query QMexanizm;
    Query QLock;
    Query QAtributs;
    Query QDavirid;
    Query QDelZak;
    Query QDelRol;
    Query QChenge;

    DataSource DataSource1, DataSource2, DataSource3, DataSource4, DataSource5, DataSource6,
        DataSource7, DataSource8, DataSource9, DataSource12;

    // Order register objects: declared, never opened by the calculator.
    Table Zakaz;
    Query QKarta;
    Query QNZakaz;
    Table TKDavirid;
    DataSource DataSource10, DataSource11, DataSource13;

    // The workshop's catalogs, edited from the profile editor: each profile's geometry and its
    // box sizes by height (DataSource14, DataSource15). Opened when first edited, not by
    // OpenData: a folder that cannot be written may lack them, and prices need neither.
    Table ProfilGeom;
    Table ProfilBox;
    DataSource DataSource14, DataSource15;
    // The colour catalog (DataSource16), edited like the others; opened when first edited.
    Table Color;
    DataSource DataSource16;

    // Where the attribute hook writes; set by the main window. Null: the hook writes nothing.
    void setAttributeLists(IAttributeLists *lists) { m_lists = lists; }

    // The database server to connect to (a libpq connection string or service name); empty,
    // the default: the BD folder beside the executable. A setting other than the one in use
    // closes the data and builds the store's connection at once (opened at the next connect);
    // the one in use keeps its connection (and, on a server, the session's mark).
    void setServer(const QString &connection);
    QString server() const { return m_server; }

    // Uses the store `setting` names (as setServer()) now: closes the data on the store in use,
    // builds the new store's connection and opens the data on it by `open` (OpenData() where
    // none is given). Returns the warning opening gave where the data opened with one (tables
    // that cannot be written). Where the data did not open, the store in use before is opened
    // again (by `open`) and AppError thrown: why the new store failed, that the program goes on
    // with the one before and the setting is not kept, and why that one failed too where it did.
    QString useStore(const QString &setting, const std::function<void()> &open = {});
    // Throws the Russian text that says why `setting` cannot name a store (a password in it, a
    // form the server's client library is not given); the BD folder's empty setting always can.
    static void checkStoreSetting(const QString &setting);
    // A store as the user is told of it: «папка BD», «сервер «…»».
    static QString storeName(const QString &setting);

    // The executable whose folder holds "BD" (default: the running application's file).
    void setExecutableFile(const QString &file) { m_exeFile = file; }

    // Hooks.
    void DbBeforeConnect(Database &db);
    void QAtributsAfterOpen(Dataset &ds);

    // The open and close sequences that the main window's OpenData/CloseData perform.
    void OpenData();
    void CloseData();

private:
    IAttributeLists *m_lists = nullptr;
    QString m_exeFile;
    QString m_server; // the setting the connection was made for
};
