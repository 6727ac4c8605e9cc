#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Database;

// One of the four catalogs: its table, the field of its names and its price fields.
struct CatalogDef
{
    QString table;
    QString title;     // «Профили»
    QString nameField; // PName
    QString nameCaption;
    struct Price
    {
        QString field;   // PPrice
        QString caption; // «Цена розн.»
    };
    QList<Price> prices;
    // Atribute: rows whose price is a per cent of the shutter's price (APercent), not money.
    QString percentField;

    static const QList<CatalogDef> &all();
    // Throws AppError for a table that is not one of the four.
    static const CatalogDef &of(const QString &table);
};

// What a bulk change does to the prices of a catalog.
struct PriceRule
{
    enum class Mode { Percent, Amount };
    Mode mode = Mode::Percent;
    double value = 0.0;   // +10 (per cent or money); below 0 lowers the prices
    QStringList fields;   // the price fields to change (empty: every price field)
    QString nameContains; // letter case ignored; empty: every name
    std::optional<double> minPrice, maxPrice; // the old price within, both ends included
    // The new price rounded to a multiple of 1, 10 or 100 (0: to kopecks), half away from zero:
    // 12,5 → 13, 125 → 130 (to 10), −12,5 → −13.
    int roundTo = 1;
};

// One price the change would write.
struct PriceChangeRow
{
    qint64 id = 0;
    QString name;
    QString field, caption;
    double oldPrice = 0.0, newPrice = 0.0;
};

// The bulk price change of one catalog on either store. Nothing is written by preview(); apply()
// first keeps the prices as they are (a backup of the BD folder, or a snapshot in the server's
// table price_snapshot), then writes the new ones in one transaction. undo() puts back the
// prices of the rows the last apply() changed, from that backup or snapshot. Bound statements
// only; failures throw AppError with a Russian text and write nothing.
class CatalogPrices
{
public:
    CatalogPrices(Database &db, const QString &table);

    static double rounded(double price, int roundTo);
    QList<PriceChangeRow> preview(const PriceRule &rule) const;

    // Where a BD folder's backup goes: the folder of the program's backups when one is set,
    // else «BD-резервные копии» beside the BD folder.
    static QString defaultBackupDestination(const QString &bdFolder, const QString &backupFolder);

    // Writes the rows (from preview()). `backupDestination`: where the BD folder's backup goes
    // (unused on a server). Returns what keeps the old prices, for the confirmation: the backup
    // folder, or «снимок № N (таблица price_snapshot на сервере)».
    QString apply(const QList<PriceChangeRow> &rows, const QString &backupDestination);
    bool canUndo() const { return !m_lastRows.isEmpty(); }
    QString lastBackup() const { return m_lastBackup; }
    // Puts back the prices the last apply() replaced; returns how many rows.
    int undo();
    // Whether the catalog is on a server (the old prices go to a snapshot, not a backup).
    bool onServer() const;

private:
    Database &m_db;
    const CatalogDef &m_def;
    QList<PriceChangeRow> m_lastRows;
    QString m_lastBackup; // the folder, or the text naming the snapshot
    QString m_lastBackupFolder;
    qint64 m_lastSnapshot = 0;
};
