/*
 * Runs the order register window: a filtered list of orders, the items and history of the current
 * one, and the actions on it. The controls are built once, on the first show, refresh or
 * selectOrder. A changed filter leads through refresh to a new search in OrderListModel; the row
 * that becomes current leads to showCurrentOrder, which fills both lower grids and sets the
 * buttons. Status changes and payments go through changeOrder, which puts the changed summary back
 * into the list without a new search. Printing is left to whoever receives the signals, and the
 * slots that do work run it inside guarded.
 */
#include "TfmKarta.h"

#include "OrderListModel.h"

#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "dbwidgets/ColumnFit.h"
#include "orders/OrderProgress.h"
#include "orders/OrderRegister.h"
#include "orders/RegisterCsv.h"
#include "store/Database.h"
#include "text/NumText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Returns the widget it was given, so that creating and naming it stay one expression. The
// accessible name is what a screen reader reads; labels whose text changes get an empty one here
// and the real one from setLabel.
template<class W>
W *named(W *w, const char *objectName, const QString &accessibleName)
{
    w->setObjectName(QLatin1String(objectName));
    w->setAccessibleName(accessibleName);
    return w;
}

// The view is made without a parent: the layout, or setParent in showDebtors, has to give it an
// owner.
QTableView *grid(const char *objectName, const QString &accessibleName)
{
    auto *v = named(new QTableView, objectName, accessibleName);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setTabKeyNavigation(false); // Tab leaves the grid for the next control
    v->verticalHeader()->hide();
    // One line per row: the text that does not fit is cut with an ellipsis.
    v->setWordWrap(false);
    // A fixed header keeps every row at the default size set next, so long texts or a drag of the
    // mouse cannot change it. A font 16 pixels high gives rows of 22.
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    return v;
}

// A date edit as wide as its whole text: with the calendar button, Qt's size hint leaves out
// the frame and the button, so the last digit was cut. The text area is the style's edit field
// of a combo box, as the edit lays it out; the text is the display format with the widest digit.
void fitDateEdit(QDateEdit *edit)
{
    QStyleOptionComboBox option;
    option.initFrom(edit);
    option.editable = true;
    option.subControls = QStyle::SC_ComboBoxEditField;
    // The width of 1000 is only a probe. What the style takes off it for the frame and the button
    // is added to the text's width at the end: a field of 975 means 25 pixels more.
    option.rect = QRect(0, 0, 1000, edit->sizeHint().height());
    const QRect field = edit->style()->subControlRect(QStyle::CC_ComboBox,
                                                      &option,
                                                      QStyle::SC_ComboBoxEditField,
                                                      edit);
    const QFontMetrics fm(edit->font());
    // Digits may differ in width in a proportional font, so the widest one is measured and the
    // edit fits any date.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(c)));
    int text = 0;
    // Each letter of the format counts as one digit: "dd.MM.yyyy" is eight digits and two dots.
    // This holds for numeric formats only; one with month names would need another measure.
    for (const QChar c : edit->displayFormat())
        text += c.isLetter() ? digit : fm.horizontalAdvance(c);
    constexpr int kEditMargins = 2 * 2 + 2; // the line edit's own margins and its cursor
    edit->setMinimumWidth(text + kEditMargins + option.rect.width() - field.width());
}

// «Оплата»: the amount first (Enter writes it), the day paid, how and a note.
class PaymentDialog : public QDialog
{
public:
    // The dialog only collects the input. It does not check the amount, which stays text until
    // recordPayment parses it after the dialog was accepted, and it writes nothing itself.
    PaymentDialog(qint64 number, double remainder, QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("fmPayment"));
        setWindowTitle(QStringLiteral("Оплата заказа № %1").arg(number));
        amount = named(new QLineEdit(this), "edPayAmount", QStringLiteral("Сумма оплаты"));
        date = named(new QDateEdit(QDate::currentDate(), this),
                     "dePayDate",
                     QStringLiteral("Дата оплаты"));
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // Has to follow setDisplayFormat, as the width is computed from the format.
        fitDateEdit(date);
        how = named(new QComboBox(this), "cbPayHow", QStringLiteral("Способ оплаты"));
        // The enum value is stored as the item's data, and recordPayment casts it back, so the
        // order of the list may change without changing what is written. The first entry, cash, is
        // the one preselected.
        for (auto way : {OrderProgress::PaidBy::Cash,
                         OrderProgress::PaidBy::Card,
                         OrderProgress::PaidBy::Transfer})
            how->addItem(OrderProgress::paidByText(way), int(way));
        note = named(new QLineEdit(this), "edPayNote", QStringLiteral("Примечание к оплате"));
        auto *buttons = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                                   this),
                              "bbPayment",
                              QStringLiteral("Записать или отменить оплату"));
        // Standard buttons take their text from Qt's translations or the platform, so without
        // these two lines they might not match the rest of the window.
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Записать"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *form = new QFormLayout(this);
        auto *left = new QLabel(QStringLiteral("Остаток %1. Введите сумму оплаты:")
                                    .arg(moneyText2(remainder)),
                                this);
        left->setObjectName(QStringLiteral("lbPayRemainder"));
        // A row given as a single widget spans both columns of the form, which leaves room for the
        // sentence.
        form->addRow(left);
        form->addRow(QStringLiteral("&Сумма:"), amount);
        form->addRow(QStringLiteral("&Дата:"), date);
        form->addRow(QStringLiteral("&Способ:"), how);
        form->addRow(QStringLiteral("&Примечание:"), note);
        form->addRow(buttons);
        amount->setFocus();
    }
    // Public because recordPayment reads them after exec() returns. They are children of the
    // dialog and live only as long as it does.
    QLineEdit *amount, *note;
    QDateEdit *date;
    QComboBox *how;
};

} // namespace

// Only the name, title and size are set here. The control pointers are not usable until
// ensureBuilt has run, so a method that may be called earlier has to build first or test, as
// setDatabase and currentNumber do.
TfmKarta::TfmKarta(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmKarta"));
    setWindowTitle(QStringLiteral("Заказы"));
    resize(820, 560);
}

// The window's controls are made when it is first shown or asked for the list: the register is
// opened now and then, and making them cost the program's start-up a twentieth of its time.
void TfmKarta::ensureBuilt()
{
    m_parts.ensure([this] { buildContents(); });
}

// The order of the steps matters: models before the views that show them, layouts before the tab
// order, and the connections last, once the filters have their first values.
void TfmKarta::buildContents()
{
    m_orders = new OrderListModel(this);
    m_items = new QStandardItemModel(this);
    m_steps = new QStandardItemModel(this);
    m_search = named(new QLineEdit,
                     "edSearch",
                     QStringLiteral("Поиск по номеру, заказчику или телефону"));
    m_search->setPlaceholderText(QStringLiteral("Номер, заказчик или телефон"));
    m_search->setClearButtonEnabled(true);
    auto *searchLabel = new QLabel(QStringLiteral("&Найти:"));
    searchLabel->setObjectName(QStringLiteral("lbSearch"));
    // The label's Alt shortcut moves the focus to its buddy, here the search field.
    searchLabel->setBuddy(m_search);

    m_period = named(new QCheckBox(QStringLiteral("Пе&риод с")),
                     "cbPeriod",
                     QStringLiteral("Только заказы за период"));
    m_from = named(new QDateEdit, "deFrom", QStringLiteral("Начало периода"));
    m_to = named(new QDateEdit, "deTo", QStringLiteral("Конец периода"));
    auto *toLabel = new QLabel(QStringLiteral("по"));
    toLabel->setObjectName(QStringLiteral("lbTo"));
    toLabel->setBuddy(m_to);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // The dates count only while the period box is ticked; its toggled handler enables them.
        d->setEnabled(false);
        fitDateEdit(d);
    }
    // The period offered is the last month up to today. addMonths stops at the end of a shorter
    // month: from 31 March it gives 28 or 29 February.
    m_from->setDate(QDate::currentDate().addMonths(-1));
    m_to->setDate(QDate::currentDate());

    m_status = named(new QComboBox, "cbStatus", QStringLiteral("Только заказы со статусом"));
    // The item data is the status code, and -1 stands for no filter. The handler below and
    // setDatabase test its sign, and showDebtors relies on this entry being at index 0.
    m_status->addItem(QStringLiteral("Все статусы"), -1);
    for (OrderStatus st : OrderProgress::orderStatuses())
        m_status->addItem(OrderProgress::statusText(st), int(st));
    auto *statusLabel = new QLabel(QStringLiteral("Ст&атус:"));
    statusLabel->setObjectName(QStringLiteral("lbStatus"));
    statusLabel->setBuddy(m_status);

    m_orderView = grid("gridOrders", QStringLiteral("Заказы"));
    m_orderView->setModel(m_orders);
    // Setting the mode of a single section needs the section to exist, so this comes after
    // setModel.
    m_orderView->horizontalHeader()->setSectionResizeMode(OrderListModel::Customer,
                                                          QHeaderView::Stretch);
    m_orderView->setColumnWidth(OrderListModel::Number, 70);
    m_orderView->setColumnWidth(OrderListModel::Date, 90);
    // Both labels get their text and accessible name later, through setLabel.
    m_found = named(new QLabel, "lbFound", QString());
    m_details = named(new QLabel, "lbOrder", QString());
    m_details->setWordWrap(true);
    // Lets the user select and copy the details, such as an address or a telephone, with the mouse
    // or the keyboard.
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The item grid's columns are named once, before the grid shows the model: naming them
    // in a shown header lays the header out again for every name.
    m_items->setHorizontalHeaderLabels({QStringLiteral("Ширина"),
                                        QStringLiteral("Высота"),
                                        QStringLiteral("Профиль"),
                                        QStringLiteral("Механизм"),
                                        QStringLiteral("Замок"),
                                        QStringLiteral("Дополнительно"),
                                        QStringLiteral("Цвет"),
                                        QStringLiteral("Цена")});
    m_itemView = grid("gridItems", QStringLiteral("Изделия заказа"));
    m_itemView->setModel(m_items);
    // The dimensions and the price, right-aligned, as wide as their values (the price at least
    // nine digits with the suffix); the texts as wide as theirs, sharing what is left.
    new ColumnFitter(
        m_itemView,
        {{0, true, {}}, {0, true, {}}, {}, {}, {}, {}, {}, {0, true, moneyText2(-999999999.99)}});

    // The order's history: its statuses and payments as they were written.
    m_steps->setHorizontalHeaderLabels({QStringLiteral("Когда"),
                                        QStringLiteral("Событие"),
                                        QStringLiteral("Сумма"),
                                        QStringLiteral("Способ"),
                                        QStringLiteral("Примечание"),
                                        QStringLiteral("Рабочее место")});
    m_stepView = grid("gridHistory", QStringLiteral("Статусы и оплаты заказа"));
    m_stepView->setModel(m_steps);
    m_stepView->horizontalHeader()->setStretchLastSection(true);

    // The letter after & is the button's Alt shortcut. Those of this window's labels, check box
    // and buttons all differ; a repeated one would only move the focus between its owners instead
    // of pressing the button.
    m_reprint = named(new QPushButton(QStringLiteral("&Печать")),
                      "btnReprint",
                      QStringLiteral("Напечатать заказ снова"));
    m_sheet = named(new QPushButton(QStringLiteral("&Заявка в цех")),
                    "btnWorkshopSheet",
                    QStringLiteral("Напечатать заявку в цех"));
    m_payment = named(new QPushButton(QStringLiteral("&Оплата…")),
                      "btnPayment",
                      QStringLiteral("Записать оплату"));
    m_copy = named(new QPushButton(QStringLiteral("&Копировать в текущий")),
                   "btnCopy",
                   QStringLiteral("Копировать изделия в текущий заказ"));
    m_delete = named(new QPushButton(QStringLiteral("&Удалить…")),
                     "btnDelete",
                     QStringLiteral("Удалить заказ"));
    m_cancelPayment = named(new QPushButton(QStringLiteral("Отменить оп&лату…")),
                            "btnCancelPayment",
                            QStringLiteral("Отменить оплату, выбранную в истории заказа"));
    m_statusButton = named(new QPushButton(QStringLiteral("&Сменить статус")),
                           "btnStatus",
                           QStringLiteral("Сменить статус заказа"));
    m_debtors = named(new QPushButton(QStringLiteral("&Должники…")),
                      "btnDebtors",
                      QStringLiteral("Заказы с неоплаченным остатком"));
    m_exportCsv = named(new QPushButton(QStringLiteral("&Экспорт в CSV…")),
                        "btnExportCsv",
                        QStringLiteral("Экспорт всех заказов в файл CSV"));
    // The statuses a button's menu and the list's context menu set (Menu key or Shift+F10).
    m_statusMenu = new QMenu(this);
    m_statusMenu->setObjectName(QStringLiteral("mnStatus"));
    m_statusMenu->setAccessibleName(QStringLiteral("Статус заказа"));
    for (OrderStatus st : OrderProgress::orderStatuses()) {
        QAction *a = m_statusMenu->addAction(OrderProgress::statusText(st));
        a->setObjectName(QStringLiteral("acStatus%1").arg(int(st)));
        // The status is captured by value, since the loop variable is gone when the action fires.
        // The order is not captured: the status goes to the order that is current at that moment.
        connect(a, &QAction::triggered, this, [this, st] {
            guarded([this, st] { setOrderStatus(st); });
        });
    }
    // With a menu set, a click on the button opens it, so the button needs no clicked handler.
    m_statusButton->setMenu(m_statusMenu);
    m_orderView->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position comes in viewport coordinates, hence the mapping through the
    // viewport. A disabled status button also means no menu, so an order whose own row is missing
    // cannot get a status this way.
    connect(m_orderView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (currentNumber() != 0 && m_statusButton->isEnabled())
            m_statusMenu->exec(m_orderView->viewport()->mapToGlobal(at));
    });
    m_close = named(new QPushButton(QStringLiteral("Закрыть")),
                    "btnClose",
                    QStringLiteral("Закрыть журнал заказов"));
    m_reprint->setDefault(true); // Enter reprints the selected order
    m_reprint->setAutoDefault(false);
    // Buttons in a QDialog are auto-default by nature, and a focused one would take Enter from
    // m_reprint. With that turned off, Enter in the search field or in a grid still goes to the
    // reprint button.
    for (QPushButton *b : {m_sheet,
                           m_payment,
                           m_copy,
                           m_delete,
                           m_close,
                           m_cancelPayment,
                           m_statusButton,
                           m_debtors,
                           m_exportCsv})
        b->setAutoDefault(false);

    auto *filter = new QHBoxLayout;
    filter->addWidget(searchLabel);
    filter->addWidget(m_search, 1);
    filter->addWidget(m_period);
    filter->addWidget(m_from);
    filter->addWidget(toLabel);
    filter->addWidget(m_to);
    filter->addWidget(statusLabel);
    filter->addWidget(m_status);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_reprint,
                           m_sheet,
                           m_payment,
                           m_cancelPayment,
                           m_statusButton,
                           m_copy,
                           m_delete,
                           m_debtors,
                           m_exportCsv})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    // The layout is installed on the window, so the widgets of the layouts added to it become the
    // window's children and are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    // The last argument is the stretch: of the spare height the order list takes three parts and
    // the two lower grids together take two.
    layout->addWidget(m_orderView, 3);
    layout->addWidget(m_found);
    layout->addWidget(m_details);
    auto *below = new QHBoxLayout;
    below->addWidget(m_itemView, 3);
    below->addWidget(m_stepView, 2);
    layout->addLayout(below, 2);
    layout->addLayout(buttons);

    // setTabOrder works only between widgets of one window, so it has to follow the layouts that
    // gave them their parent. Each call continues from the widget the previous one ended with; a
    // control put in between needs both neighbouring calls changed.
    QWidget::setTabOrder(m_search, m_period);
    QWidget::setTabOrder(m_period, m_from);
    QWidget::setTabOrder(m_from, m_to);
    QWidget::setTabOrder(m_to, m_status);
    QWidget::setTabOrder(m_status, m_orderView);
    QWidget::setTabOrder(m_orderView, m_itemView);
    QWidget::setTabOrder(m_itemView, m_stepView);
    QWidget::setTabOrder(m_stepView, m_reprint);
    QWidget::setTabOrder(m_reprint, m_sheet);
    QWidget::setTabOrder(m_sheet, m_payment);
    QWidget::setTabOrder(m_payment, m_cancelPayment);
    QWidget::setTabOrder(m_cancelPayment, m_statusButton);
    QWidget::setTabOrder(m_statusButton, m_copy);
    QWidget::setTabOrder(m_copy, m_delete);
    QWidget::setTabOrder(m_delete, m_debtors);
    QWidget::setTabOrder(m_debtors, m_exportCsv);
    QWidget::setTabOrder(m_exportCsv, m_close);

    // Connected after the dates and the status list were filled, so that building the window
    // starts no search. The lambda is local and is therefore copied into the connections and
    // handlers that outlive this method.
    const auto refreshGuarded = [this] { guarded([this] { refresh(); }); };
    connect(m_search, &QLineEdit::textChanged, this, refreshGuarded);
    connect(m_period, &QCheckBox::toggled, this, [this, refreshGuarded](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        refreshGuarded();
    });
    connect(m_from, &QDateEdit::dateChanged, this, refreshGuarded);
    connect(m_to, &QDateEdit::dateChanged, this, refreshGuarded);
    // The status filter lives in the register and not in the arguments of search, so it must be
    // set before the refresh. The entry for all statuses has the code -1 and clears the filter.
    connect(m_status, &QComboBox::currentIndexChanged, this, [this, refreshGuarded] {
        const int code = m_status->currentData().toInt();
        if (m_reg)
            m_reg->setStatusFilter(code < 0 ? std::nullopt
                                            : std::optional<OrderStatus>(OrderStatus(code)));
        refreshGuarded();
    });
    // The selection model exists only after setModel, and another setModel would replace it and
    // lose this connection. The button is enabled for a payment not yet cancelled: status rows
    // carry -1 in place of a payment id, and an invalid index, as after the rows are removed,
    // disables it.
    connect(m_stepView->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &i) {
                m_cancelPayment->setEnabled(
                    i.isValid() && m_steps->item(i.row(), 0)->data(Qt::UserRole).toLongLong() >= 0
                    && !m_steps->item(i.row(), 0)->data(Qt::UserRole + 1).toBool());
            });
    connect(m_cancelPayment, &QPushButton::clicked, this, [this] {
        guarded([this] { cancelPayment(); });
    });
    connect(m_debtors, &QPushButton::clicked, this, [this] { guarded([this] { showDebtors(); }); });
    connect(m_exportCsv, &QPushButton::clicked, this, [this] {
        guarded([this] { askExportCsv(); });
    });
    // Fires on a change of row, not of column, so moving sideways within an order does not read it
    // again.
    connect(m_orderView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        guarded([this] { showCurrentOrder(); });
    });
    connect(m_orderView, &QTableView::doubleClicked, this, [this] {
        guarded([this] { reprint(); });
    });
    connect(m_reprint, &QPushButton::clicked, this, [this] { guarded([this] { reprint(); }); });
    connect(m_sheet, &QPushButton::clicked, this, [this] {
        guarded([this] { printWorkshopSheet(); });
    });
    connect(m_payment, &QPushButton::clicked, this, [this] {
        guarded([this] { recordPayment(); });
    });
    connect(m_copy, &QPushButton::clicked, this, [this] { guarded([this] { copyIntoCurrent(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { guarded([this] { deleteOrder(); }); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_orders, &OrderListModel::windowRead, this, [this] {
        // The first row made current shows its order (currentRowChanged).
        if (!m_orderView->currentIndex().isValid() && m_orders->rowCount() > 0)
            m_orderView->setCurrentIndex(m_orders->index(0, 0));
        // A window that was read changes the count and may still leave the list short, so the text
        // is renewed and the next read is asked for if needed.
        showFound();
        continueSearch();
    });
    // Brings the list's key presses to eventFilter, which handles Delete, Menu and Shift+F10.
    m_orderView->installEventFilter(this);
    // Nothing is current yet, so this gives the empty state: no items or steps, the order buttons
    // disabled and the label saying that no order is chosen.
    showCurrentOrder();
}

// Defined here, where OrderRegister and OrderProgress are complete types, as std::unique_ptr needs
// for deleting them.
TfmKarta::~TfmKarta() = default;

// show(), open() and exec() all come through setVisible, so the controls exist before the window
// is laid out and before showEvent uses them. Hiding a window that was never shown builds nothing.
void TfmKarta::setVisible(bool visible)
{
    if (visible)
        ensureBuilt();
    QDialog::setVisible(visible);
}

// A null db drops both helpers. The list is not read here; that is left to refresh, which also
// runs on each show.
void TfmKarta::setDatabase(Database *db)
{
    m_db = db;
    m_reg = db ? std::make_unique<OrderRegister>(*db) : nullptr;
    m_progress = db ? std::make_unique<OrderProgress>(*db) : nullptr;
    // A new register knows nothing of the status chosen in the window, so the choice is handed
    // over again. Before the controls are built there is no choice to hand over, and a negative
    // code means all statuses.
    if (m_reg && m_status && m_status->currentData().toInt() >= 0)
        m_reg->setStatusFilter(OrderStatus(m_status->currentData().toInt()));
}

void TfmKarta::setLabel(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text); // what the label shows, read by screen readers too
}

void TfmKarta::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guarded([this] {
        // m_reg is set only together with a non-null m_db, so testing it covers both pointers.
        if (m_reg && m_db->isConnected()) {
            // A folder made before the register's indexes gets them; one that cannot be
            // written is only read more slowly.
            try {
                m_reg->ensureIndexes();
            } catch (const AppError &) {
            }
        }
        // Read again on every show, since the orders may have changed while the window was hidden.
        refresh();
    });
    // The window opens with the cursor in the search field, ready for typing.
    m_search->setFocus();
}

// Runs the search with the current filters and keeps the same order selected if it is still
// listed. It is reached from every filter, from showEvent and after a deletion.
void TfmKarta::refresh()
{
    ensureBuilt();
    // The order is remembered by number, because its row may be another one, or none, after the
    // search.
    const qint64 keep = currentNumber();
    // Without an open database the model is given a null register instead of one that cannot read.
    OrderRegister *reg = m_reg && m_db->isConnected() ? m_reg.get() : nullptr;
    const bool period = m_period->isChecked();
    // showCurrentOrder counts its runs in m_ordersShown, which tells below whether the selection
    // signal already caused one. If the count was 7 and is now 8, the order has been shown; if it
    // is still 7, refresh shows it itself. Without this an order would be read twice or stay
    // outdated.
    const int shown = m_ordersShown;
    // Null dates mean that the period is not limited, so the dates in the disabled fields have no
    // effect.
    m_orders->search(reg,
                     m_search->text(),
                     period ? m_from->date() : QDate(),
                     period ? m_to->date() : QDate());
    // The first row is taken when nothing was selected before or when the earlier order is no
    // longer in the list.
    if (!(keep && selectOrder(keep)) && m_orders->rowCount() > 0)
        m_orderView->setCurrentIndex(m_orders->index(0, 0));
    showFound();
    // A row made current has shown its order already (currentRowChanged); otherwise it is
    // shown here, once (none found, or the same row kept without a signal).
    if (m_ordersShown == shown)
        showCurrentOrder();
    continueSearch();
}

void TfmKarta::continueSearch()
{
    // Too few orders found yet: the next window is read in a later turn of the event loop,
    // so that typing goes on between windows; scrolling asks for the ones after a full list.
    if (m_continuePending || !m_orders->searching()
        || m_orders->rowCount() >= OrderListModel::kWindow)
        return;
    // Allows one waiting read at a time: several refreshes in one turn of the event loop, as
    // during fast typing, would otherwise each queue their own.
    m_continuePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the read, because the windowRead handler calls continueSearch again; with
        // the flag still set, that call would return at once and the search would stop after one
        // window.
        m_continuePending = false;
        m_orders->fetchMore({});
    });
}

// While the search is still going on, the count covers only the orders read so far, so the text
// speaks of the latest ones shown. The total, or that nothing was found, is stated only once the
// search has ended.
void TfmKarta::showFound()
{
    const int count = m_orders->rowCount();
    if (m_orders->searching())
        setLabel(m_found,
                 count == 0
                     ? QStringLiteral("Идёт поиск в более ранних заказах…")
                     : QStringLiteral("Показаны последние найденные заказы: %1; прокрутите список, "
                                      "чтобы увидеть более ранние")
                           .arg(count));
    else
        setLabel(m_found,
                 count == 0 ? QStringLiteral("Заказы не найдены")
                            : QStringLiteral("Найдено заказов: %1").arg(count));
}

// The number of the order in the list's current row, or 0 for none. The actions test for 0 before
// they do anything.
qint64 TfmKarta::currentNumber() const
{
    // Nothing is selected before the list is built.
    if (!m_parts.isBuilt())
        return 0;
    // The row is also checked against the model, since order() needs a row that exists and the
    // view's index might point past a list that became shorter.
    const QModelIndex i = m_orderView->currentIndex();
    return i.isValid() && i.row() < m_orders->rowCount() ? m_orders->order(i.row()).header.number
                                                         : 0;
}

// Makes the order current, and a change of row then shows it through currentRowChanged. If the
// number is not in the list it returns false and leaves the selection alone, so the caller can
// choose another row.
bool TfmKarta::selectOrder(qint64 number)
{
    ensureBuilt();
    const int row = m_orders->rowOf(number);
    if (row < 0)
        return false;
    m_orderView->setCurrentIndex(m_orders->index(row, 0));
    return true;
}

// Fills the details, the items and the history from the current row. It starts by clearing
// everything, so nothing of the previous order stays if there is no order or a read fails.
void TfmKarta::showCurrentOrder()
{
    // Counted even when no order is current, as refresh compares this number before and after a
    // search.
    ++m_ordersShown;
    // removeRows keeps the column headings, which clear() would drop along with the rows.
    m_items->removeRows(0, m_items->rowCount());
    m_steps->removeRows(0, m_steps->rowCount());
    // Stays off until a payment is picked in the history; the handler of its currentRowChanged
    // turns it on.
    m_cancelPayment->setEnabled(false);
    const qint64 number = currentNumber();
    // A first setting by whether there is an order at all. Payment and status are narrowed further
    // below, while printing, copying and deleting stay possible for items without an order row.
    for (QPushButton *b : {m_reprint, m_sheet, m_payment, m_copy, m_delete, m_statusButton})
        b->setEnabled(number != 0);
    if (!number) {
        setLabel(m_details, QStringLiteral("Заказ не выбран"));
        return;
    }
    const OrderSummary &o = m_orders->order(m_orderView->currentIndex().row());
    const OrderHeader &h = o.header;
    // Items without an order row have nothing a payment could be written to.
    m_payment->setEnabled(o.missing != OrderSummary::Missing::Row);
    m_statusButton->setEnabled(o.missing != OrderSummary::Missing::Row);
    // Only the parts that are filled in are joined, so an order 12 with just a telephone reads as
    // number, telephone and delivery, with no empty places between commas.
    QStringList parts = {QStringLiteral("Заказ № %1").arg(number)};
    for (const QString &p : {h.name, h.address, h.telephone})
        if (!p.isEmpty())
            parts.append(p);
    if (h.due.isValid())
        parts.append(QStringLiteral("срок %1").arg(QLocale().toString(h.due, QLocale::ShortFormat)));
    // The delivery price belongs to the order row; without that row a zero here would look like a
    // real price.
    if (o.missing != OrderSummary::Missing::Row)
        parts.append(QStringLiteral("доставка %1").arg(moneyText2(h.delivery)));
    QString details = parts.join(QStringLiteral(", "));
    if (o.incomplete())
        details += QStringLiteral(". ") + OrderListModel::incompleteText(o);
    setLabel(m_details, details);
    // The items are read from the register for this one order, as the list holds only summaries.
    for (const OrderItem &i : m_reg->items(number)) {
        QList<QStandardItem *> row;
        for (const QString &t : {QString::number(i.width),
                                 QString::number(i.height),
                                 i.profile,
                                 i.mechanism,
                                 i.lock,
                                 i.attributes,
                                 i.color,
                                 moneyText2(i.price)})
            row.append(new QStandardItem(t));
        // Width, height and price, by their places in the headings set in buildContents. A column
        // inserted there shifts these indexes too.
        for (int amount : {0, 1, 7})
            row.at(amount)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_items->appendRow(row);
    }
    if (o.missing != OrderSummary::Missing::Row)
        showSteps(number);
}

// Merges two lists, status changes and payments, into one history. It only appends rows, so
// showCurrentOrder has to clear m_steps first.
void TfmKarta::showSteps(qint64 number)
{
    // Statuses and payments in the order they were written (one sequence of row numbers).
    struct Step
    {
        qint64 id;
        // Six texts, one for each history column, in the order of the headings.
        QList<QString> texts;
        qint64 payment; // -1: a status
        bool cancelled;
    };
    QList<Step> steps;
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm");
    for (const OrderProgress::StatusChange &c : m_progress->history(number))
        steps.append({c.id,
                      {QLocale().toString(c.when, format),
                       QStringLiteral("Статус: ") + OrderProgress::statusText(c.status),
                       QString(),
                       QString(),
                       QString(),
                       c.seat},
                      -1,
                      false});
    for (const OrderProgress::Payment &p : m_progress->payments(number)) {
        // A negative amount is a correction of earlier payments and is named so.
        QString what = p.amount < 0 ? QStringLiteral("Поправка оплаты") : QStringLiteral("Оплата");
        QString seat = p.seat;
        // A cancelled payment keeps its row: the time of the cancelling is added to the event, and
        // the workplace that did it to the workplace that wrote the payment.
        if (p.cancelled) {
            what += QStringLiteral(" (отменена %1)").arg(QLocale().toString(p.cancelledWhen, format));
            seat += QStringLiteral(", отменена: ") + p.cancelledSeat;
        }
        // The first column shows the day of payment as it was entered, which may be earlier than
        // the day it was written.
        steps.append({p.id,
                      {QLocale().toString(p.date, QStringLiteral("dd.MM.yyyy")),
                       what,
                       moneyText2(p.amount),
                       OrderProgress::paidByText(p.how),
                       p.note,
                       seat},
                      p.id,
                      p.cancelled});
    }
    // Sorted by id, since that entered day does not tell the order of writing. Statuses 3 and 9
    // with a payment 5 come out as 3, 5, 9.
    std::stable_sort(steps.begin(), steps.end(), [](const Step &a, const Step &b) {
        return a.id < b.id;
    });
    for (const Step &st : steps) {
        QList<QStandardItem *> row;
        for (const QString &t : st.texts)
            row.append(new QStandardItem(t));
        // The first cell carries the payment id, or -1, and the next role whether it was
        // cancelled. The cancel button's state and cancelPayment read both from here, not from the
        // texts.
        row.at(0)->setData(st.payment, Qt::UserRole);
        row.at(0)->setData(st.cancelled, Qt::UserRole + 1);
        row.at(2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (st.cancelled) {
            // Starts from the view's own font, so that the struck-out rows differ from the others
            // in nothing else.
            QFont f = m_stepView->font();
            f.setStrikeOut(true);
            for (QStandardItem *i : row)
                i->setFont(f);
        }
        m_steps->appendRow(row);
    }
}

// The common path of every change to the current order: `change` gets the summary as the list
// shows it, writes to the database and returns the new summary, which replaces the row. The list
// is not searched again.
void TfmKarta::changeOrder(const std::function<OrderSummary(const OrderSummary &)> &change)
{
    const qint64 number = currentNumber();
    if (!number)
        return;
    const int row = m_orderView->currentIndex().row();
    // A copy, because updateOrder replaces the row it was taken from.
    const OrderSummary seen = m_orders->order(row);
    try {
        m_orders->updateOrder(row, change(seen));
    } catch (const AppError &) {
        // Shown as it is stored now, so that the next attempt starts from there.
        try {
            // If this read fails as well, the row stays as it was. The inner catch swallows that
            // second error, so the bare throw below passes on the first one, which says why the
            // change failed.
            m_orders->updateOrder(row, m_reg->order(number));
        } catch (const AppError &) {
        }
        showCurrentOrder();
        throw;
    }
    // The current row is still the same one, so no selection signal comes, and the details and
    // history have to be renewed here.
    showCurrentOrder();
}

// The lambda may capture by reference, since changeOrder calls it before returning.
void TfmKarta::setOrderStatus(OrderStatus status)
{
    changeOrder([&](const OrderSummary &seen) { return m_progress->setStatus(seen, status); });
}

void TfmKarta::cancelPayment()
{
    const QModelIndex i = m_stepView->currentIndex();
    if (!currentNumber() || !i.isValid())
        return;
    const qint64 payment = m_steps->item(i.row(), 0)->data(Qt::UserRole).toLongLong();
    // The same test as for the button: a status row with -1 and a payment already cancelled have
    // nothing to cancel.
    if (payment < 0 || m_steps->item(i.row(), 0)->data(Qt::UserRole + 1).toBool())
        return;
    // The amount and the date are put in by one arg() call, so neither text can be taken for a
    // place marker; the second call fills the remaining %3.
    QMessageBox
        box(QMessageBox::Question,
            QStringLiteral("Отмена оплаты"),
            QStringLiteral(
                "Отменить оплату %1 от %2 по заказу № %3? Она останется в истории как отменённая.")
                .arg(m_steps->item(i.row(), 2)->text(), m_steps->item(i.row(), 0)->text())
                .arg(currentNumber()),
            QMessageBox::Yes | QMessageBox::No,
            this);
    box.setObjectName(QStringLiteral("mbCancelPayment"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    // Both Enter and Esc answer No, so a payment is cancelled only by a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    changeOrder([&](const OrderSummary &seen) { return m_progress->cancelPayment(seen, payment); });
}

void TfmKarta::askExportCsv()
{
    if (!m_db)
        return;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder may be unknown to the system or not exist on the disk; the home folder
    // is offered then.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(this, QStringLiteral("Экспорт журнала заказов в CSV"));
    dialog.setObjectName(QStringLiteral("dlgExportCsv"));
    // Set before the other properties. A native dialog may ignore the label texts given below,
    // while Qt's own shows them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Файлы CSV (*.csv)")});
    // Added to a name typed without an extension: "orders" becomes "orders.csv".
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    dialog.setDirectory(folder);
    dialog.selectFile(QStringLiteral("Заказы.csv"));
    // Qt's dialog asks by itself before an existing file is chosen, as DontConfirmOverwrite is not
    // set.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportCsv(QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath());
}

// Returns true only if the file was written to the end. No database gives false, and so does any
// other outcome, such as a cancelled export.
bool TfmKarta::exportCsv(const QString &file)
{
    if (!m_db)
        return false;
    // A range of 0 to 0 shows a busy bar until the first progress report sets the maximum.
    QProgressDialog progress(QStringLiteral("Экспорт заказов в «%1»…")
                                 .arg(QFileInfo(file).fileName()),
                             QStringLiteral("Отмена"),
                             0,
                             0,
                             this);
    progress.setObjectName(QStringLiteral("dlgExportCsvProgress"));
    progress.setAccessibleName(QStringLiteral("Ход экспорта заказов"));
    progress.setWindowTitle(QStringLiteral("Экспорт в CSV"));
    progress.setWindowModality(Qt::WindowModal);
    // An export expected to be shorter than 300 ms shows no dialog, so it does not flash up.
    progress.setMinimumDuration(300);
    // Otherwise reaching the maximum would reset and hide the dialog, although the writer may
    // still be at work after its last report.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const RegisterCsv::Outcome outcome
        = RegisterCsv::write(*m_db, file, [&progress](qint64 done, qint64 whole) {
              // The dialog counts in int: the numbers are scaled to thousandths.
              progress.setMaximum(1000);
              // 1500 of 6000 gives 1500 * 1000 / 6000 = 250. The product is taken in 64 bits
              // before the division, and an empty whole counts as complete instead of dividing by
              // zero.
              progress.setValue(whole > 0 ? int(done * 1000 / whole) : 1000);
              // The export runs in this thread, so a press of the cancel button arrives only if
              // events are processed here. The result returned next tells the writer whether to go
              // on.
              QCoreApplication::processEvents();
              return !progress.wasCanceled();
          });
    return outcome == RegisterCsv::Outcome::Written;
}

// Shows the debtors in a modal dialog of its own and, if one is chosen, leads to that order in the
// register.
void TfmKarta::showDebtors()
{
    if (!m_progress)
        return;
    const OrderProgress::Debtors d = m_progress->debtors();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("fmDebtors"));
    dialog.setWindowTitle(QStringLiteral("Должники"));
    dialog.resize(640, 420);
    auto *model = new QStandardItemModel(&dialog);
    model->setHorizontalHeaderLabels({QStringLiteral("Номер"),
                                      QStringLiteral("Дата"),
                                      QStringLiteral("Заказчик"),
                                      QStringLiteral("Телефон"),
                                      QStringLiteral("Статус"),
                                      QStringLiteral("Остаток")});
    for (const OrderSummary &o : d.orders) {
        QList<QStandardItem *> row;
        for (const QString &t : {QString::number(o.header.number),
                                 QLocale().toString(o.header.taken, QLocale::ShortFormat),
                                 o.header.name,
                                 o.header.telephone,
                                 OrderProgress::statusText(o.status),
                                 moneyText2(o.header.remainder)})
            row.append(new QStandardItem(t));
        // The number is kept as data, so that the choice does not depend on the text of the cell.
        row.at(0)->setData(o.header.number, Qt::UserRole);
        for (int right : {0, 5})
            row.at(right)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->appendRow(row);
    }
    QTableView *view = grid("gridDebtors",
                            QStringLiteral("Заказы с неоплаченным остатком, сначала самые старые"));
    view->setParent(&dialog);
    view->setModel(model);
    view->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto *total = named(new QLabel(&dialog), "lbDebtorsTotal", QString());
    const QString totalText = QStringLiteral("Заказов с остатком: %1, всего к получению: %2")
                                  .arg(d.orders.size())
                                  .arg(moneyText2(d.total));
    total->setText(totalText);
    total->setAccessibleName(totalText);
    auto *open = named(new QPushButton(QStringLiteral("&Перейти к заказу"), &dialog),
                       "btnDebtorOpen",
                       QStringLiteral("Показать выбранный заказ в журнале"));
    auto *close = named(new QPushButton(QStringLiteral("Закрыть"), &dialog),
                        "btnDebtorsClose",
                        QStringLiteral("Закрыть список должников"));
    open->setDefault(true);
    // Stays 0 unless `choose` sets it, and 0 after the dialog means there is no order to go to.
    qint64 chosen = 0;
    // Shared by the button and the double click. It holds references to locals, which is possible
    // because it runs only during dialog.exec() below. Without a current row the dialog stays
    // open.
    const auto choose = [&] {
        const QModelIndex i = view->currentIndex();
        if (!i.isValid())
            return;
        chosen = model->item(i.row(), 0)->data(Qt::UserRole).toLongLong();
        dialog.accept();
    };
    connect(open, &QPushButton::clicked, &dialog, choose);
    connect(view, &QTableView::doubleClicked, &dialog, choose);
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(view, 1);
    layout->addWidget(total);
    layout->addLayout(buttons);
    if (model->rowCount() > 0)
        view->setCurrentIndex(model->index(0, 0));
    // The keyboard starts in the list, where the arrows move and Enter presses the default button.
    view->setFocus();
    if (dialog.exec() != QDialog::Accepted || !chosen)
        return;
    // The order found by its number, whatever the filters showed.
    m_period->setChecked(false);
    // Index 0 is the entry for all statuses. Each of these setters that changes something also
    // refreshes the list through its signal, the search text last.
    m_status->setCurrentIndex(0);
    m_search->setText(QString::number(chosen));
    // The search covers names and telephones too, so other orders may be listed beside the wanted
    // one; this picks it by its exact number.
    selectOrder(chosen);
}

// Sends only the number; the receiver of the signal does the printing. Without a current order
// nothing is sent.
void TfmKarta::reprint()
{
    if (const qint64 number = currentNumber())
        emit reprintRequested(number);
}

void TfmKarta::printWorkshopSheet()
{
    if (const qint64 number = currentNumber())
        emit workshopSheetRequested(number);
}

void TfmKarta::recordPayment()
{
    const qint64 number = currentNumber();
    if (!number)
        return;
    // Taken for the remainder shown in the dialog; changeOrder reads the row again when the
    // payment is written.
    const OrderSummary now = m_orders->order(m_orderView->currentIndex().row());
    PaymentDialog dialog(number, now.header.remainder, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString typed = dialog.amount->text();
    OrderProgress::NewPayment p;
    // The amount is parsed before anything is written, so a wrong one only raises the error. The
    // message quotes the text as typed and gives an example with the locale's decimal sign, such
    // as 1500,50.
    if (!tryDecimalInput(typed.trimmed(), &p.amount))
        throw AppError(
            QStringLiteral("«%1» — не сумма. Введите число, например %2")
                .arg(typed,
                     QStringLiteral("1500") + QLocale().decimalPoint() + QStringLiteral("50")));
    p.date = dialog.date->date();
    // The data are the PaidBy codes that the dialog stored with its entries.
    p.how = OrderProgress::PaidBy(dialog.how->currentData().toInt());
    p.note = dialog.note->text().trimmed();
    changeOrder([&](const OrderSummary &seen) { return m_progress->recordPayment(seen, p); });
}

void TfmKarta::copyIntoCurrent()
{
    const qint64 number = currentNumber();
    if (!number)
        return;
    // If the copying throws, the signal below is not sent, so receivers hear only of copies that
    // were made.
    const int count = m_reg->copyIntoCurrent(number);
    emit copiedIntoCurrent(number, count);
}

// Asks first, with No for both Enter and Esc. It serves the button and the Delete key alike.
void TfmKarta::deleteOrder()
{
    const qint64 number = currentNumber();
    if (!number)
        return;
    QMessageBox box(QMessageBox::Question,
                    QStringLiteral("Удаление заказа"),
                    QStringLiteral("Удалить заказ № %1 вместе с его изделиями?").arg(number),
                    QMessageBox::Yes | QMessageBox::No,
                    this);
    box.setObjectName(QStringLiteral("mbDeleteOrder"));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    m_reg->deleteOrder(number);
    // refresh still finds the deleted number as the current one, does not find it after the search
    // and so moves to the first row, or shows that no order is chosen.
    refresh();
}

bool TfmKarta::eventFilter(QObject *watched, QEvent *event)
{
    // Delete in the order list asks to delete the order, as the button does.
    if (watched == m_orderView && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        guarded([this] { deleteOrder(); });
        // The key is used up here, so the grid does not handle it as well.
        return true;
    }
    // The Menu key and Shift+F10 open the status menu at the current order (every platform
    // does not turn them into a context-menu event).
    if (watched == m_orderView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // F10 counts only with Shift alone; with other modifiers it goes on to the usual handling.
        if (key->key() == Qt::Key_Menu
            || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            // The same condition as for the mouse's context menu, so both ways offer the statuses
            // for the same orders.
            if (currentNumber() != 0 && m_statusButton->isEnabled()) {
                // visualRect is in viewport coordinates. The menu opens at the bottom left of the
                // current cell, so the row it applies to stays visible.
                const QRect row = m_orderView->visualRect(m_orderView->currentIndex());
                m_statusMenu->exec(m_orderView->viewport()->mapToGlobal(row.bottomLeft()));
            }
            // Used up even if no menu could open, so the key has no other effect in the list.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
