#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <utility>

// A BD folder in a temporary directory for tests:
//
//     BdFixture fx;                       // <tmp>/BD with the six empty table files
//     fx.addProfil("Профиль", 10, 8, 2000, 2.0, 3.5);
//     data.setExecutableFile(fx.exeFile()); // DbBeforeConnect then points at fx.bdFolder()
//
// Rows are written and read back through a plain SQLite connection of its own, opened for
// each call, so that a test sees exactly what a table file holds.
class BdFixture
{
public:
    using Values = QList<std::pair<QString, QVariant>>; // column -> value; a null QVariant is NULL

    // Creates the folder and, unless `createTables` is false, the six empty table files.
    explicit BdFixture(bool createTables = true);
    ~BdFixture();
    BdFixture(const BdFixture &) = delete;
    BdFixture &operator=(const BdFixture &) = delete;

    QString root() const;     // the temporary directory
    QString bdFolder() const; // <root>/BD
    QString exeFile() const;  // <root>/calc, an (empty) executable file beside BD
    // The file of a table by its SQL name ("Profil", "Mexanixm", ...): <root>/BD/<declared name>.
    QString tableFile(const QString &table) const;

    // Inserts one row with bound values; returns its rowid (the ID).
    qint64 insert(const QString &table, const Values &values);
    // Inserts many rows in one transaction.
    void insertRows(const QString &table,
                    const QStringList &columns,
                    const QList<QVariantList> &rows);

    qint64 addProfil(const QString &name,
                     const QVariant &price,
                     const QVariant &price2,
                     const QVariant &maxWidth,
                     const QVariant &maxSq,
                     const QVariant &mas);
    qint64 addMex(const QString &name, const QVariant &price, const QVariant &mass);
    qint64 addLock(const QString &name, const QVariant &price, const QVariant &comment = {});
    qint64 addAttr(const QString &name,
                   const QVariant &price,
                   const QVariant &percent,
                   const QVariant &comment = {});
    qint64 addItem(const QVariant &zid,
                   const QVariant &width,
                   const QVariant &height,
                   const QVariant &price,
                   const QString &profil = {},
                   const QString &mexanizm = {},
                   const QString &lock = {},
                   const QString &atributs = {});

    // Reads a table back: the given columns of every row (ordered by `orderBy`, default rowid).
    QList<QVariantList> rows(const QString &table,
                             const QStringList &columns,
                             const QString &orderBy = QStringLiteral("rowid")) const;
    // One column of one row by rowid; an invalid QVariant for NULL (throws when there is no such row).
    QVariant value(const QString &table, qint64 rowid, const QString &column) const;
    int count(const QString &table) const;
    // Runs a statement on one table file (e.g. "DROP INDEX _tamzid"), bound values in order.
    void exec(const QString &table, const QString &sql, const QVariantList &binds = {}) const;
    // The names of the indexes a table file holds.
    QStringList indexes(const QString &table) const;
    // Every row of a statement run on one table file (e.g. "SELECT name FROM pragma_table_info(?)"),
    // bound values in order; NULL reads as an invalid QVariant.
    QList<QVariantList> select(const QString &table,
                               const QString &sql,
                               const QVariantList &binds = {}) const;

    // Files of the BD folder, for failure cases.
    void removeTableFile(const QString &table);
    void renameTableFile(const QString &table, const QString &newName);

private:
    QTemporaryDir m_dir;
};
