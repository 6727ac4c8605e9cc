/*
 * Checks how field values turn into text and numbers and back, including the exact error messages.
 * Except for the lookup of unknown names, each test fills a BdFixture, points a TData at it with
 * setExecutableFile(), calls OpenData() and then works through a Field, a Dataset or the variant
 * functions. Refusals are compared as the text that errorOf() gets from the failing call. The
 * expected texts depend on the locale, which is shared state set up around every test.
 */
#include "DataTests.h"

#include "common/BdFixture.h"
#include "common/ErrorOf.h"
#include "common/FakeAttributeLists.h"
#include "common/OrdinaryUser.h"

#include "base/AppError.h"
#include "data/TData.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "text/NumText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

// Field values: conversions, checks and text forms.
class TstField : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every data row, also when a check in it fails, so
    // a row that changes the default locale still gets its cleanup and the next one starts from
    // apply() again.
    void init() { m_locale.apply(); }
    void cleanup() { m_locale.restore(); }

    void conversionErrors_data();
    void conversionErrors();
    void stringFieldIsTruncated_data();
    void stringFieldIsTruncated();
    void fieldNotFound_data();
    void fieldNotFound();
    void nullVariantConversion();
    void moneyTextForms_data();
    void moneyTextForms();
    void emptyMoneyReadsZero();

private:
    RussianLocale m_locale;
};

// Two kinds of refusal are told apart by their message: text that can't be read as the field's
// type is quoted, while a number that was read but doesn't fit is shown bare, with the allowed
// range.
void TstField::conversionErrors_data()
{
    QTest::addColumn<QString>("table"); // component of the data module
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // With the Russian locale the decimal separator is a comma, so the point alone makes this text
    // unreadable.
    QTest::newRow("money") << "Profil"
                           << "PPrice"
                           << "12.5"
                           << "'12.5' is not a valid floating point value for field 'PPrice'";
    QTest::newRow("float") << "Profil"
                           << "PMaxSq"
                           << "abc"
                           << "'abc' is not a valid floating point value for field 'PMaxSq'";
    // The comma is right for this locale; the text is refused because the field holds whole
    // numbers.
    QTest::newRow("small int text") << "Mexanizm"
                                    << "MMass"
                                    << "2,5"
                                    << "'2,5' is not a valid integer value for field 'MMass'";
    // 40000 reads as an integer and fails only on the 16-bit range; the next row, -32769, is one
    // below its lower end.
    QTest::newRow("small int above")
        << "Mexanizm"
        << "MMass"
        << "40000"
        << "40000 is not a valid value for field 'MMass'. The allowed range is -32768 to 32767";
    QTest::newRow("small int below")
        << "Mexanizm"
        << "MMass"
        << "-32769"
        << "-32769 is not a valid value for field 'MMass'. The allowed range is -32768 to 32767";
    QTest::newRow("integer") << "Davirid"
                             << "RWidth"
                             << "12x"
                             << "'12x' is not a valid integer value for field 'RWidth'";
}

void TstField::conversionErrors()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, error);
    BdFixture fx;
    // The tables get a record each, so the field has a previous value that the refused text could
    // damage.
    fx.addProfil("p", 10, 8, 2000, 2.0, 4);
    fx.addMex("m", 10, 20);
    fx.addItem(0, 1500, 1200, 99);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Dataset *t = datasetByName(data, table);
    QVERIFY(t);
    t->edit();
    Field f = t->fieldByName(field);
    const QString before = f.asString();
    QCOMPARE(errorOf([&] { f.setAsString(text); }), error);
    QCOMPARE(f.asString(), before); // the field keeps its previous value
    // edit() by itself doesn't mark the record as modified, and a refused assignment must not do
    // so either.
    QVERIFY(!t->isModified());
}

// The limit of 50 counts UTF-16 units, not bytes, so Cyrillic text keeps as many letters as Latin.
// A surrogate pair is never split, which can make the stored text one unit shorter than the limit.
void TstField::stringFieldIsTruncated_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored"); // LName holds 50 characters
    const QString x49(49, QLatin1Char('x'));
    const QString emoji = QString::fromUtf8("😀"); // two UTF-16 units
    QTest::newRow("Latin, cut at 50")
        << QString(60, QLatin1Char('x')) << QString(50, QLatin1Char('x'));
    QTest::newRow("Cyrillic, cut at 50")
        << QString(60, QChar(0x0416)) << QString(50, QChar(0x0416));
    QTest::newRow("exactly 50 kept") << QString(x49 + "y") << QString(x49 + "y");
    // 49 units and a pair make 51: a plain cut at 50 would leave half the pair, so 49 remain. In
    // the next row 48 and 2 make exactly 50, and only the "z" goes.
    QTest::newRow("pair across the cut goes whole") << QString(x49 + emoji + "z") << x49;
    QTest::newRow("pair ending at the cut kept")
        << QString(x49.left(48) + emoji + "z") << QString(x49.left(48) + emoji);
}

void TstField::stringFieldIsTruncated()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    BdFixture fx;
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    data.Lock.insert();
    data.Lock.fieldByName("LName").setAsString(text);
    data.Lock.fieldByName("LPrice").setAsInteger(5);
    data.Lock.post();
    // Read back through the fixture after post(), so this checks the stored record and not the
    // edit buffer.
    QCOMPARE(fx.rows("Lock", {"LName"}), QList<Row>({{stored}}));
}

void TstField::fieldNotFound_data()
{
    QTest::addColumn<QString>("dataset");
    QTest::newRow("table") << "Profil";
    QTest::newRow("query") << "QProfil";
    QTest::newRow("closed dataset") << "QDavirid";
}

// OpenData() is not called: the lookup has to fail on the name alone, with a message that begins
// with the dataset's name.
void TstField::fieldNotFound()
{
    QFETCH(QString, dataset);
    TData data;
    Dataset *ds = datasetByName(data, dataset);
    QVERIFY(ds);
    QCOMPARE(errorOf([&] { ds->fieldByName("X"); }), dataset + ": Field 'X' not found");
}

// The variant functions refuse null, unlike the Field getters, which read an empty money field as
// zero or empty text.
void TstField::nullVariantConversion()
{
    BdFixture fx;
    fx.addProfil("p", 10, {}, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    const QVariant empty = data.Profil.fieldValue("PPrice2");
    QVERIFY(empty.isNull());
    QCOMPARE(errorOf([&] { variantToText(empty); }),
             QStringLiteral("Could not convert variant of type (Null) into type (String)"));
    QCOMPARE(errorOf([&] { variantToInteger(empty); }),
             QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    // No rows: every value is null.
    QVERIFY(data.QDavirid.fieldValue("ID").isNull());
    // The fixture adds no row for this query, and the null it yields gives the same error as an
    // empty field in an existing row.
    QCOMPARE(errorOf([&] { variantToInteger(data.QDavirid.fieldValue("ID")); }),
             QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    QCOMPARE(variantToText(data.Profil.fieldValue("PName")), QStringLiteral("p"));
}

// Three forms of one amount: 1234567.5 in ru_RU is "1234567,5" as plain text, gains two decimals
// for editing, and gets grouping and the currency sign only for display.
void TstField::moneyTextForms_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("floatText"); // PMaxSq = 2.75
    // The expected texts need the no-break space; an ordinary one looks the same in a failure
    // message but doesn't compare equal.
    const QString nb(QChar(0x00A0));
    QTest::newRow("ru_RU") << "ru_RU" << 12.5 << "12,5" << QString("12,50" + nb + "р.") << "12,50"
                           << "2,75";
    QTest::newRow("ru_RU grouping only on display")
        << "ru_RU" << 1234567.5 << "1234567,5"
        << QString("1" + nb + "234" + nb + "567,50" + nb + "р.") << "1234567,50"
        << "2,75";
    QTest::newRow("en_US") << "en_US" << 1234.5 << "1234.5"
                           << "р.1,234.50"
                           << "1234.50"
                           << "2.75";
    // Only the display form puts a negative amount in parentheses; the other two keep the minus
    // sign.
    QTest::newRow("en_US negative") << "en_US" << -12.5 << "-12.5"
                                    << "(р.12.50)"
                                    << "-12.50"
                                    << "2.75";
    QTest::newRow("C") << "C" << 12.5 << "12.5"
                       << "12.50р."
                       << "12.50"
                       << "2.75";
}

void TstField::moneyTextForms()
{
    QFETCH(QString, locale);
    QFETCH(double, price);
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    QFETCH(QString, floatText);
    // Replaces the default set for the test, and must come before the first value is formatted.
    QLocale::setDefault(QLocale(locale));
    BdFixture fx;
    fx.addProfil("p", price, 8, 2000, 2.75, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    // The table and the query over it must format alike, and displayTextAt() for row 0 must agree
    // with the field of the current record.
    for (Dataset *ds :
         {static_cast<Dataset *>(&data.Profil), static_cast<Dataset *>(&data.QProfil)}) {
        Field f = ds->fieldByName("PPrice");
        QCOMPARE(f.asString(), text);
        QCOMPARE(f.displayText(), display);
        QCOMPARE(f.editText(), edit);
        QCOMPARE(f.asCurrency(), Currency::fromDouble(price));
        QCOMPARE(ds->displayTextAt(0, f.index()), display);
        // a float field has no currency form
        QCOMPARE(ds->fieldByName("PMaxSq").displayText(), floatText);
        QCOMPARE(ds->fieldByName("PMaxSq").editText(), floatText);
    }
}

// Null gives zero from the numeric getters but empty text, not a formatted zero, so an empty price
// stays distinguishable on screen.
void TstField::emptyMoneyReadsZero()
{
    BdFixture fx;
    fx.addProfil("p", 10, {}, 2000, 2.0, 4);
    TData data;
    data.setExecutableFile(fx.exeFile());
    data.OpenData();
    Field f = data.QProfil.fieldByName("PPrice2");
    QVERIFY(f.isNull());
    QCOMPARE(f.asFloat(), 0.0);
    QCOMPARE(f.asCurrency(), Currency{});
    QCOMPARE(f.asInteger(), 0);
    QCOMPARE(f.asString(), QString());
    QCOMPARE(f.displayText(), QString());
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include has to
// follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstField)
#include "tst_field.moc"
