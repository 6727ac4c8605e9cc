#pragma once

#include "StoredNames.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

class Dataset;

// The folder "BD" beside an executable: the executable's directory part with its trailing
// separator kept, followed directly by "BD" ("/opt/calc/calc" -> "/opt/calc/BD", "/calc" -> "/BD").
QString dbFolderForExecutable(const QString &executableFile);

// The connection: one database of table files in one folder. Connecting opens an in-memory
// main database and attaches each table file of the folder read-write (never creating one);
// table files are matched without regard to case. A missing folder, file or index fails with
// a text naming it; so do a folder that cannot be entered or listed, a file that is not a
// regular file or not a table file, and a folder of tables in the older Paradox format.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(const QString &databaseName = StoredNames::Tables::databaseName, QObject *parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_name; }
    // "PATH=", "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"
    QStringList &params() { return m_params; }
    QString paramValue(const QString &key) const;
    void setParamValue(const QString &key, const QString &value);

    // Runs before every connect (DbBeforeConnect).
    std::function<void(Database &)> beforeConnect;

    void open();  // connect; does nothing when connected
    void close(); // closes every dataset of the database, then the connection
    bool isConnected() const { return m_connected; }

    // The table files this database attaches: SQL table name -> declared file name.
    void addTableFile(const QString &tableName, const QString &declaredFile, const QStringList &requiredIndexes = {});

    QSqlDatabase sql() const; // valid while connected
    // The file found for a table while connected (its real path), else empty.
    QString tableFilePath(const QString &tableName) const;
    // Connecting needs the folder only; a table file that is not there fails the first
    // dataset that reads it. Throws "The table file "<path>" does not exist" when the table's
    // file was not found (or the database is not connected).
    void requireTable(const QString &tableName) const;
    // Throws as requireTable() for the first table of this database that `sql` names.
    void requireTablesOf(const QString &sql) const;
    QString folder() const { return paramValue(QStringLiteral("PATH")); }

    // While connected: empty when every table can be written, else a text naming the folder
    // that says why not (the folder or an attached file is not writable, so SQLite can neither
    // change the file nor create its journal). Checked afresh on every call.
    QString writeProblem() const;
    // The columns of `columns` that the attached table lacks (none when it cannot be read).
    QStringList missingColumns(const QString &tableName, const QStringList &columns) const;

    // Datasets register themselves so that close() closes them.
    void registerDataset(Dataset *ds);
    void unregisterDataset(Dataset *ds);

signals:
    void connectedChanged(bool connected);
    // Emitted by close() after every dataset is closed and before the connection goes:
    // whoever keeps a prepared statement on it lets go of it here.
    void aboutToDisconnect();

private:
    struct TableFile { QString table; QString file; QStringList indexes; QString path; };
    void connectFiles(QSqlDatabase &db);
    QString m_name;
    QString m_connectionName;
    QStringList m_params;
    QList<TableFile> m_files;
    QList<Dataset *> m_datasets;
    bool m_connected = false;
};
