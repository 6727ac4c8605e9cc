/*
 * Shows a popup of known customers under a line edit and copies the chosen one into three fields.
 * Each edit by the user runs offer(), which builds the parts if needed, asks OrderRegister for
 * matches to the typed text and replaces the rows of the list model. Choosing a row leads by its
 * number back to the full record in the model. m_model and m_completer are null until
 * ensureBuilt() has run, so code that uses them calls it first.
 */
#include "CustomerCompleter.h"

#include "base/ErrorGuard.h"
#include "orders/OrderRegister.h"
#include "store/Database.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QCompleter>
#include <QLineEdit>

class CustomerListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    void setCustomers(QList<OrderHeader> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const OrderHeader &customer(int row) const { return m_rows.at(row); }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const OrderHeader &c = m_rows.at(index.row());
        if (role == Qt::EditRole) // what completes
            return c.name;
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            QStringList more;
            for (const QString &s : {c.address, c.telephone})
                if (!s.isEmpty())
                    more.append(s);
            // With the address empty, the row reads "name — telephone", with no stray comma.
            return more.isEmpty()
                       ? c.name
                       : c.name + QStringLiteral(" — ") + more.join(QStringLiteral(", "));
        }
        return {};
    }

private:
    QList<OrderHeader> m_rows;
};

CustomerCompleter::CustomerCompleter(
    Database *db, QLineEdit *name, QLineEdit *address, QLineEdit *telephone, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_name(name)
    , m_address(address)
    , m_telephone(telephone)
{
    // textEdited comes from the user's typing and not from setText(), so filling the name field
    // from a chosen row does not start another offer.
    connect(name, &QLineEdit::textEdited, this, [this](const QString &t) {
        guarded([&] { offer(t); });
    });
}

CustomerCompleter::~CustomerCompleter() = default;

void CustomerCompleter::ensureBuilt()
{
    m_parts.ensure([this] { buildContents(); });
}

// Made with the first offer: a completer costs the program's start-up more than the rest of
// the customer dialog's fields.
void CustomerCompleter::buildContents()
{
    m_model = new CustomerListModel(this);
    m_completer = new QCompleter(this);
    m_completer->setObjectName(QStringLiteral("cmpCustomers"));
    m_completer->setModel(m_model);
    // The query has already picked the rows. Unfiltered, the popup keeps the model's rows and
    // order, so a row number in the popup is also one for customer().
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_name);
    connect(m_completer,
            qOverload<const QModelIndex &>(&QCompleter::activated),
            this,
            [this](const QModelIndex &i) {
                if (!i.isValid())
                    return;
                // A copy, so that the record stays whole even if the model is reset while the
                // fields are being filled.
                const OrderHeader c = m_model->customer(i.row());
                m_name->setText(c.name);
                m_address->setText(c.address);
                m_telephone->setText(c.telephone);
            });
    // Asked of the completer directly: popup() of this class would enter ensureBuilt() again while
    // it is still running.
    QAbstractItemView *list = m_completer->popup();
    list->setObjectName(QStringLiteral("lstCustomers"));
    list->setAccessibleName(QStringLiteral("Заказчики прежних заказов"));
}

QCompleter *CustomerCompleter::completer()
{
    ensureBuilt();
    return m_completer;
}

QAbstractItemView *CustomerCompleter::popup()
{
    ensureBuilt();
    return m_completer->popup();
}

void CustomerCompleter::offer(const QString &typed)
{
    ensureBuilt();
    if (!m_db || !m_db->isConnected() || typed.trimmed().isEmpty()) {
        m_model->setCustomers({});
        popup()->hide();
        return;
    }
    m_model->setCustomers(OrderRegister(*m_db).customers(typed));
    if (m_model->rowCount() == 0)
        popup()->hide();
    else
        m_completer->complete();
}
