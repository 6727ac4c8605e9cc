/*
 * Takes the price change dialog from the catalogue editor through preview, apply and undo, once on
 * a folder store and once on a server store, and checks that the table ends as it began. The
 * dialog is modal, so the click that opens it does not return until it closes; the steps inside it
 * are therefore queued beforehand as a callback. That callback only records what it sees in local
 * variables, and the checks follow after the dialog has closed.
 */
#include "common/Keyboard.h"
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "dialogs/TfmMex.h"
#include "text/NumText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// Runs `step` on the modal window that the next call opens, once it is there.
void onModal(std::function<void(QWidget *)> step)
{
    // The zero timer fires when an event loop next runs, here the loop of the modal window itself.
    // So onModal() has to come before the call that opens the window. If no modal window is active
    // at that moment, the step is skipped.
    QTimer::singleShot(0, [step] {
        if (QWidget *w = QApplication::activeModalWidget())
            step(w);
    });
}

QStringList rowTexts(const QTableWidget *t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        // Each cell needs an item, because item() gives null for a cell that was never set.
        for (int c = 0; c < t->columnCount(); ++c)
            cells.append(t->item(r, c)->text());
        out.append(cells.join(" | "));
    }
    return out;
}

} // namespace

class TstPriceChangeDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CurrencyString() = QStringLiteral("р."); }
    void changeAndUndo_data();
    void changeAndUndo();

private:
    // Started by the first server row and kept for the life of the test object, so a run of folder
    // rows alone starts no server.
    std::unique_ptr<PgServer> m_server;
};

void TstPriceChangeDialog::changeAndUndo_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstPriceChangeDialog::changeAndUndo()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Server) {
        if (!m_server)
            m_server = std::make_unique<PgServer>();
        // Missing server programs skip the row, while a server that was found but does not run
        // fails it.
        if (!m_server->binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    // The first row does not hold the text searched for below, so it must stay out of the preview
    // and keep its price.
    s.insert("Mexanixm", {{"MName", "Ручной"}, {"MPrice", 1234.0}, {"MMass", 10}});
    s.insert("Mexanixm", {{"MName", "Электро"}, {"MPrice", 5000.0}, {"MMass", 40}});
    s.insert("Mexanixm", {{"MName", "Электро плюс"}, {"MPrice", 7049.0}, {"MMass", 80}});
    TData data;
    s.attach(data);
    data.Db.open();
    data.Mexanizm.open();
    TfmMex editor(&data);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto *prices = editor.findChild<QPushButton *>("btnPrices");
    QVERIFY(prices);
    QCOMPARE(prices->accessibleName(), QStringLiteral("Изменить цены каталога"));

    // The callbacks fill these by reference. A failed QVERIFY inside a lambda would leave only the
    // lambda, so the checks wait until the test function has control again.
    QStringList preview, asked, result, afterUndo, failures;
    bool applyWasOff = false;
    QList<QChar> letters;
    onModal([&](QWidget *w) {
        auto *value = w->findChild<QLineEdit *>("edValue");
        auto *name = w->findChild<QLineEdit *>("edName");
        auto *round = w->findChild<QComboBox *>("cbRound");
        auto *apply = w->findChild<QPushButton *>("btnApply");
        applyWasOff = !apply->isEnabled(); // nothing to write before the preview
        // Every Alt+letter reaches one control.
        QStringList texts;
        for (auto *b : w->findChildren<QAbstractButton *>())
            texts.append(b->text());
        for (auto *l : w->findChildren<QLabel *>())
            texts.append(l->text());
        for (const QString &t : texts) {
            // The character after the ampersand is the Alt letter, case-folded so that upper and
            // lower case count as one; a trailing ampersand gives none.
            const qsizetype at = t.indexOf('&');
            if (at >= 0 && at + 1 < t.size())
                letters.append(t.at(at + 1).toCaseFolded());
        }
        // +5 % of the names holding «электро», rounded to 100: 5250 → 5300, 7401,45 → 7400.
        typeText(value, "5");
        // Typed in capitals while the rows hold «Электро», so the match has to ignore case in
        // Cyrillic too.
        typeText(name, QStringLiteral("ЭЛЕКТРО"));
        round->setFocus();
        // Each Down moves one entry on, so the rounding chosen here depends on the order of the
        // entries in the combo box.
        QTest::keyClick(round, Qt::Key_Down);
        QTest::keyClick(round, Qt::Key_Down);
        QTest::mouseClick(w->findChild<QPushButton *>("btnPreview"), Qt::LeftButton);
        preview = rowTexts(w->findChild<QTableWidget *>("tbPreview"));
        // Queued before the click on Apply, because the question box opens inside that click.
        // Pressing Yes closes the box, the click returns, and the result label can be read.
        onModal([&](QWidget *box) {
            asked.append(qobject_cast<QMessageBox *>(box)->text());
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        });
        QTest::mouseClick(apply, Qt::LeftButton);
        result.append(w->findChild<QLabel *>("lbResult")->text());
        QTest::mouseClick(w->findChild<QPushButton *>("btnUndo"), Qt::LeftButton);
        afterUndo.append(w->findChild<QLabel *>("lbResult")->text());
        // Closes the dialog, which lets the click that opened it return.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(prices, Qt::LeftButton);
    QVERIFY(applyWasOff);
    // The lower bound also keeps the loop below from passing on an empty list.
    QVERIFY(letters.size() >= 8);
    for (const QChar c : letters)
        QVERIFY2(letters.count(c) == 1, qPrintable(QStringLiteral("Alt+%1 twice").arg(c)));
    QCOMPARE(preview,
             (QStringList{"Электро | Цена | " + moneyText2(5000) + " | " + moneyText2(5300),
                          "Электро плюс | Цена | " + moneyText2(7049) + " | " + moneyText2(7400)}));
    // The checks below call first(), which needs a non-empty list.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(
                 QStringLiteral("Изменить цен: 2? Прежние цены будут сохранены ")),
             qPrintable(asked.first()));
    QCOMPARE(result.size(), 1);
    if (kind == Kind::Folder) {
        // The backup beside the BD folder, named.
        const QString folder = QFileInfo(s.bdFolder()).absoluteDir().filePath("BD-резервные копии");
        QVERIFY2(asked.first().contains(folder), qPrintable(asked.first()));
        QVERIFY2(result.first().contains(folder + "/BD-"), qPrintable(result.first()));
    } else {
        // Number 1 fits only the first snapshot in a database, so this row relies on starting
        // without earlier ones.
        QVERIFY2(result.first().endsWith("снимок № 1 (таблица price_snapshot на сервере)."),
                 qPrintable(result.first()));
    }
    // value(0) gives an empty string when nothing was recorded, so the check fails instead of
    // reading past the list.
    QVERIFY2(afterUndo.value(0).startsWith(QStringLiteral("Изменение отменено: возвращено цен 2")),
             qPrintable(afterUndo.value(0)));
    QCOMPARE(s.rows("Mexanixm", {"MName", "MPrice"}),
             (QList<QVariantList>{{"Ручной", 1234.0},
                                  {"Электро", 5000.0},
                                  {"Электро плюс", 7049.0}}));
}

QTEST_MAIN(TstPriceChangeDialog)
#include "tst_pricechangedialog.moc"
