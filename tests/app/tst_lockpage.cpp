// The lock page's two attribute lists over the page's attribute list: what was listed and
// ticked before the page was built is in them once it is built, and they follow the list.
#include "app/LockPage.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

namespace {

// Returns the row texts in order, so a single QCOMPARE checks the count, the order and the wording
// of a list at once.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// An item without check data reads as Qt::Unchecked here, so this cannot tell an unticked row from
// one with no check box. The price list is checked through CheckStateRole instead.
QList<Qt::CheckState> checks(const QListWidget *list)
{
    QList<Qt::CheckState> out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->checkState());
    return out;
}

// Replaces the content: the lists are cleared, then each name is followed by its price, so row i
// of both belongs together. The price is the name's length, "Ручка" giving "5 р." and "Доставка"
// "8 р.", which ties each price to its name.
void fill(IAttributeLists &lists, const QStringList &names)
{
    lists.clearAttributeLists();
    for (const QString &name : names) {
        lists.appendAttributeName(name);
        lists.appendAttributePrice(QStringLiteral("%1 р.").arg(name.size()));
    }
}

} // namespace

// Each test owns a LockPage with no window or database behind it. Entries go in through
// page.attributeList(), and the results are read back from the two list widgets and from
// page.attributes(). The widgets exist only after ensureBuilt(), so they are looked up after that
// call.
class TestLockPage : public QObject
{
    Q_OBJECT

private slots:
    void listsShowWhatCameBefore();
    void listsFollowTheList();
};

void TestLockPage::listsShowWhatCameBefore()
{
    LockPage page;
    AttributeList &list = page.attributeList();
    fill(list, {QStringLiteral("Старое")});
    fill(list, {QStringLiteral("Ручка"), QStringLiteral("Сетка"), QStringLiteral("Доставка")});
    // Ticked before any widget exists, so the tick has to be held by the attribute list and
    // carried over when the page is built.
    list.setTicked(2, true);
    QVERIFY(!page.isBuilt());
    QVERIFY(!page.findChild<QListWidget *>(QStringLiteral("clbAtributs")));
    QCOMPARE(page.attributes().size(), 3);
    QVERIFY(page.attributes().at(2).ticked);

    page.ensureBuilt();
    auto *names = page.findChild<QListWidget *>(QStringLiteral("clbAtributs"));
    auto *prices = page.findChild<QListWidget *>(QStringLiteral("clbPrice"));
    QVERIFY(names && prices);
    QCOMPARE(texts(names), QStringList({"Ручка", "Сетка", "Доставка"}));
    QCOMPARE(texts(prices), QStringList({"5 р.", "5 р.", "8 р."}));
    QCOMPARE(checks(names), QList<Qt::CheckState>({Qt::Unchecked, Qt::Unchecked, Qt::Checked}));
    for (int i = 0; i < names->count(); ++i) {
        QCOMPARE(names->item(i)->flags(),
                 Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        QCOMPARE(names->item(i)->toolTip(), names->item(i)->text());
        // Both lists' rows line up.
        QCOMPARE(names->visualItemRect(names->item(i)).top(),
                 prices->visualItemRect(prices->item(i)).top());
    }
    // An invalid CheckStateRole means that Qt draws no check box, so only the names can be ticked.
    QVERIFY(!prices->item(0)->data(Qt::CheckStateRole).isValid());
}

void TestLockPage::listsFollowTheList()
{
    LockPage page;
    AttributeList &list = page.attributeList();
    page.ensureBuilt();
    auto *names = page.findChild<QListWidget *>(QStringLiteral("clbAtributs"));
    auto *prices = page.findChild<QListWidget *>(QStringLiteral("clbPrice"));
    QCOMPARE(names->count(), 0);

    fill(list, {QStringLiteral("Ручка"), QStringLiteral("Сетка")});
    QCOMPARE(texts(names), QStringList({"Ручка", "Сетка"}));
    QCOMPARE(texts(prices), QStringList({"5 р.", "5 р."}));
    list.setTicked(0, true);
    QCOMPARE(checks(names), QList<Qt::CheckState>({Qt::Checked, Qt::Unchecked}));

    // A tick given in the list is in the attribute list, and the row ticked becomes current.
    names->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(page.attributes().at(1).ticked, true);
    QCOMPARE(names->currentRow(), 1);
    // Row 0 was ticked through the attribute list above. Unticking it in the widget shows that the
    // same entry can be changed from either side.
    names->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(page.attributes().at(0).ticked, false);

    // Listed anew: the entries come back unticked; one more entry is one more row.
    fill(list, {QStringLiteral("Доставка")});
    QCOMPARE(texts(names), QStringList({"Доставка"}));
    QCOMPARE(checks(names), QList<Qt::CheckState>({Qt::Unchecked}));
    // The name comes first and its price second, as in fill. The price does not match the name's
    // length of 6, so it must be the text given.
    list.appendAttributeName(QStringLiteral("Монтаж"));
    list.appendAttributePrice(QStringLiteral("7 р."));
    QCOMPARE(texts(names), QStringList({"Доставка", "Монтаж"}));
    QCOMPARE(texts(prices), QStringList({"8 р.", "7 р."}));
    QCOMPARE(page.attributes().size(), 2);
}

QTEST_MAIN(TestLockPage)
#include "tst_lockpage.moc"
