/*
 * Holds one SQLite file open through a uniquely named Qt connection, looked up by that name when
 * needed; an empty name means closed.
 */
#include "SqliteFile.h"

#include <atomic>

SqliteFile::SqliteFile(const QString &path)
    : m_path(path)
{
    // Atomic, so that objects made in different threads get different names; addDatabase()
    // replaces a connection whose name is reused.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("sqlite-file-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open())
        m_openError = db.lastError();
}

SqliteFile::~SqliteFile()
{
    close();
}

bool SqliteFile::isOpen() const
{
    return !m_name.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase SqliteFile::db() const
{
    return m_name.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_name, false);
}

void SqliteFile::close()
{
    if (m_name.isEmpty())
        return;
    {
        // This handle must go out of scope before removeDatabase().
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            db.rollback(); // fails harmlessly when no transaction is open
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}
