#pragma once

#include "Connection.h"
#include "FolderLock.h"

#include <QList>

// The tables of one folder, one SQLite file per table. Opening opens a main database of the
// connection's own (a hidden file in the folder, removed on closing; in memory where the folder
// cannot be written) and attaches each table file of the folder read-write (never creating one);
// table files are matched without regard to case. A missing folder, file or index fails with
// a text naming it; so do a folder that cannot be entered or listed, a file that is not a
// regular file or not a table file, and a folder of tables in the older Paradox format.
// Each attached file is a schema named after its table, kept in a rollback journal (never a
// write-ahead log), so that a transaction over several of them commits atomically. While open,
// the folder is locked (FolderLock): a folder another program has open is refused with a text
// naming it.
class SqliteFolderConnection : public Connection
{
public:
    // `databaseName` names the database in error texts and in the connection's name.
    explicit SqliteFolderConnection(const QString &databaseName);
    ~SqliteFolderConnection() override;

    const SqlDialect &dialect() const override; // SqlDialect::folder()

    void addTable(const QString &table,
                  const QString &storedName,
                  const QStringList &requiredIndexes) override;
    void open(const QString &folder) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    QSqlDatabase sql() const override;

    void requireTable(const QString &table) const override;
    QString tableLocation(const QString &table) const override; // the file's real path
    QStringList indexColumns(const QString &table, const QString &index) const override;
    QStringList missingColumns(const QString &table, const QStringList &columns) const override;
    QString writeProblem() const override;
    // With the main database in a file: SQLite commits a transaction over several table files
    // through a super-journal, all of them or none.
    bool transactionsSpanTables() const override { return !m_mainFile.isEmpty(); }

private:
    struct TableFile
    {
        QString table;
        QString file;
        QStringList indexes;
        QString path;
    };
    void attachFiles(QSqlDatabase &db);
    void requireRollbackJournal(QSqlDatabase &db, const TableFile &f);
    void removeMainFile();
    void forgetPaths();
    QString m_name;
    QString m_connectionName;
    QString m_folder;   // the folder last opened
    QString m_mainFile; // the main database's file while open; empty: in memory
    QList<TableFile> m_files;
    bool m_open = false;
    FolderLock m_lock;
};
