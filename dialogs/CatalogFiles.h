#pragma once

#include "catalogs/CatalogFile.h"

#include <QDialog>
#include <QString>

class Database;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

// A catalog editor's «Файл…» menu: the catalog exported to a CSV (or XLSX) file the user names,
// and a CSV file imported after its plan was shown and confirmed.
namespace CatalogFiles {

// Asks where to save and writes the file; false when the user gave no file. Throws AppError.
bool exportCatalog(Database &db, const QString &table, bool xlsx, QWidget *parent);
// Asks for the file, shows what the import would do and writes it when confirmed; true when
// rows were written. Throws AppError.
bool importCatalog(Database &db, const QString &table, QWidget *parent);

} // namespace CatalogFiles

// What importing a file would do, line by line, before anything is written: «Загрузить» accepts,
// «Отмена» (or Esc) writes nothing. With errors only «Отмена» is there.
class CatalogImportDialog : public QDialog
{
    Q_OBJECT
public:
    CatalogImportDialog(const QString &table,
                        const QString &file,
                        const CatalogFile::Plan &plan,
                        QWidget *parent);

private:
    QTableWidget *tbPlan = nullptr;
    QLabel *lbSummary = nullptr;
    QPushButton *btnLoad = nullptr, *btnCancel = nullptr;
};
