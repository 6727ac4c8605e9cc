/*
 * Works the navigator buttons of two catalog editors, once from the keyboard alone and once by
 * clicking Delete with a prepared answer. The outcome is checked in the table's state, in the
 * stored rows and in the text the first panel shows.
 */
#include "editors/CatalogWindow.h"

#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmProfil.h"

#include <QLineEdit>

class TstDbNavigator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        catchErrors();
        QLocale::setDefault(QLocale::c());
    }
    void init() { g_errors.clear(); }

    void navigatorByKeyboard();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
};

void TstDbNavigator::navigatorByKeyboard()
{
    BdFixture fx;
    const qint64 first = fx.addProfil("Алюминий 37", 10, 8, 2000, 2.0, 3.5);
    fx.addProfil("Алюминий 45", 12, 9, 3000, 4.0, 4.5);
    Editor<TfmProfil> e(fx);
    // Tab from the focused widget until `target` has the focus; false if it never gets it.
    auto tabTo = [](QWidget *target) {
        // Tab goes to whichever widget has the focus at that moment. The limit of 40 presses ends
        // the loop when the target is not in the tab order.
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };

    // Typing alone puts the row into the Edit state; the Edit button is not needed.
    typeOver(e.control(0, "PName"), QStringLiteral("Сталь 55"));
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    QVERIFY(tabTo(e.button(DBNavigator::Post)));
    // Space presses a focused button, so this also shows that Post can take the keyboard focus.
    QTest::keyClick(e.button(DBNavigator::Post), Qt::Key_Space);
    QCOMPARE(g_errors, QStringList());
    QCOMPARE(e.ds()->state(), DatasetState::Browse);
    QCOMPARE(fx.value("Profil", first, "PName").toString(), QStringLiteral("Сталь 55"));

    QVERIFY(tabTo(e.button(DBNavigator::Insert)));
    QTest::keyClick(e.button(DBNavigator::Insert), Qt::Key_Space);
    QCOMPARE(e.ds()->state(), DatasetState::Insert);
    QCOMPARE(g_errors, QStringList());
}

void TstDbNavigator::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("declined keeps the row") << false << QStringList{"Уголок", "Ручка"};
    QTest::newRow("confirmed deletes it") << true << QStringList{"Ручка"};
}

void TstDbNavigator::deleteAsksFirst()
{
    QFETCH(bool, confirm);
    QFETCH(QStringList, left);
    BdFixture fx;
    fx.addAttr("Уголок", 15, false);
    fx.addAttr("Ручка", 2.5, false);
    Editor<TfmAtributs> e(fx);
    int asked = 0;
    // The callback replaces the question to the user: it counts the calls and returns the answer
    // of the data row.
    e.navigator()->setConfirmDelete([&](QWidget *) {
        ++asked;
        return confirm;
    });
    e.button(DBNavigator::Delete)->click();
    // One click asks once, whether the answer is yes or no.
    QCOMPARE(asked, 1);
    QStringList names;
    for (const QVariantList &r : fx.rows("Atribute", {"AName"}))
        names.append(r[0].toString());
    QCOMPARE(names, left);
    // After a confirmed delete the panel must show the following row, "Ручка"; after a declined
    // one it still shows "Уголок".
    QCOMPARE(e.control<QLineEdit>(0, "AName")->text(), left.first());
}

QTEST_MAIN(TstDbNavigator)
#include "tst_dbnavigator.moc"
