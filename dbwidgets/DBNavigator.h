#pragma once

#include "dataset/Dataset.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class DataSource;
class Dataset;
class QToolButton;

// Record navigator: ten flat buttons over a dataset (first, prior, next, last, insert, delete,
// edit, post, cancel, refresh), each enabled as the dataset's state allows. Every command first
// has the bound controls write their typed text where it leaves or stores the row; delete asks
// for confirmation.
class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int ButtonCount = 10;

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(DataSource *src);
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }

    // The buttons' hints, in button order; an empty list gives the default English ones.
    void setHints(const QStringList &hints);
    QStringList hints() const;
    static QStringList defaultHints();

    QToolButton *button(Button b) const { return m_buttons[b]; }

    // Asked before a delete; true deletes. The default asks the user in a message box.
    using ConfirmDelete = std::function<bool(QWidget *parent)>;
    void setConfirmDelete(ConfirmDelete confirm) { m_confirm = std::move(confirm); }
    static bool askDelete(QWidget *parent);

    // What a click on a button does (run guarded: an error is shown and reported).
    void click(Button b);

signals:
    // A command failed with this error text (already shown).
    void commandFailed(const QString &text);

private:
    void run(Button b);
    void updateButtons();

    QPointer<Dataset> m_ds;
    std::array<QToolButton *, ButtonCount> m_buttons{};
    QStringList m_hints;
    ConfirmDelete m_confirm;
    QList<QMetaObject::Connection> m_connections;
};
