#pragma once

#include "Connection.h"

#include <QList>

// The tables on a PostgreSQL server, reached through Qt's QPSQL driver with a libpq connection
// string ("host=srv dbname=shutters user=anna") or a service name ("shutters" or
// "service=shutters"). The program never holds a password: a connection string that carries
// one is refused, and libpq finds it where the user keeps it (~/.pgpass, the service file) or
// needs none (peer or certificate authentication).
//
// Each session takes a mark of its own from the server's sequence, under which it keeps its
// unsaved items (sessionOrderMark(), negative), so that seats sharing the tables never list,
// total or delete each other's items. The mark stays the same across reconnections, and the
// session holds a lock on it while it lives (a new session of the seat takes it again), so that
// the items of a seat that ended without closing can be told from those of a live seat.
class PgServerConnection : public Connection
{
public:
    PgServerConnection(const QString &databaseName, const QString &connectionString);
    ~PgServerConnection() override;

    // What libpq is given for `setting` (a service name becomes "service=NAME"); throws a
    // Russian text when the setting cannot be used (empty, a password in it, a URI form).
    static QString connectOptions(const QString &setting);

    const SqlDialect &dialect() const override; // SqlDialect::server()

    void addTable(const QString &table,
                  const QString &storedName,
                  const QStringList &requiredIndexes) override;
    void open(const QString &location) override; // the location (the BD folder) is not used
    void close() override;
    bool isOpen() const override { return m_open; }
    QSqlDatabase sql() const override;

    void requireTable(const QString &table) const override;
    QString tableLocation(const QString &table) const override; // table «Profil» on the server «…»
    QStringList indexColumns(const QString &table, const QString &index) const override;
    QStringList missingColumns(const QString &table, const QStringList &columns) const override;
    QString writeProblem() const override;

    bool transactionsSpanTables() const override { return true; }
    bool readsRowsApart() const override
    {
        return false;
    } // the driver streams one result at a time
    qint32 sessionOrderMark() const override { return m_mark; }
    bool isLost() const override;
    void reconnect() override;
    bool holdAbandonedMark(qint32 mark) const override;
    void releaseMark(qint32 mark) const override;

    QString server() const { return m_setting; }

private:
    struct ServedTable
    {
        QString table;
        QStringList indexes;
        bool present = false;
        QStringList serverIndexes;
    };
    void connectDriver();
    void dropDriver();
    void takeMark();          // the session's mark (a new one on the first connection) and its lock
    void holdOwnMark() const; // tries to take the lock of the session's mark
    void readCatalog();
    void createAddedTables(); // the added tables the server lacks (Schema::addedTables())
    QString unreachable(const QString &why) const;
    const ServedTable *served(const QString &table) const;

    QString m_name;
    QString m_setting;
    QString m_connectionName;
    QList<ServedTable> m_tables;
    qint32 m_mark = 0;
    bool m_open = false;
    bool m_lost = false; // open, but the server could not be reached again since the session ended
    mutable bool m_markHeld = false; // this session holds the lock of its mark
};
