#pragma once

#include "KWizard.h"

#include "dbwidgets/DatasetModel.h"
#include "pricing/AttributeList.h"

class Dataset;
class DbGrid;
class DBMemo;
class QListWidget;
class Table;

// The wizard's third page: the lock catalog with the lock's description, and the attributes
// as two lists side by side (names with their ticks, prices) over the attribute's comment.
// The lists show the page's attribute list (names, prices, ticks), which the data module fills
// and the calculator reads whether the page is built or not; a row chosen in either list is
// chosen in the other as well, and the attribute table follows it. Its controls are built when
// the page is first needed; the binding given before that is kept for them.
class LockPage : public KWizardPage
{
    Q_OBJECT
public:
    explicit LockPage(QWidget *parent = nullptr);

    void bind(Dataset *locks, const QList<GridColumn> &columns, Table *attributes);

    // The attribute list the two lists show.
    AttributeList &attributeList() { return m_attributeList; }
    // The attribute list: its entries in order, each with its name and tick.
    QList<CalcValues::Attribute> attributes() const { return m_attributeList.attributes(); }
    // A comment typed into the attribute's memo is waiting in the row's editing.
    bool attributeCommentPending() const;

    // The list of names (`fromNames`) or of prices was clicked: the other list and the
    // attribute table move to the row selected in it.
    void mirrorAttributes(bool fromNames);

signals:
    // A click (or a keyboard move) in the list of names or of prices, once the row is selected.
    void namesClicked();
    void pricesClicked();

protected:
    void buildContents() override;

private:
    enum GivenBeforeBuilt { Binding };
    AttributeList m_attributeList;
    DbGrid *dbgLock = nullptr;
    DBMemo *dbmLock = nullptr;
    DBMemo *dbmAtributs = nullptr;
    QListWidget *clbAtributs = nullptr;
    QListWidget *clbPrice = nullptr;
    Table *m_attributes = nullptr;
};
