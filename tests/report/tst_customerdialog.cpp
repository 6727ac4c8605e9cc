// The customer-details dialog: layout, what an opening fills, Tab through the deadline, OK.
#include "ReportTests.h"

#include "report/view/TfmIn.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Drives the dialog as a user would and reads the outcome from its child widgets, found by object
// name, and from exec(), confirmedGoodsTotal() and customerInput(). exec() blocks, so a test that
// opens the dialog modally first queues a zero timer whose lambda works the widgets, copies what
// it sees into locals and closes the dialog; the comparisons follow once exec() has returned.
// Error messages land in m_errors, which initTestCase hands to the set-up before the tests run.
// The slots ending in _data supply rows, and the slot of the same name runs once for each row.
class TestCustomerDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void dialogLayout();
    void dialogFormShow();
    void dialogTabLeavesDate_data();
    void dialogTabLeavesDate();
    void dialogOk_data();
    void dialogOk();
    void discount_data();
    void discount();

private:
    // Messages reported during a test collect here. One test object serves all rows, so dialogOk
    // and discount clear the list before opening the dialog; otherwise a message from an earlier
    // row would be counted.
    QStringList m_errors;
};

void TestCustomerDialog::initTestCase()
{
    setUpReportTest(&m_errors);
}

void TestCustomerDialog::dialogLayout()
{
    TfmIn dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Введите данные"));
    QCOMPARE(dlg.size(), QSize(444, 326));
    // The expected Tab order. The first eight entries are also the column of fields checked by
    // position below; the two buttons close the list, and their places are checked separately.
    const QList<QWidget *> order = {dlg.findChild<QLineEdit *>("Edit4"),
                                    dlg.findChild<QLineEdit *>("Edit1"),
                                    dlg.findChild<QLineEdit *>("Edit2"),
                                    dlg.findChild<QLineEdit *>("Edit3"),
                                    dlg.findChild<QDateEdit *>("DateTimePicker1"),
                                    dlg.findChild<QLineEdit *>("Edit5"),
                                    dlg.findChild<QLineEdit *>("Edit6"),
                                    dlg.findChild<QLineEdit *>("Edit7"),
                                    dlg.findChild<QPushButton *>("BitBtn1"),
                                    dlg.findChild<QPushButton *>("BitBtn2")};
    const QList<int> tops = {16, 48, 80, 112, 144, 176, 208, 240};
    const QList<int> widths = {89, 289, 289, 121, 121, 121, 121, 121};
    // The bound is the eight tops, not the ten widgets, so the buttons stay out of the loop. The
    // fields share left edge 144 and height 21 and stand 32 apart: i = 5 is Edit5 at y = 176,
    // width 121.
    for (int i = 0; i < tops.size(); ++i)
        QCOMPARE(order[i]->geometry(), QRect(144, tops[i], widths[i], 21));
    QCOMPARE(dlg.findChild<QPushButton *>("BitBtn1")->geometry(), QRect(88, 288, 115, 25));
    QCOMPARE(dlg.findChild<QPushButton *>("BitBtn2")->geometry(), QRect(224, 288, 105, 25));
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget *next = order[i]->nextInFocusChain();
        // The focus chain also runs through widgets that take no focus and through ones outside
        // this list, such as edDiscount, so these are skipped. The chain is circular, so the walk
        // comes back to the list instead of running off an end.
        while (next->focusPolicy() == Qt::NoFocus || !order.contains(next))
            next = next->nextInFocusChain();
        QCOMPARE(next->objectName(), order[i + 1]->objectName());
    }
    QVERIFY(dlg.findChild<QPushButton *>("BitBtn1")->isDefault());
    QCOMPARE(dlg.findChild<QLineEdit *>("Edit5")->palette().color(QPalette::Base),
             QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(dlg.findChild<QLineEdit *>("Edit6")->text(), QStringLiteral("0"));
    QCOMPARE(dlg.findChild<QLineEdit *>("Edit7")->text(), QStringLiteral("0"));
}

void TestCustomerDialog::dialogFormShow()
{
    TfmIn dlg;
    dlg.setOrder(0, 12345.5);
    // These values must differ from what the refill writes, or the checks below would pass even if
    // nothing was refilled. Edit1 is the opposite case: its text has to survive.
    dlg.findChild<QLineEdit *>("Edit4")->setText(QStringLiteral("99"));
    dlg.findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Кто-то"));
    dlg.findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2000, 1, 1));
    dlg.FormShow();
    QCOMPARE(dlg.findChild<QLineEdit *>("Edit4")->text(), QStringLiteral("0"));
    QCOMPARE(dlg.findChild<QLineEdit *>("Edit5")->text(), QStringLiteral("12345,5"));
    QCOMPARE(dlg.findChild<QDateEdit *>("DateTimePicker1")->date(), QDate::currentDate().addDays(7));
    QCOMPARE(dlg.findChild<QLineEdit *>("Edit1")->text(), QStringLiteral("Кто-то"));

    // Every opening refills the three fields, whatever was typed the last time.
    for (int opening = 0; opening < 2; ++opening) {
        dlg.findChild<QLineEdit *>("Edit4")->setText(QStringLiteral("17"));
        dlg.findChild<QLineEdit *>("Edit5")->setText(QStringLiteral("1"));
        dlg.findChild<QDateEdit *>("DateTimePicker1")->setDate(QDate(2000, 1, 1));
        // The total changes with each pass, 100.25 and then 101.25, so text left from the first
        // opening can't satisfy the second.
        dlg.setOrder(0, 100.25 + opening);
        QString zid, goods;
        QDate deadline;
        QWidget *focus = nullptr;
        // Queued before exec(), which doesn't return until the dialog closes; the lambda runs in
        // its event loop, after the opening has filled the fields. It copies values and compares
        // nothing: a failing QCOMPARE here would leave just the lambda, skip reject() and keep
        // exec() waiting.
        QTimer::singleShot(0, &dlg, [&] {
            zid = dlg.findChild<QLineEdit *>("Edit4")->text();
            goods = dlg.findChild<QLineEdit *>("Edit5")->text();
            deadline = dlg.findChild<QDateEdit *>("DateTimePicker1")->date();
            focus = dlg.focusWidget();
            dlg.reject();
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QCOMPARE(zid, QStringLiteral("0"));
        QCOMPARE(goods, opening == 0 ? QStringLiteral("100,25") : QStringLiteral("101,25"));
        QCOMPARE(deadline, QDate::currentDate().addDays(7));
        QCOMPARE(focus, dlg.findChild<QLineEdit *>("Edit4"));
        QCOMPARE(dlg.findChild<QLineEdit *>("Edit1")->text(), QStringLiteral("Кто-то"));
    }
}

void TestCustomerDialog::dialogTabLeavesDate_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QString>("to");
    QTest::newRow("Tab from the deadline") << "DateTimePicker1" << true << "Edit5";
    QTest::newRow("Shift+Tab from the deadline") << "DateTimePicker1" << false << "Edit3";
    QTest::newRow("Tab into the deadline") << "Edit3" << true << "DateTimePicker1";
    QTest::newRow("Shift+Tab into the deadline") << "Edit5" << false << "DateTimePicker1";
}

// A QDateTimeEdit by itself uses Tab to step between day, month and year. The test requires a
// single key press to leave the whole field, or to enter it from a neighbour.
void TestCustomerDialog::dialogTabLeavesDate()
{
    QFETCH(QString, from);
    QFETCH(bool, forward);
    QFETCH(QString, to);
    TfmIn dlg;
    // show() instead of exec() lets the test go on while the dialog is open. Focus changes need an
    // active window, hence the wait before any key is sent.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *start = dlg.findChild<QWidget *>(from);
    QVERIFY(start);
    start->setFocus();
    // The cursor stands in a part of the date that has another part in the direction of the
    // move: the day going forward, the year going back.
    if (start == dlg.findChild<QDateEdit *>("DateTimePicker1"))
        dlg.findChild<QDateEdit *>("DateTimePicker1")
            ->setCurrentSection(forward ? QDateTimeEdit::DaySection : QDateTimeEdit::YearSection);
    if (forward)
        QTest::keyClick(start, Qt::Key_Tab);
    else
        QTest::keyClick(start, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(dlg.focusWidget());
    QCOMPARE(dlg.focusWidget()->objectName(), to);
}

void TestCustomerDialog::dialogOk_data()
{
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("advance");
    QTest::addColumn<QString>("delivery");
    QTest::addColumn<QString>("wrongField"); // empty: every amount is a number
    QTest::addColumn<QString>("message");
    // Accepted rows have an empty wrongField and must type 1500,25 as the goods price, because
    // dialogOk compares the confirmed total with the fixed 1500.25.
    QTest::newRow("numbers") << "1500,25"
                             << "0"
                             << "100" << QString() << QString();
    // The third character is a letter that looks like a zero, so the text is no number; the
    // message must quote it unchanged.
    QTest::newRow("mistyped goods price") << "15о0"
                                          << "0"
                                          << "0"
                                          << "Edit5"
                                          << "В поле «Цена изделий» не число: «15о0». Введите "
                                             "сумму цифрами, например 1500 или 1500,50.";
    // Empty input is refused too, with its own message, and doesn't count as zero.
    QTest::newRow("empty goods price")
        << ""
        << "0"
        << "0"
        << "Edit5"
        << "Поле «Цена изделий» не заполнено. Введите сумму цифрами, например 1500 или 1500,50.";
    QTest::newRow("mistyped advance")
        << "1500"
        << "5оо"
        << "0"
        << "Edit6"
        << "В поле «Аванс» не число: «5оо». Введите сумму цифрами, например 1500 или 1500,50.";
    QTest::newRow("mistyped delivery")
        << "1500"
        << "0"
        << "1OO"
        << "Edit7"
        << "В поле «Доставка» не число: «1OO». Введите сумму цифрами, например 1500 или 1500,50.";

    // Amounts no money field holds (about ±9.2e14 and beyond), and the remainder the order is
    // stored with (the order's 777 plus delivery less the advance).
    const QString beyond
        = "сумма вне допустимых пределов: «%1». Введите сумму от -922337203685477 до "
          "922337203685477, например 1500 или 1500,50.";
    // 1e300 is a valid double, so it must get the range message and not the one for text that
    // isn't a number.
    QTest::newRow("goods price 1e300") << "1e300"
                                       << "0"
                                       << "0"
                                       << "Edit5"
                                       << "В поле «Цена изделий» " + beyond.arg("1e300");
    QTest::newRow("goods price 9.3e14") << "930000000000000"
                                        << "0"
                                        << "0"
                                        << "Edit5"
                                        << "В поле «Цена изделий» " + beyond.arg("930000000000000");
    QTest::newRow("goods price -9.3e14") << "-9,3e14"
                                         << "0"
                                         << "0"
                                         << "Edit5"
                                         << "В поле «Цена изделий» " + beyond.arg("-9,3e14");
    QTest::newRow("advance 1e300") << "1500"
                                   << "1e300"
                                   << "0"
                                   << "Edit6"
                                   << "В поле «Аванс» " + beyond.arg("1e300");
    QTest::newRow("delivery 9.3e14") << "1500"
                                     << "0"
                                     << "9,3e14"
                                     << "Edit7"
                                     << "В поле «Доставка» " + beyond.arg("9,3e14");
    // Qt's number conversion accepts inf and nan as doubles, so these two rows make sure they are
    // refused as not being numbers, and not as out of range.
    QTest::newRow("advance inf")
        << "1500"
        << "inf"
        << "0"
        << "Edit6"
        << "В поле «Аванс» не число: «inf». Введите сумму цифрами, например 1500 или 1500,50.";
    QTest::newRow("delivery nan")
        << "1500"
        << "0"
        << "nan"
        << "Edit7"
        << "В поле «Доставка» не число: «nan». Введите сумму цифрами, например 1500 или "
           "1500,50.";
    // The extreme amount is allowed on its own, and the remainder also fits: 777 + 0 -
    // 922337203685477 = -922337203684700, which is above the lower bound.
    QTest::newRow("the largest advance") << "1500,25"
                                         << "922337203685477"
                                         << "0" << QString() << QString();
    const QString remainder
        = "Остаток по заказу — сумма заказа плюс доставка минус аванс — вне допустимых "
          "пределов. Измените доставку или аванс так, чтобы остаток был от -922337203685477 до "
          "922337203685477.";
    // Each amount is allowed on its own, but 777 + 922337203685477 - 0 = 922337203686254 exceeds
    // the upper bound. The delivery caused it, so Edit7 is selected.
    QTest::newRow("remainder beyond, by the delivery") << "1500"
                                                       << "0"
                                                       << "922337203685477"
                                                       << "Edit7" << remainder;
    // Subtracting a negative advance adds it: 777 + 1 + 922337203685477 = 922337203686255. The
    // delivery isn't zero here, yet the advance is the field to be selected.
    QTest::newRow("remainder beyond, by the advance") << "1500"
                                                      << "-922337203685477"
                                                      << "1"
                                                      << "Edit6" << remainder;
}

void TestCustomerDialog::dialogOk()
{
    QFETCH(QString, goods);
    QFETCH(QString, advance);
    QFETCH(QString, delivery);
    QFETCH(QString, wrongField);
    QFETCH(QString, message);

    TfmIn dlg;
    // 777 differs from the goods prices typed in the rows, so a confirmed total of 1500.25 must
    // come from the text in Edit5.
    dlg.setOrder(0, 777.0);
    m_errors.clear();
    bool openAfterOk = false;
    QString focused, selected;
    // The fields are filled inside exec() because opening the dialog rewrites Edit5; a goods price
    // set before it would be lost.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.findChild<QLineEdit *>("Edit1")->setText(QStringLiteral("Иванов"));
        dlg.findChild<QLineEdit *>("Edit5")->setText(goods);
        dlg.findChild<QLineEdit *>("Edit6")->setText(advance);
        dlg.findChild<QLineEdit *>("Edit7")->setText(delivery);
        // The click is handled before mouseClick returns, so the lines after it see the result of
        // OK: hidden when accepted, still visible when refused.
        QTest::mouseClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
        openAfterOk = dlg.isVisible();
        if (QWidget *w = dlg.focusWidget())
            focused = w->objectName();
        if (auto *edit = qobject_cast<QLineEdit *>(dlg.focusWidget()))
            selected = edit->selectedText();
        // A refused dialog must be closed here or exec() would never return. After an accepted OK
        // this is skipped, since reject() would overwrite the Accepted result.
        if (dlg.isVisible())
            dlg.reject();
    });
    const int result = dlg.exec();
    if (wrongField.isEmpty()) {
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dlg.confirmedGoodsTotal(), std::optional<double>(1500.25));
        QCOMPARE(m_errors, QStringList());
        return;
    }
    // The dialog stays open with the wrong field selected and says, once, what is wrong.
    QVERIFY(openAfterOk);
    QCOMPARE(focused, wrongField);
    QCOMPARE(selected, dlg.findChild<QLineEdit *>(wrongField)->text());
    QCOMPARE(m_errors, QStringList{message});
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!dlg.confirmedGoodsTotal()); // the order keeps its total
    QCOMPARE(dlg.findChild<QLineEdit *>("Edit1")->text(),
             QStringLiteral("Иванов")); // nothing typed is lost
}

// «Скидка» typed (by the keyboard, per cent or amount) gives the goods price; a goods price
// typed shows its difference from the items' sum as the discount; OK refuses, with the discount
// selected, a discount beyond the salesperson's limit.
void TestCustomerDialog::discount_data()
{
    QTest::addColumn<double>("limit"); // -1: no limit
    QTest::addColumn<bool>("amount"); // the unit chosen with the keyboard: the amount, else per cent
    QTest::addColumn<QString>("discount"); // typed into «Скидка» (empty: nothing typed there)
    QTest::addColumn<QString>("goods"); // typed into «Цена изделий» afterwards (empty: nothing)
    QTest::addColumn<QString>("expectGoods");
    QTest::addColumn<QString>("expectDiscount");
    QTest::addColumn<QString>("expectUnit");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("printedDiscount"); // CustomerInput's discount when accepted
    QTest::addColumn<double>("printedPercent");

    QTest::newRow("10 per cent") << -1.0 << false << "10"
                                 << ""
                                 << "9000"
                                 << "10"
                                 << "%" << false << 1000.0 << 10.0;
    // 10000 - 1500 = 8500. A discount given as an amount carries no percentage, so printedPercent
    // is 0.
    QTest::newRow("an amount") << -1.0 << true << "1500"
                               << ""
                               << "8500"
                               << "1500"
                               << "сумма" << false << 1500.0 << 0.0;
    // The discount first brings the price to 9000; typing 9500 then wins. The discount becomes
    // 10000 - 9500 = 500, the unit switches to the amount and the percentage drops to 0.
    QTest::newRow("goods price edited") << -1.0 << false << "10"
                                        << "9500"
                                        << "9500"
                                        << "500"
                                        << "сумма" << false << 500.0 << 0.0;
    // 10000 - 10200 would be -200, but the discount must not go negative: it reads 0, and the
    // higher price stands.
    QTest::newRow("goods price above the sum") << -1.0 << false << ""
                                               << "10200"
                                               << "10200"
                                               << "0"
                                               << "сумма" << false << 0.0 << 0.0;
    // A discount equal to the limit, 10 against 10, is accepted.
    QTest::newRow("within the limit") << 10.0 << false << "10"
                                      << ""
                                      << "9000"
                                      << "10"
                                      << "%" << false << 1000.0 << 10.0;
    QTest::newRow("per cent beyond the limit") << 5.0 << false << "10"
                                               << ""
                                               << "9000"
                                               << "10"
                                               << "%" << true << 0.0 << 0.0;
    // The limit also holds for a discount that comes from an edited price: 1000 of 10000 is 10 per
    // cent, above 5.
    QTest::newRow("edited price beyond the limit") << 5.0 << false << ""
                                                   << "9000"
                                                   << "9000"
                                                   << "1000"
                                                   << "сумма" << true << 0.0 << 0.0;
}

void TestCustomerDialog::discount()
{
    QFETCH(double, limit);
    QFETCH(bool, amount);
    QFETCH(QString, discount);
    QFETCH(QString, goods);
    QFETCH(QString, expectGoods);
    QFETCH(QString, expectDiscount);
    QFETCH(QString, expectUnit);
    QFETCH(bool, refused);
    QFETCH(double, printedDiscount);
    QFETCH(double, printedPercent);

    TfmIn dlg;
    dlg.setOrder(0, 10000.0, 10000.0);
    // For a negative limit the callback is not set at all. The lambda captures the number by
    // value.
    if (limit >= 0)
        dlg.setDiscountLimit([limit] { return std::optional<double>(limit); });
    m_errors.clear();
    auto *edDiscount = dlg.findChild<QLineEdit *>("edDiscount");
    auto *unit = dlg.findChild<QComboBox *>("cbDiscountUnit");
    auto *edGoods = dlg.findChild<QLineEdit *>("Edit5");
    QVERIFY(edDiscount && unit);
    QCOMPARE(edDiscount->accessibleName(), QStringLiteral("Скидка"));
    QVERIFY(!unit->accessibleName().isEmpty());
    QString goodsShown, discountShown, unitShown, focused;
    bool openAfterOk = false;
    QTimer::singleShot(0, &dlg, [&] {
        // The order matters: the unit is chosen first so the typed number is read in it, and the
        // goods price comes last because it replaces the discount. One Down moves from per cent to
        // the amount.
        if (amount) {
            unit->setFocus();
            QTest::keyClick(unit, Qt::Key_Down);
        }
        // Typed keys are inserted at the cursor, so the old text is selected to be replaced. Key
        // presses also emit textEdited, which setText() does not.
        if (!discount.isEmpty()) {
            edDiscount->setFocus();
            edDiscount->selectAll();
            QTest::keyClicks(edDiscount, discount);
        }
        if (!goods.isEmpty()) {
            edGoods->setFocus();
            edGoods->selectAll();
            QTest::keyClicks(edGoods, goods);
        }
        goodsShown = edGoods->text();
        discountShown = edDiscount->text();
        unitShown = unit->currentText();
        QTest::keyClick(dlg.findChild<QPushButton *>("BitBtn1"), Qt::Key_Space);
        openAfterOk = dlg.isVisible();
        if (QWidget *w = dlg.focusWidget())
            focused = w->objectName();
        if (dlg.isVisible())
            dlg.reject();
    });
    const int result = dlg.exec();
    // These hold for refused rows as well: going past the limit is stopped at OK, and not while
    // typing.
    QCOMPARE(goodsShown, expectGoods);
    QCOMPARE(discountShown, expectDiscount);
    QCOMPARE(unitShown, expectUnit);
    if (refused) {
        QVERIFY(openAfterOk);
        QCOMPARE(focused, QStringLiteral("edDiscount"));
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(QStringLiteral("больше разрешённой")),
                 qPrintable(m_errors.first()));
        QCOMPARE(result, int(QDialog::Rejected));
        return;
    }
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(result, int(QDialog::Accepted));
    const CustomerInput in = dlg.customerInput();
    QCOMPARE(in.discount, printedDiscount);
    QCOMPARE(in.discountPercent, printedPercent);
}

QTEST_MAIN(TestCustomerDialog)
#include "tst_customerdialog.moc"
