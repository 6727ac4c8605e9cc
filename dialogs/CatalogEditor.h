#pragma once

#include "base/FirstUse.h"
#include "dbwidgets/RecordPanelGrid.h"

#include <QDialog>
#include <QStringList>

class DataSource;
class DBNavigator;
class QPushButton;
class TData;

// What distinguishes one catalog editor from another: caption, sizes, button positions,
// navigator hints and the controls of a record panel.
struct CatalogEditorLayout
{
    QString objectName;
    QString caption;
    QSize clientSize;
    int gridHeight = 0;
    QSize panelSize;
    QPoint okPos; // within the 73-pixel button strip
    QPoint cancelPos;
    QStringList navigatorHints; // empty: the navigator's default hints
    QList<PanelControlDef> controls;
};

// A catalog editor: the record-panel grid over one catalog table, the record navigator and the
// OK and "Отмена" buttons. Fixed size, centred on its parent when shown. OK first stores the
// current row's pending changes (a failing store keeps the window open with the row in
// editing); "Отмена" and the close box leave the row as it is.
class CatalogEditor : public QDialog
{
    Q_OBJECT
public:
    CatalogEditor(DataSource *source, const CatalogEditorLayout &layout, QWidget *parent);

    static const QStringList &russianNavigatorHints();

    // The window's parts are made before it is first shown.
    void setVisible(bool visible) override;

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildContents();
    // «Цены…»: the bulk price change of the catalog (the window is kept for its undo).
    void changePrices();
    // «Файл…»: the catalog exported to CSV or XLSX, or imported from CSV.
    void catalogFile(int what);

    DataSource *m_source;
    CatalogEditorLayout m_layout;
    FirstUse m_parts;
    // The window's parts, by object name: "DBCtrlGrid1" (the record panels), "DBNavigator1",
    // "BitBtn1" (OK) and "BitBtn2" ("Отмена"); made by buildContents() (m_parts).
    RecordPanelGrid *DBCtrlGrid1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QPushButton *btnPrices = nullptr;
    QPushButton *btnFile = nullptr;
    QDialog *m_priceChange = nullptr;
};
