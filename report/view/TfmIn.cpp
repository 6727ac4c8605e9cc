#include "TfmIn.h"
#include "ui_TfmIn.h"

#include "CustomerCompleter.h"

#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "fonts/DesignFonts.h"
#include "store/Database.h"
#include "text/Currency.h"
#include "text/NumText.h"

#include <QKeyEvent>
#include <QLocale>
#include <QShowEvent>
#include <QStyle>

#include <cmath>

TfmIn::TfmIn(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfmIn>())
{
    ensureDesignFonts();
    m_ui->setupUi(this);
    setFixedSize(444, 326);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_ui->DateTimePicker1->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Tab leaves the date picker for the next field, as in every other field of the dialog;
    // the day, month and year are reached with the Left and Right keys.
    m_ui->DateTimePicker1->installEventFilter(this);
    QPalette silver = m_ui->Edit5->palette();
    silver.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    m_ui->Edit5->setPalette(silver);

    // «Скидка» and «Цена изделий» follow each other: a discount typed gives the goods price, a
    // goods price typed shows its difference from the items' sum as the discount.
    connect(m_ui->edDiscount, &QLineEdit::textEdited, this, [this] { applyDiscount(); });
    connect(m_ui->cbDiscountUnit, &QComboBox::activated, this, [this] { applyDiscount(); });
    connect(m_ui->Edit5, &QLineEdit::textEdited, this, [this] { showPriceDifference(); });

    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TfmIn::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TfmIn::~TfmIn() = default;

void TfmIn::setDatabase(Database *db)
{
    m_db = db;
    delete m_customers;
    m_customers = db ? new CustomerCompleter(db, m_ui->Edit1, m_ui->Edit2, m_ui->Edit3, this)
                     : nullptr;
}

void TfmIn::showEvent(QShowEvent *event)
{
    // Only when the dialog opens, not when the window system shows it again (a restore).
    const bool opening = !event->spontaneous();
    // The buttons' pictures are read when the dialog is first shown, not at start-up.
    if (m_ui->BitBtn1->icon().isNull()) {
        m_ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        m_ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    }
    if (opening)
        guarded([this] { FormShow(); });
    QDialog::showEvent(event);
    if (opening)
        m_ui->Edit4->setFocus();
}

bool TfmIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->DateTimePicker1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers other = key->modifiers()
                                            & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && other == Qt::NoModifier) {
            const bool forward = key->key() == Qt::Key_Tab
                                 && !(key->modifiers() & Qt::ShiftModifier);
            focusNextPrevChild(forward);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmIn::setOrder(qint32 orderId, double goodsTotal, std::optional<double> itemsTotal)
{
    m_orderId = orderId;
    m_goodsTotal = goodsTotal;
    m_itemsTotal = itemsTotal.value_or(goodsTotal);
}

DiscountUnit TfmIn::discountUnit() const
{
    return m_ui->cbDiscountUnit->currentIndex() == 0 ? DiscountUnit::Percent : DiscountUnit::Amount;
}

void TfmIn::applyDiscount()
{
    const QString text = m_ui->edDiscount->text();
    if (!discountProblem(text, discountUnit(), m_itemsTotal).isEmpty())
        return; // said on OK
    const double discount = text.trimmed().isEmpty() ? 0.0 : decimalInput(text.trimmed());
    m_ui->Edit5->setText(generalText(discountedPrice(m_itemsTotal, discount, discountUnit()), 10));
}

void TfmIn::showPriceDifference()
{
    double price = 0;
    if (!tryDecimalInput(m_ui->Edit5->text(), &price))
        return; // said on OK
    m_ui->cbDiscountUnit->setCurrentIndex(1);
    m_ui->edDiscount->setText(generalText(discountOf(m_itemsTotal, price), 10));
}

void TfmIn::FormShow()
{
    m_confirmedTotal.reset();
    m_checkedNumber = 0;
    const double total = m_goodsTotal;
    const qint32 zid = m_orderId;
    m_ui->Edit5->setText(generalText(total, 10));
    // A goods price confirmed below the items' sum shows as a discount of that amount.
    const double discount = discountOf(m_itemsTotal, total);
    if (discount > 0)
        m_ui->cbDiscountUnit->setCurrentIndex(1);
    m_ui->edDiscount->setText(generalText(discount, 10));
    m_ui->DateTimePicker1->setDate(QDate::currentDate().addDays(7));
    m_proposed = 0;
    // A new order (0, or the session's mark on a server) gets the next free number; a mark is
    // never offered, not even when the register cannot be read.
    m_ui->Edit4->setText(zid >= 0 ? QString::number(zid) : QString());
    if (m_db && m_db->isConnected() && zid <= 0) {
        m_proposed = proposedOrderNumber(*m_db);
        m_ui->Edit4->setText(QString::number(m_proposed));
    }
}

bool TfmIn::numberIsProposed() const
{
    return m_proposed > 0 && m_ui->Edit4->text().trimmed() == QString::number(m_proposed);
}

void TfmIn::startNewOrder()
{
    for (QLineEdit *edit : {m_ui->Edit1, m_ui->Edit2, m_ui->Edit3})
        edit->clear();
    for (QLineEdit *edit : {m_ui->Edit6, m_ui->Edit7})
        edit->setText(QStringLiteral("0"));
}

QString TfmIn::amountProblem(const QString &caption, const QString &text)
{
    const QString example = QStringLiteral("например 1500 или 1500") + QLocale().decimalPoint()
                            + QStringLiteral("50");
    if (text.trimmed().isEmpty())
        return QStringLiteral("Поле «%1» не заполнено. Введите сумму цифрами, %2.")
            .arg(caption, example);
    double value = 0;
    if (!tryDecimalInput(text, &value))
        return QStringLiteral("В поле «%1» не число: «%2». Введите сумму цифрами, %3.")
            .arg(caption, text, example);
    if (!Currency::fits(value))
        return QStringLiteral(
                   "В поле «%1» сумма вне допустимых пределов: «%2». Введите сумму %3, %4.")
            .arg(caption, text, Currency::rangeText(), example);
    return QString();
}

void TfmIn::BitBtn1Click()
{
    // Every amount is checked before the dialog closes: a mistyped one keeps the dialog open
    // with that field selected, and one message says which field holds what.
    const std::pair<QLineEdit *, QString> amounts[] = {
        {m_ui->Edit5, QStringLiteral("Цена изделий")},
        {m_ui->Edit6, QStringLiteral("Аванс")},
        {m_ui->Edit7, QStringLiteral("Доставка")},
    };
    for (const auto &[edit, caption] : amounts) {
        const QString problem = amountProblem(caption, edit->text());
        if (problem.isEmpty())
            continue;
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        guarded([&problem] { throw AppError(problem); });
        return;
    }
    // The discount: a number, and within what a salesperson may give.
    {
        const double goods = decimalInput(m_ui->Edit5->text());
        QString problem = discountProblem(m_ui->edDiscount->text(), discountUnit(), m_itemsTotal);
        if (problem.isEmpty())
            problem = discountLimitProblem(m_itemsTotal,
                                           goods,
                                           m_discountLimit ? m_discountLimit() : std::nullopt);
        if (!problem.isEmpty()) {
            m_ui->edDiscount->setFocus(Qt::OtherFocusReason);
            m_ui->edDiscount->selectAll();
            guarded([&problem] { throw AppError(problem); });
            return;
        }
    }
    // The order is stored with its remainder, delivery and goods total less the advance: it
    // must fit as well. The larger of the two amounts typed is the one to change.
    const double delivery = decimalInput(m_ui->Edit7->text()),
                 advance = decimalInput(m_ui->Edit6->text());
    if (!Currency::fits(delivery + m_goodsTotal - advance)) {
        QLineEdit *edit = std::abs(delivery) >= std::abs(advance) ? m_ui->Edit7 : m_ui->Edit6;
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        guarded([] {
            throw AppError(
                QStringLiteral(
                    "Остаток по заказу — сумма заказа плюс доставка минус аванс — вне "
                    "допустимых пределов. Измените доставку или аванс так, чтобы остаток был "
                    "%1.")
                    .arg(Currency::rangeText()));
        });
        return;
    }
    // A typed number that another order holds stays in the dialog to be changed; the proposed
    // one, left as it was, gives way to the next free number when the order is stored.
    if (m_db && m_db->isConnected() && !guarded([this] {
            m_checkedNumber
                = checkOrderNumber(*m_db, m_ui->Edit4->text(), m_orderId, numberIsProposed());
        })) {
        m_ui->Edit4->setFocus();
        m_ui->Edit4->selectAll();
        return;
    }
    m_confirmedTotal = decimalInput(m_ui->Edit5->text());
    accept();
}

CustomerInput TfmIn::customerInput() const
{
    CustomerInput in;
    in.orderNumber = m_ui->Edit4->text();
    in.name = m_ui->Edit1->text();
    in.address = m_ui->Edit2->text();
    in.telephone = m_ui->Edit3->text();
    in.deadline = m_ui->DateTimePicker1->date();
    in.goodsPrice = m_ui->Edit5->text();
    in.advance = m_ui->Edit6->text();
    in.delivery = m_ui->Edit7->text();
    in.numberProposed = numberIsProposed();
    in.checkedNumber = m_checkedNumber;
    double goods = 0;
    if (tryDecimalInput(in.goodsPrice, &goods))
        in.discount = discountOf(m_itemsTotal, goods);
    double percent = 0;
    if (in.discount > 0 && discountUnit() == DiscountUnit::Percent
        && tryDecimalInput(m_ui->edDiscount->text().trimmed(), &percent))
        in.discountPercent = percent;
    return in;
}
