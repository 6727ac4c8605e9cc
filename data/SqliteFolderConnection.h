#pragma once

#include "Connection.h"

#include <QList>

// The tables of one folder, one SQLite file per table. Opening opens an in-memory main
// database and attaches each table file of the folder read-write (never creating one);
// table files are matched without regard to case. A missing folder, file or index fails with
// a text naming it; so do a folder that cannot be entered or listed, a file that is not a
// regular file or not a table file, and a folder of tables in the older Paradox format.
// Each attached file is a schema named after its table.
class SqliteFolderConnection : public Connection
{
public:
    // `databaseName` names the database in error texts and in the connection's name.
    explicit SqliteFolderConnection(const QString &databaseName);
    ~SqliteFolderConnection() override;

    void addTable(const QString &table, const QString &storedName, const QStringList &requiredIndexes) override;
    void open(const QString &folder) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QSqlDatabase sql() const override;

    QString tableRef(const QString &table) const override; // "Profil"."Profil"
    QString rowKey(const QString &table) const override;   // rowid

    void requireTable(const QString &table) const override;
    void requireTablesOf(const QString &sql) const override;
    QString tableLocation(const QString &table) const override; // the file's real path
    QStringList indexColumns(const QString &table, const QString &index) const override;
    QStringList missingColumns(const QString &table, const QStringList &columns) const override;
    QString addIndexSql(const QString &table, const QString &index, const QStringList &columns) const override;
    QString writeProblem() const override;

private:
    struct TableFile { QString table; QString file; QStringList indexes; QString path; };
    void attachFiles(QSqlDatabase &db);
    void forgetPaths();
    QString m_name;
    QString m_connectionName;
    QString m_folder; // the folder last opened
    QList<TableFile> m_files;
    bool m_open = false;
};
