#pragma once

#include "StoredNames.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>
#include <memory>

class Connection;
class SqlDialect;

// The folder "BD" beside an executable: the executable's directory part with its trailing
// separator kept, followed directly by "BD" ("/opt/calc/calc" -> "/opt/calc/BD", "/calc" -> "/BD").
QString dbFolderForExecutable(const QString &executableFile);

// The database: its parameters, the tables it serves and the datasets on it. Where the tables
// are kept is the business of its Connection: by default a SqliteFolderConnection, one table
// file per table in the folder of the PATH parameter.
class Database : public QObject
{
    Q_OBJECT
public:
    explicit Database(const QString &databaseName = StoredNames::Tables::databaseName,
                      QObject *parent = nullptr);
    ~Database() override;

    QString databaseName() const { return m_name; }
    // "PATH=", "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"
    QStringList &params() { return m_params; }
    QString paramValue(const QString &key) const;
    void setParamValue(const QString &key, const QString &value);

    // Runs before every connect (DbBeforeConnect).
    std::function<void(Database &)> beforeConnect;

    void open();  // connect; when connected, opens a connection found broken again
    void close(); // closes every dataset of the database, then the connection
    bool isConnected() const;

    // Replaces the connection (closing this database first); the tables added so far are
    // handed to the new one.
    void setConnection(std::unique_ptr<Connection> connection);
    const Connection &connection() const { return *m_connection; }
    // The SQL of the store in use (that of its connection).
    const SqlDialect &dialect() const;

    // The table files this database attaches: SQL table name -> declared file name.
    void addTableFile(const QString &tableName,
                      const QString &declaredFile,
                      const QStringList &requiredIndexes = {});

    QSqlDatabase sql() const; // valid while connected
    // The file found for a table while connected (its real path), else empty.
    QString tableFilePath(const QString &tableName) const;
    // Connecting needs the folder only; a table file that is not there fails the first
    // dataset that reads it. Throws "Файл таблицы «<path>» не найден…" when the table's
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

    // Datasets register themselves so that close() closes them (each by its `close`, in the
    // order they registered); `user` is whatever identifies the registration.
    void registerDataset(const QObject *user, std::function<void()> close);
    void unregisterDataset(const QObject *user);

signals:
    void connectedChanged(bool connected);
    // Emitted by close() after every dataset is closed and before the connection goes:
    // whoever keeps a prepared statement on it lets go of it here.
    void aboutToDisconnect();

private:
    struct TableFile
    {
        QString table;
        QString file;
        QStringList indexes;
    };
    QString m_name;
    QStringList m_params;
    QList<TableFile> m_files;
    QList<std::pair<const QObject *, std::function<void()>>> m_datasets;
    std::unique_ptr<Connection> m_connection;
};
