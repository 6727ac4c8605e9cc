/*
 * Drives line edits bound to database fields inside real catalog windows: what they show with and
 * without focus, which typed characters get through, and how text that cannot be converted is
 * refused. Each test fills a BdFixture first and then builds an Editor, whose constructor opens
 * the data, so rows have to be in place by then. Input goes in through typeOver() and focus
 * changes; results are read from the widget, the dataset state and the stored table. Error texts
 * collect in g_errors, which init() empties before each data row, so a case sees its own messages.
 */
#include "editors/CatalogWindow.h"

#include "dialogs/TfmMex.h"
#include "dialogs/TfmProfil.h"
#include "text/NumText.h"

#include <QLineEdit>

class TstDbEdit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        catchErrors();
        // conversionErrors() sets no locale of its own and so runs under this one, whatever the
        // machine's settings are.
        QLocale::setDefault(QLocale::c());
    }
    void init() { g_errors.clear(); }

    void displayAndEditText_data();
    void displayAndEditText();
    void keyFilter_data();
    void keyFilter();
    void conversionErrors_data();
    void conversionErrors();
};

void TstDbEdit::displayAndEditText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    // The expected ru_RU text has a no-break space both between digit groups and before the
    // currency; a plain space would not compare equal.
    const QString nbsp(QChar(0x00A0));
    QTest::newRow("money, comma locale") << "ru_RU"
                                         << "PPrice"
                                         << "1" + nbsp + "234,50" + nbsp + "р."
                                         << "1234,50";
    QTest::newRow("money, point locale") << "en_US"
                                         << "PPrice"
                                         << "р.1,234.50"
                                         << "1234.50";
    // The fixture row has a null PPrice2; null money must show as empty text, not as zero.
    QTest::newRow("empty money") << "ru_RU"
                                 << "PPrice2"
                                 << ""
                                 << "";
    QTest::newRow("float") << "ru_RU"
                           << "PMaxSq"
                           << "2,5"
                           << "2,5";
    QTest::newRow("text") << "ru_RU"
                          << "PName"
                          << "Сталь 55"
                          << "Сталь 55";
}

void TstDbEdit::displayAndEditText()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    // Set before the window is built and, as an earlier local, restored after the window in the
    // inner block is gone.
    LocaleScope scope{QLocale(locale)};
    // The suffix is shared by the whole process, so the old one is kept and put back once the
    // inner block has destroyed the window.
    const QString oldSuffix = CurrencyString();
    CurrencyString() = QStringLiteral("р.");
    BdFixture fx;
    fx.addProfil("Сталь 55", 1234.5, QVariant(), 2000, 2.5, 3.5);
    fx.addProfil("Сталь 60", 1500, 1400, 3000, 4.0, 4.5);
    {
        Editor<TfmProfil> e(fx);
        auto *ed = e.control<QLineEdit>(0, field);
        QCOMPARE(ed->text(), display);
        ed->setFocus();
        // With ru_RU, 1234.5 loses its grouping and currency here and reads 1234,50; the decimal
        // comma stays.
        QCOMPARE(ed->text(), edit);       // the edit text while focused
        e.control(0, "PMas")->setFocus(); // left unchanged: the display text again
        QCOMPARE(ed->text(), display);
        // Entering and leaving a field without typing must not put the row into editing.
        QCOMPARE(e.ds()->state(), DatasetState::Browse);
        QCOMPARE(e.control<QLineEdit>(1, "PName")->text(), QStringLiteral("Сталь 60"));
    }
    CurrencyString() = oldSuffix;
}

void TstDbEdit::keyFilter_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The filter judges single characters, not the number as a whole: a, x and the comma are
    // dropped, while digits, the point, both cases of E and the signs pass, which leaves 12.5E+-e.
    QTest::newRow("money, point locale") << "C"
                                         << "MPrice"
                                         << "1a2.5,E+x-e"
                                         << "12.5E+-e";
    // The separators swap roles: the point is dropped and the comma kept, so 1a2.5,E+ becomes
    // 125,E+.
    QTest::newRow("money, comma locale") << "ru_RU"
                                         << "MPrice"
                                         << "1a2.5,E+"
                                         << "125,E+";
    // An integer field takes neither separator nor exponent, but signs pass at any position:
    // 1.5-+a,e becomes 15-+.
    QTest::newRow("small integer") << "C"
                                   << "MMass"
                                   << "1.5-+a,e"
                                   << "15-+";
    QTest::newRow("text") << "C"
                          << "MName"
                          << "a.1,E ж"
                          << "a.1,E ж";
    QTest::newRow("text, 50 characters at most") << "C"
                                                 << "MName" << QString(55, 'x') << QString(50, 'x');
}

void TstDbEdit::keyFilter()
{
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    LocaleScope scope{QLocale(locale)};
    BdFixture fx;
    fx.addMex("Ручной", 100, 20);
    Editor<TfmMex> e(fx);
    auto *edit = e.control<QLineEdit>(0, field);
    // typeOver() selects the old contents first, so the result holds typed characters alone and
    // nothing of the stored 100 or 20.
    typeOver(edit, typed);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
}

void TstDbEdit::conversionErrors_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    // Digits and points pass the key filter, so 1.2.3 can be typed and fails later, at conversion.
    QTest::newRow("money") << "MPrice"
                           << "1.2.3"
                           << "'1.2.3' is not a valid floating point value for field 'MPrice'.";
    QTest::newRow("not a whole number") << "MMass"
                                        << "12-"
                                        << "'12-' is not a valid integer value for field 'MMass'.";
    // 40000 is a proper integer, so it gets past the conversion and fails the range check instead,
    // with a different message.
    QTest::newRow("out of range")
        << "MMass"
        << "40000"
        << "40000 is not a valid value for field 'MMass'. The allowed range is "
           "-32768 to 32767.";
}

void TstDbEdit::conversionErrors()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    BdFixture fx;
    const qint64 id = fx.addMex("Ручной", 100, 20);
    Editor<TfmMex> e(fx);
    QWidget *edit = e.control(0, field);
    typeOver(edit, typed);
    e.control(0, "MName")->setFocus(); // leaving the edit writes the text: refused
    QCOMPARE(g_errors, QStringList()); // shown once the focus change is over
    // Runs the event loop until the postponed message arrives; by then the focus must be back in
    // the refused edit.
    QTRY_COMPARE(g_errors, QStringList{error});
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(e.ds()->state(), DatasetState::Edit);

    // Posting refuses it too, and the stored row is unchanged.
    g_errors.clear();
    // click() does not move the focus, so the edit still holds the bad text. This time the message
    // is expected at once, without waiting.
    e.button(DBNavigator::Post)->click();
    QCOMPARE(g_errors, QStringList{error});
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(e.ds()->state(), DatasetState::Edit);
    // Both columns are checked whichever one the case typed into, so the row must still hold 20
    // and 100.
    QCOMPARE(fx.value("Mexanixm", id, "MMass").toInt(), 20);
    QCOMPARE(fx.value("Mexanixm", id, "MPrice").toDouble(), 100.0);
}

QTEST_MAIN(TstDbEdit)
#include "tst_dbedit.moc"
