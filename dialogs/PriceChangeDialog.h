#pragma once

#include "catalogs/CatalogPrices.h"

#include <QDialog>

#include <functional>

class Database;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// «Изменить цены»: a bulk change of a catalog's prices. By per cent or by an amount, for every
// row or those whose name holds a text and whose price lies in a range, for each price field
// chosen, rounded to 1, 10 or 100 (half away from zero) or to kopecks. «Показать» lists the old
// and the new prices and writes nothing; «Изменить цены» asks, keeps the old prices (a backup of
// the BD folder, or a snapshot on the server), writes the new ones in one transaction and names
// where the old ones were kept; «Отменить изменение» puts back the prices of the last change.
class PriceChangeDialog : public QDialog
{
    Q_OBJECT
public:
    // `changed` runs after the catalog's prices were written (the editor shows them again).
    PriceChangeDialog(Database &db,
                      const QString &table,
                      const QString &backupDestination,
                      std::function<void()> changed,
                      QWidget *parent = nullptr);

    // The rule as the controls give it; throws AppError naming the control that is wrong.
    PriceRule rule() const;
    const QList<PriceChangeRow> &shown() const { return m_rows; }

private:
    void showPreview();
    void applyClick();
    void undoClick();
    void guarded(const std::function<void()> &action);
    void updateButtons();

    CatalogPrices m_prices;
    QString m_backupDestination;
    std::function<void()> m_changed;
    QList<PriceChangeRow> m_rows;

    QComboBox *cbMode = nullptr;
    QLineEdit *edValue = nullptr;
    QList<std::pair<QCheckBox *, QString>> m_fields;
    QLineEdit *edName = nullptr, *edMin = nullptr, *edMax = nullptr;
    QComboBox *cbRound = nullptr;
    QPushButton *btnPreview = nullptr, *btnApply = nullptr, *btnUndo = nullptr, *btnClose = nullptr;
    QTableWidget *tbPreview = nullptr;
    QLabel *lbResult = nullptr;
};
