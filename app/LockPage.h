#pragma once

#include "KWizard.h"

#include "data/TData.h"
#include "pricing/ICalcView.h"
#include "dbwidgets/DatasetModel.h"

class Dataset;
class DbGrid;
class DBMemo;
class QListWidget;
class Table;

// The wizard's third page: the lock catalog with the lock's description, and the attributes
// as two lists side by side (names with their ticks, prices) over the attribute's comment.
// The data module fills the lists through IAttributeLists; a row chosen in either list is
// chosen in the other as well, and the attribute table follows it. Its controls are built when
// the page is first needed; the binding and the lists' entries given before that are kept
// for them.
class LockPage : public KWizardPage, public IAttributeLists
{
    Q_OBJECT
public:
    explicit LockPage(QWidget *parent = nullptr);

    void bind(Dataset *locks, const QList<GridColumn> &columns, Table *attributes);

    // The attribute list: its entries in order, each with its name and tick.
    QList<CalcValues::Attribute> attributes() const;
    // A comment typed into the attribute's memo is waiting in the row's editing.
    bool attributeCommentPending() const;

    // The list of names (`fromNames`) or of prices was clicked: the other list and the
    // attribute table move to the row selected in it.
    void mirrorAttributes(bool fromNames);

    // IAttributeLists
    void clearAttributeLists() override;
    void appendAttributeName(const QString &name) override;
    void appendAttributePrice(const QString &priceText) override;

signals:
    // A click (or a keyboard move) in the list of names or of prices, once the row is selected.
    void namesClicked();
    void pricesClicked();

protected:
    void buildContents() override;

private:
    void addNameItem(const QString &name);
    void addPriceItem(const QString &priceText);

    enum GivenBeforeBuilt { Binding };
    // The lists' entries while the page is not built.
    QStringList m_names;
    QStringList m_prices;
    DbGrid *dbgLock = nullptr;
    DBMemo *dbmLock = nullptr;
    DBMemo *dbmAtributs = nullptr;
    QListWidget *clbAtributs = nullptr;
    QListWidget *clbPrice = nullptr;
    Table *m_attributes = nullptr;
};
