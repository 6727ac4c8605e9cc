/*
 * Lets the user change many prices of one catalogue table by a percentage or an amount, in two
 * steps: preview, then apply. showPreview() turns the fields into a PriceRule and stores the
 * resulting rows in m_rows; applyClick() writes exactly those rows after a confirmation, and
 * undoClick() takes the last change back. Any edit of the rule empties m_rows, which also disables
 * the apply button, so what is written is what was shown. Each action runs inside guarded(), which
 * turns an AppError into a message and leaves the dialog open.
 */
#include "PriceChangeDialog.h"

#include "base/AppError.h"
#include "text/NumText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QLineEdit *edit(QWidget *parent, const QString &name, const QString &accessible)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    return e;
}

QPushButton *button(QWidget *parent,
                    const QString &name,
                    const QString &text,
                    const QString &accessible)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(accessible);
    // Push buttons in a QDialog are auto-default, so Enter in a text field would press one of
    // them. With this off, Enter while typing a value starts nothing.
    b->setAutoDefault(false);
    return b;
}

// A typed amount, or none for an empty field; throws naming the field.
std::optional<double> amount(const QLineEdit *e, const QString &caption, bool required)
{
    const QString text = e->text().trimmed();
    // An empty optional field gives no value, which is different from a typed 0; only a required
    // field complains.
    if (text.isEmpty()) {
        if (required)
            throw AppError(QStringLiteral("Введите «%1»").arg(caption));
        return std::nullopt;
    }
    double v = 0;
    // The second try reads the C notation, so a decimal point as in 12.5 is accepted even where
    // the first try expects another separator. Only when both fail is the text refused.
    if (!tryDecimalInput(text, &v) && !tryDecimalInput(text, &v, QLocale::c()))
        throw AppError(QStringLiteral("«%1» — не число в поле «%2»").arg(text, caption));
    return v;
}

} // namespace

// Builds the widgets first and connects them last, since the handlers use the table, the buttons
// and m_rows. `changed` may be empty; otherwise it is called after each successful apply or undo.
PriceChangeDialog::PriceChangeDialog(Database &db,
                                     const QString &table,
                                     const QString &backupDestination,
                                     std::function<void()> changed,
                                     QWidget *parent)
    : QDialog(parent)
    , m_prices(db, table)
    , m_backupDestination(backupDestination)
    , m_changed(std::move(changed))
{
    const CatalogDef &def = CatalogDef::of(table);
    setObjectName(QStringLiteral("fmPriceChange"));
    setWindowTitle(QStringLiteral("Изменить цены: %1").arg(def.title));
    resize(640, 520);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;

    auto *how = new QHBoxLayout;
    cbMode = new QComboBox(this);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->setAccessibleName(QStringLiteral("Как менять цены"));
    // The order matters: rule() takes index 0 as percent and any other index as amount.
    cbMode->addItems({QStringLiteral("на процент"), QStringLiteral("на сумму")});
    edValue = edit(this, QStringLiteral("edValue"), QStringLiteral("На сколько изменить цены"));
    edValue->setPlaceholderText(QStringLiteral("например, 10 или -5"));
    how->addWidget(cbMode);
    how->addWidget(edValue, 1);
    auto *lbHow = new QLabel(QStringLiteral("&Изменить:"), this);
    lbHow->setBuddy(cbMode);
    form->addRow(lbHow, how);

    auto *which = new QHBoxLayout;
    // One box for each price the catalogue defines, so the dialog fits tables with different sets
    // of prices. The box is stored with its field name, which is how rule() gets from a tick to a
    // column.
    for (const CatalogDef::Price &p : def.prices) {
        auto *c = new QCheckBox(p.caption, this);
        c->setObjectName(QStringLiteral("cb") + p.field);
        c->setAccessibleName(QStringLiteral("Менять «%1»").arg(p.caption));
        c->setChecked(true);
        which->addWidget(c);
        m_fields.append({c, p.field});
    }
    which->addStretch();
    form->addRow(QStringLiteral("Цены:"), which);

    edName = edit(this,
                  QStringLiteral("edName"),
                  QStringLiteral("Только строки, чьё наименование содержит"));
    auto *lbName = new QLabel(QStringLiteral("&Наименование содержит:"), this);
    lbName->setBuddy(edName);
    form->addRow(lbName, edName);
    auto *range = new QHBoxLayout;
    edMin = edit(this, QStringLiteral("edMin"), QStringLiteral("Цена не меньше"));
    edMax = edit(this, QStringLiteral("edMax"), QStringLiteral("Цена не больше"));
    range->addWidget(edMin);
    range->addWidget(new QLabel(QStringLiteral("—"), this));
    range->addWidget(edMax);
    auto *lbRange = new QLabel(QStringLiteral("Цена о&т — до:"), this);
    lbRange->setBuddy(edMin);
    form->addRow(lbRange, range);

    cbRound = new QComboBox(this);
    cbRound->setObjectName(QStringLiteral("cbRound"));
    cbRound->setAccessibleName(QStringLiteral("Округление новых цен"));
    // The second argument is the rounding step that rule() reads back, so these items can be
    // reordered without harm. As the hint below shows, step 1 turns 12.5 into 13 and step 10 turns
    // 125 into 130; 0 marks the kopeck choice.
    cbRound->addItem(QStringLiteral("до 1"), 1);
    cbRound->addItem(QStringLiteral("до 10"), 10);
    cbRound->addItem(QStringLiteral("до 100"), 100);
    cbRound->addItem(QStringLiteral("до копеек"), 0);
    auto *lbRound = new QLabel(QStringLiteral("О&круглить:"), this);
    lbRound->setBuddy(cbRound);
    auto *roundRow = new QHBoxLayout;
    roundRow->addWidget(cbRound);
    roundRow->addWidget(new QLabel(QStringLiteral("половина — от нуля: 12,5 → 13, 125 → 130"), this),
                        1);
    form->addRow(lbRound, roundRow);
    layout->addLayout(form);

    btnPreview = button(this,
                        QStringLiteral("btnPreview"),
                        QStringLiteral("&Показать"),
                        QStringLiteral("Показать старые и новые цены"));
    layout->addWidget(btnPreview, 0, Qt::AlignLeft);
    tbPreview = new QTableWidget(0, 4, this);
    tbPreview->setObjectName(QStringLiteral("tbPreview"));
    tbPreview->setAccessibleName(QStringLiteral("Старые и новые цены"));
    tbPreview->setHorizontalHeaderLabels(
        {def.nameCaption, QStringLiteral("Цена"), QStringLiteral("Было"), QStringLiteral("Станет")});
    tbPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control instead of walking through every cell, which keeps the
    // buttons within reach of the keyboard.
    tbPreview->setTabKeyNavigation(false);
    tbPreview->verticalHeader()->hide();
    tbPreview->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tbPreview, 1);
    lbResult = new QLabel(this);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setWordWrap(true);
    lbResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(lbResult);

    auto *buttons = new QHBoxLayout;
    btnApply = button(this,
                      QStringLiteral("btnApply"),
                      QStringLiteral("Изменить &цены"),
                      QStringLiteral("Записать новые цены"));
    btnUndo = button(this,
                     QStringLiteral("btnUndo"),
                     QStringLiteral("&Отменить изменение"),
                     QStringLiteral("Вернуть цены до последнего изменения"));
    btnClose = button(this,
                      QStringLiteral("btnClose"),
                      QStringLiteral("&Закрыть"),
                      QStringLiteral("Закрыть окно"));
    buttons->addWidget(btnApply);
    buttons->addWidget(btnUndo);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // The guard is added here because showPreview() lets errors from rule() pass through; the
    // apply and undo handlers bring their own.
    connect(btnPreview, &QPushButton::clicked, this, [this] { guarded([this] { showPreview(); }); });
    connect(btnApply, &QPushButton::clicked, this, &PriceChangeDialog::applyClick);
    connect(btnUndo, &QPushButton::clicked, this, &PriceChangeDialog::undoClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Any change of the rule hides a preview that no longer matches it.
    const auto stale = [this] {
        // Emptying the rows before updateButtons() is what disables the apply button.
        m_rows.clear();
        tbPreview->setRowCount(0);
        updateButtons();
    };
    // textEdited fires only for the user's typing. Code that fills these fields with setText()
    // would leave an old preview standing.
    for (QLineEdit *e : {edValue, edName, edMin, edMax})
        connect(e, &QLineEdit::textEdited, this, stale);
    // Connected only now, because adding the first item to a combo box already changes its index
    // and would run the handler while the dialog is half built.
    connect(cbMode, &QComboBox::currentIndexChanged, this, stale);
    connect(cbRound, &QComboBox::currentIndexChanged, this, stale);
    for (const auto &f : m_fields)
        connect(f.first, &QCheckBox::toggled, this, stale);
    updateButtons();
}

// Reads the whole form into a rule, or throws an AppError for the first field that does not fit.
// Nothing in the dialog changes, so the user can correct the field and try again.
PriceRule PriceChangeDialog::rule() const
{
    PriceRule r;
    r.mode = cbMode->currentIndex() == 0 ? PriceRule::Mode::Percent : PriceRule::Mode::Amount;
    // Dereferencing is allowed because the field is required: an empty one throws inside amount()
    // and never returns an empty optional.
    r.value = *amount(edValue, QStringLiteral("Изменить"), true);
    for (const auto &f : m_fields)
        if (f.first->isChecked())
            r.fields.append(f.second);
    // Checked here because all boxes can be unticked, and a rule with no fields would name no
    // price to change.
    if (r.fields.isEmpty())
        throw AppError(QStringLiteral("Отметьте, какие цены менять"));
    r.nameContains = edName->text().trimmed();
    // A bound left empty stays without a value instead of becoming 0.
    r.minPrice = amount(edMin, QStringLiteral("Цена от"), false);
    r.maxPrice = amount(edMax, QStringLiteral("Цена до"), false);
    r.roundTo = cbRound->currentData().toInt();
    return r;
}

void PriceChangeDialog::showPreview()
{
    // The rule is read and the preview computed before m_rows is assigned, so an error in either
    // leaves the earlier rows and table as they were.
    m_rows = m_prices.preview(rule());
    tbPreview->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const PriceChangeRow &r = m_rows.at(i);
        // Same order as the header labels: name, price caption, old price, new price.
        const QStringList texts{r.name, r.caption, moneyText2(r.oldPrice), moneyText2(r.newPrice)};
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            // Columns 2 and 3 hold the money, aligned right so that the digits line up.
            if (c >= 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item, and deletes it when the row count is set to
            // 0.
            tbPreview->setItem(i, c, item);
        }
    }
    tbPreview->resizeColumnsToContents();
    lbResult->setText(
        m_rows.isEmpty()
            ? QStringLiteral("Ни одна цена не меняется.")
            : QStringLiteral("Изменится цен: %1. Ничего ещё не записано.").arg(m_rows.size()));
    updateButtons();
}

void PriceChangeDialog::applyClick()
{
    guarded([this] {
        // The button is disabled without a preview; this keeps the rule for any other way of
        // reaching the handler.
        if (m_rows.isEmpty())
            return;
        // Only the wording of the question depends on this; apply() is given the backup folder in
        // both cases.
        const QString where = m_prices.onServer()
                                  ? QStringLiteral("в снимке на сервере (таблица price_snapshot)")
                                  : QStringLiteral("в резервной копии базы в папке «%1»")
                                        .arg(QDir::toNativeSeparators(m_backupDestination));
        // The place is filled in last on purpose. A folder name may itself contain something like
        // %1, and a later arg() would replace it.
        QMessageBox ask(QMessageBox::Question,
                        windowTitle(),
                        QStringLiteral("Изменить цен: %1? Прежние цены будут сохранены %2.")
                            .arg(m_rows.size())
                            .arg(where),
                        QMessageBox::Yes | QMessageBox::No,
                        this);
        ask.setObjectName(QStringLiteral("askApply"));
        // Enter or a hasty key press must not write prices, so the default answer is no.
        ask.setDefaultButton(QMessageBox::No);
        if (ask.exec() != QMessageBox::Yes)
            return;
        // Taken before the rows are cleared, as the result message still needs the number.
        const int count = int(m_rows.size());
        // The previewed rows themselves are passed, and the rule is not worked out again. If this
        // throws, the lines below are skipped and the preview stays for another try.
        const QString kept = m_prices.apply(m_rows, m_backupDestination);
        m_rows.clear();
        tbPreview->setRowCount(0);
        lbResult->setText(
            QStringLiteral("Цены изменены: %1. Прежние цены сохранены: %2.").arg(count).arg(kept));
        updateButtons();
        // Called last, so that an AppError from the callback cannot keep the dialog from showing
        // its own result.
        if (m_changed)
            m_changed();
    });
}

void PriceChangeDialog::undoClick()
{
    guarded([this] {
        // Asked before undo(), so the message names the backup that was the last one when the
        // button was pressed.
        const QString kept = m_prices.lastBackup();
        const int count = m_prices.undo();
        lbResult->setText(
            QStringLiteral("Изменение отменено: возвращено цен %1 (из %2).").arg(count).arg(kept));
        updateButtons();
        if (m_changed)
            m_changed();
    });
}

// Has to be called after every change of m_rows and after each apply or undo, since nothing else
// refreshes the two buttons. Apply depends on the preview, undo on what m_prices reports.
void PriceChangeDialog::updateButtons()
{
    btnApply->setEnabled(!m_rows.isEmpty());
    btnUndo->setEnabled(m_prices.canUndo());
}

// Runs an action and shows an AppError both in the label, where it stays readable and can be
// copied, and in a message box. Other exception types are not caught. Steps the action finished
// before the error are not rolled back here, so the handlers change the dialog only after the
// risky call has succeeded.
void PriceChangeDialog::guarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &e) {
        lbResult->setText(e.text());
        QMessageBox box(QMessageBox::Warning, windowTitle(), e.text(), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("priceError"));
        box.exec();
    }
}
