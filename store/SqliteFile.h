#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// One SQLite file on a connection of its own, for the time of a scope. Opening creates the
// file when it is missing. Leaving the scope (or close()) rolls back a transaction left
// open, closes the file and removes the connection; statements on it must be gone by then.
class SqliteFile
{
public:
    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    bool isOpen() const;
    QSqlError openError() const { return m_openError; } // why opening failed
    QSqlDatabase db() const;                            // invalid after close()
    QString path() const { return m_path; }
    void close(); // may be called more than once

private:
    QString m_path;
    QString m_name;
    QSqlError m_openError;
};
