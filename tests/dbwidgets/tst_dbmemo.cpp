/*
 * Types into a DBMemo bound to the AComent field and compares its two writing modes: AsTyped
 * passes each change to the field at once, OnLeave holds it until the focus goes. MemoWindow opens
 * the data and puts one focused memo into a dialog, so the tests can send keys straight away.
 * typing() then follows the text through three places in turn: the memo, the dataset field and,
 * after post(), the stored table. escapeAndEnter() checks which keys the memo keeps and which
 * reach the dialog around it.
 */
#include "common/BdFixture.h"

#include "base/ErrorGuard.h"
#include "data/TData.h"
#include "dbwidgets/DBMemo.h"

#include <QDialog>
#include <QtTest>

namespace {

QStringList g_errors;

// A window holding one memo bound to the attribute comments of an opened BD folder.
struct MemoWindow
{
    // Declared first and therefore destroyed last: the window deletes the memo, its child, before
    // the dataset it is bound to goes away.
    TData data;
    QDialog window;
    DBMemo *memo;

    MemoWindow(BdFixture &fx, DBMemo::Writing writing, bool readOnly)
    {
        // OpenData() takes no path, so the fixture's has to be set before it.
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        memo = new DBMemo(&window, writing);
        memo->setGeometry(0, 0, 200, 80);
        memo->setReadOnly(readOnly);
        memo->bind(&data.Atributs, QStringLiteral("AComent"));
        window.resize(200, 120);
        window.show();
        window.activateWindow();
        // Focus events need an active window, and typing() depends on the one that clearFocus()
        // causes.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        memo->setFocus();
    }
    ~MemoWindow() { data.CloseData(); }
    QString fieldText() { return data.Atributs.fieldByName(QStringLiteral("AComent")).asString(); }
};

} // namespace

class TstDbMemo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setErrorSink([](const QString &text) { g_errors.append(text); });
    }
    void init() { g_errors.clear(); }

    void typing_data();
    void typing();
    void escapeAndEnter_data();
    void escapeAndEnter();
};

void TstDbMemo::typing_data()
{
    QTest::addColumn<DBMemo::Writing>("writing");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("hasRow");
    QTest::addColumn<QString>("shown");      // the memo's text after typing " x" at the end
    QTest::addColumn<QString>("field");      // the field's value before the focus leaves
    QTest::addColumn<bool>("pending");       // hasPendingEdit() then
    QTest::addColumn<QString>("fieldAfter"); // the field's value once the focus has left

    using W = DBMemo::Writing;
    // The field already equals the memo's text before the focus leaves, so leaving changes nothing
    // more.
    QTest::newRow("as typed: every change goes into the row")
        << W::AsTyped << false << true << "Для окна x"
        << "Для окна x" << true << "Для окна x";
    QTest::newRow("as typed, read-only: takes no text") << W::AsTyped << true << true << "Для окна"
                                                        << "Для окна" << false << "Для окна";
    QTest::newRow("as typed, no row: shows nothing, takes nothing")
        << W::AsTyped << false << false << ""
        << "" << false << "";
    // Here the memo and the field differ for a while: the memo reads "Для окна x" and the field
    // "Для окна" until the focus goes.
    QTest::newRow("on leave: held until the focus leaves")
        << W::OnLeave << false << true << "Для окна x"
        << "Для окна" << true << "Для окна x";
    QTest::newRow("on leave, read-only: takes no text") << W::OnLeave << true << true << "Для окна"
                                                        << "Для окна" << false << "Для окна";
}

void TstDbMemo::typing()
{
    QFETCH(DBMemo::Writing, writing);
    QFETCH(bool, readOnly);
    QFETCH(bool, hasRow);
    QFETCH(QString, shown);
    QFETCH(QString, field);
    QFETCH(bool, pending);
    QFETCH(QString, fieldAfter);
    BdFixture fx;
    // The 0 used without a row is not looked up: the reads of the stored table below run under
    // hasRow.
    const qint64 id
        = hasRow ? fx.addAttr(QStringLiteral("Уголок"), 15, false, QStringLiteral("Для окна")) : 0;
    MemoWindow w(fx, writing, readOnly);
    QCOMPARE(w.memo->toPlainText(), hasRow ? QStringLiteral("Для окна") : QString());

    // Ctrl+End puts the cursor behind the last character, so " x" is appended wherever the cursor
    // stood.
    QTest::keyClick(w.memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(w.memo, QStringLiteral(" x"));
    QCOMPARE(w.memo->toPlainText(), shown);
    if (hasRow)
        QCOMPARE(w.fieldText(), field);
    QCOMPARE(w.memo->hasPendingEdit(), pending);
    // The dataset enters editing exactly when an edit is pending. In the OnLeave case that happens
    // at the first key, although the field still has its old value.
    QCOMPARE(w.data.Atributs.state() == DatasetState::Edit, pending);

    // The focus-out is what makes an OnLeave memo write its text into the field.
    w.memo->clearFocus();
    if (hasRow) {
        QCOMPARE(w.fieldText(), fieldAfter);
        // Nothing is stored before the row is left.
        QCOMPARE(fx.value(QStringLiteral("Atribute"), id, QStringLiteral("AComent")).toString(),
                 QStringLiteral("Для окна"));
        // Also called for the read-only cases, where no edit was begun; the stored comment must
        // then stay as it was.
        w.data.Atributs.post();
        QCOMPARE(fx.value(QStringLiteral("Atribute"), id, QStringLiteral("AComent")).toString(),
                 fieldAfter);
    }
    QCOMPARE(g_errors, QStringList());
}

void TstDbMemo::escapeAndEnter_data()
{
    QTest::addColumn<DBMemo::Writing>("writing");
    QTest::addColumn<bool>("windowStays"); // after Esc in the memo
    QTest::newRow("as typed: Enter and Esc stay in the memo") << DBMemo::Writing::AsTyped << true;
    QTest::newRow("on leave: Esc closes the window") << DBMemo::Writing::OnLeave << false;
}

void TstDbMemo::escapeAndEnter()
{
    QFETCH(DBMemo::Writing, writing);
    QFETCH(bool, windowStays);
    BdFixture fx;
    fx.addAttr(QStringLiteral("Уголок"), 15, false, QStringLiteral("а"));
    MemoWindow w(fx, writing, false);
    QTest::keyClick(w.memo, Qt::Key_End, Qt::ControlModifier);
    // Return has to add a line in both modes and not press a button or close the dialog.
    QTest::keyClick(w.memo, Qt::Key_Return);
    QCOMPARE(w.memo->toPlainText(), QStringLiteral("а\n"));
    // An AsTyped memo keeps Esc to itself; from an OnLeave memo it reaches the QDialog, which
    // closes on it.
    QTest::keyClick(w.memo, Qt::Key_Escape);
    QCOMPARE(w.window.isVisible(), windowStays);
}

QTEST_MAIN(TstDbMemo)
#include "tst_dbmemo.moc"
