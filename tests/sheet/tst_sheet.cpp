/*
 * Checks how a SheetTable becomes CSV bytes and, when SHUTTER_REPORTS is defined, an XLSX
 * workbook. CSV writing and reading are first tested apart against hand-written bytes, then joined
 * in a round trip. The workbook is written to a temporary folder, unpacked with zipEntries() and
 * searched for pieces of its XML. The table from everyKind() serves both formats, so a change to
 * its values also changes the expected bytes and cells.
 */
#include "sheet/Csv.h"
#ifdef SHUTTER_REPORTS
#include "ZipEntries.h"
#include "base/AppError.h"
#include "sheet/xlsx/XlsxFile.h"
#endif

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lets a SheetTable pass through addColumn() and QFETCH, which work with meta types.
Q_DECLARE_METATYPE(SheetTable)

namespace {

using K = SheetColumn::Kind;

// The UTF-8 byte order mark, expected in front of all written CSV.
const QByteArray kBom("\xEF\xBB\xBF");

// One column of each kind used here, with a plain row, a row of negative values and a row of
// nulls. The last row keeps a money value of 0.0, to show that zero is written while null leaves
// the cell empty.
SheetTable everyKind()
{
    return SheetTable{QStringLiteral("Профили"),
                      {{"Имя", K::Text},
                       {"Кол-во", K::Integer},
                       {"Сумма", K::Money},
                       {"Доля", K::Number},
                       {"Дата", K::Date}},
                      {{"Профиль", 1234567, 1234.5, 0.125, QDate(2026, 3, 1)},
                       {"Сталь", -3, -12.5, -0.0, QDate(2026, 12, 31)},
                       {QVariant(), QVariant(), 0.0, QVariant(), QVariant()}}};
}

} // namespace

class TstSheet : public QObject
{
    Q_OBJECT
private slots:
    void csvBytes_data();
    void csvBytes();
    void csvRead_data();
    void csvRead();
    void csvRoundTrip();
#ifdef SHUTTER_REPORTS
    // These slots exist only when SHUTTER_REPORTS is defined, like the bodies and the includes
    // they need.
    void sheetName_data();
    void sheetName();
    void xlsxContent();
    void xlsxUnwritable();
#endif
};

void TstSheet::csvBytes_data()
{
    QTest::addColumn<SheetTable>("table");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QByteArray>("bytes");
    // Money takes two decimals (1234.5 gives 1234,50), a plain number only those it needs (0.125
    // gives 0,125), and -0.0 loses its sign.
    QTest::newRow("Russian: decimal comma, no grouping")
        << everyKind() << QLocale(QLocale::Russian, QLocale::Russia)
        << kBom
               + QStringLiteral("Имя;Кол-во;Сумма;Доля;Дата\r\n"
                                "Профиль;1234567;1234,50;0,125;01.03.2026\r\n"
                                "Сталь;-3;-12,50;0;31.12.2026\r\n"
                                ";;0,00;;\r\n")
                     .toUtf8();
    // Only the decimal sign follows the locale; the semicolons and the day.month.year dates stay
    // the same.
    QTest::newRow("English: decimal point, no grouping")
        << everyKind() << QLocale(QLocale::English, QLocale::UnitedStates)
        << kBom
               + QStringLiteral("Имя;Кол-во;Сумма;Доля;Дата\r\n"
                                "Профиль;1234567;1234.50;0.125;01.03.2026\r\n"
                                "Сталь;-3;-12.50;0;31.12.2026\r\n"
                                ";;0.00;;\r\n")
                     .toUtf8();
    // Quotes are put around a field with a semicolon, a quote, a CR or LF, or a space at either
    // end; a space inside does not call for them. Inner quotes are doubled, so a lone quote
    // becomes four.
    QTest::newRow("quoting") << SheetTable{"t",
                                           {{"a;b", K::Text}, {"plain", K::Text}},
                                           {{"x;y", "say \"hi\""},
                                            {"two\nlines", "cr\rhere"},
                                            {" lead", "trail "},
                                            {"in side", "\""}}}
                             << QLocale(QLocale::Russian, QLocale::Russia)
                             << kBom
                                    + QByteArray("\"a;b\";plain\r\n"
                                                 "\"x;y\";\"say \"\"hi\"\"\"\r\n"
                                                 "\"two\nlines\";\"cr\rhere\"\r\n"
                                                 "\" lead\";\"trail \"\r\n"
                                                 "in side;\"\"\"\"\r\n");
    QTest::newRow("headings only") << SheetTable{"t", {{"Имя", K::Text}}, {}} << QLocale::c()
                                   << kBom + QStringLiteral("Имя\r\n").toUtf8();
}

void TstSheet::csvBytes()
{
    QFETCH(SheetTable, table);
    QFETCH(QLocale, locale);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Csv::write(table, locale), bytes);
}

void TstSheet::csvRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QString>("error");
    QTest::newRow("BOM, CR LF") << kBom + QByteArray("a;b\r\n1;2\r\n")
                                << QList<QStringList>{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2}
                                << QString();
    // A line with a single semicolon is a record of two empty fields, and the last record counts
    // without a line end.
    QTest::newRow("LF, no last line end, empty fields")
        << QByteArray("a;;b\n;\nc") << QList<QStringList>{{"a", "", "b"}, {"", ""}, {"c"}}
        << QList<int>{1, 2, 3} << QString();
    QTest::newRow("quoted line breaks keep the line count")
        << QByteArray("\"x\ny\";\"a;\"\"b\"\"\"\r\nnext\r\n\r\nlast\r\n")
        << QList<QStringList>{{"x\ny", "a;\"b\""}, {"next"}, {"last"}} << QList<int>{1, 3, 5}
        << QString();
    QTest::newRow("unclosed quotes")
        << QByteArray("a\nb;\"open\nstill\n") << QList<QStringList>{} << QList<int>{}
        << "строка 2: кавычки поля не закрыты до конца файла";
    QTest::newRow("not UTF-8")
        << QByteArray("a\nb\n\xcf\xf0\xee\xf4\xe8\xeb\xfc;1\n") << QList<QStringList>{}
        << QList<int>{} << "строка 3: текст не в кодировке UTF-8; сохраните файл как CSV в UTF-8";
}

void TstSheet::csvRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    QFETCH(QString, error);
    const Csv::Records r = Csv::read(bytes);
    QCOMPARE(r.error, error);
    // After an error only the message is checked, so the records and lines of the failing rows are
    // never compared.
    if (error.isEmpty()) {
        QCOMPARE(r.records, records);
        QCOMPARE(r.lines, lines);
    }
}

void TstSheet::csvRoundTrip()
{
    const SheetTable t = everyKind();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const Csv::Records r = Csv::read(Csv::write(t, ru));
    QCOMPARE(r.error, QString());
    // One record more than the rows, for the headings; this is why row i is looked up at i + 1
    // below.
    QCOMPARE(r.records.size(), t.rows.size() + 1);
    // Reading gives back text only, so each field is compared with the text valueText() makes of
    // the original value, not with the value itself.
    for (int i = 0; i < t.rows.size(); ++i)
        for (int c = 0; c < t.columns.size(); ++c)
            QCOMPARE(r.records.at(i + 1).at(c),
                     Csv::valueText(t.rows.at(i).at(c), t.columns.at(c).kind, ru));
}

#ifdef SHUTTER_REPORTS
void TstSheet::sheetName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::newRow("as it is") << "Профили" << QStringList{} << "Профили";
    // Each character that a sheet name may not contain becomes a space.
    QTest::newRow("forbidden characters")
        << "a/b\\c[d]e:f*g?h" << QStringList{} << "a b c d e f g h";
    QTest::newRow("apostrophes at the ends") << "'x'" << QStringList{} << "x";
    // Excel allows at most 31 characters in a sheet name.
    QTest::newRow("too long") << QString(40, 'w') << QStringList{} << QString(31, 'w');
    QTest::newRow("empty") << "" << QStringList{} << "Лист";
    // The number goes up until the name is free: the plain name is taken in another letter case
    // and (2) is taken too, so (3) is used.
    QTest::newRow("taken, letter case ignored")
        << "Итоги" << QStringList{"итоги", "Итоги (2)"} << "Итоги (3)";
    // The title is cut further to make room for the suffix: 27 letters and the 4 characters of "
    // (2)" make 31.
    QTest::newRow("long and taken")
        << QString(40, 'w') << QStringList{QString(31, 'w')} << QString(27, 'w') + " (2)";
}

void TstSheet::sheetName()
{
    QFETCH(QString, title);
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    QCOMPARE(XlsxFile::sheetName(title, taken), name);
}

void TstSheet::xlsxContent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("отчёт.xlsx");
    // A file already at the path must be replaced by the workbook, not refused or added to.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    SheetTable quoted{"Итоги", {{"a;b", K::Text}}, {{"x \"y\" <z> & w"}}};
    // The same table twice, so the writer itself has to find the second sheet a free name.
    XlsxFile::write(path, {everyKind(), quoted, quoted});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QMap<QString, QByteArray> files = zipEntries(f.readAll());
    QVERIFY2(files.contains("xl/workbook.xml"), qPrintable(files.keys().join(' ')));
    const QString book = QString::fromUtf8(files.value("xl/workbook.xml"));
    QVERIFY2(book.contains("name=\"Профили\"") && book.contains("name=\"Итоги\"")
                 && book.contains("name=\"Итоги (2)\""),
             qPrintable(book));
    const QString strings = QString::fromUtf8(files.value("xl/sharedStrings.xml"));
    // In the XML text &, < and > must be escaped, while the quotes stay as they are.
    for (const QString &s :
         {"Имя", "Кол-во", "Профиль", "Сталь", "a;b", "x \"y\" &lt;z&gt; &amp; w"})
        QVERIFY2(strings.contains(QStringLiteral("<t>%1</t>").arg(s)),
                 qPrintable(s + " in " + strings));
    // The first sheet is everyKind(). Its headings fill row 1, so the first data row is row 2 and
    // 1234567 stands in B2. The date 1 March 2026 is day 46082.
    const QString sheet = QString::fromUtf8(files.value("xl/worksheets/sheet1.xml"));
    // Whole numbers, money, numbers and dates (days since 30.12.1899) as numbers; the empty cells left out.
    for (const QString &cell : {"<c r=\"B2\"><v>1234567</v>",
                                "<v>1234.5</v>",
                                "<v>0.125</v>",
                                "<v>46082</v>",
                                "<c r=\"B3\"><v>-3</v>",
                                "<v>-12.5</v>"})
        QVERIFY2(sheet.contains(cell), qPrintable(cell + " in " + sheet));
    // Row 4 is the row of nulls, where the text and the whole number must have no cell at all.
    QVERIFY(!sheet.contains("r=\"A4\""));
    QVERIFY(!sheet.contains("r=\"B4\""));
    // Nothing but the file is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"отчёт.xlsx"});
}

void TstSheet::xlsxUnwritable()
{
    QTemporaryDir dir;
    // The parent folder does not exist, and write() is expected to throw rather than create it.
    const QString path = dir.filePath("нет/отчёт.xlsx");
    try {
        XlsxFile::write(path, {everyKind()});
        QFAIL("written into a folder that is not there");
    } catch (const AppError &e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Не удалось записать файл «%1»")
                                         .arg(QDir::toNativeSeparators(path))),
                 qPrintable(e.text()));
    }
    // Folders are listed too, so neither a stray file nor a newly made folder goes unnoticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
}
#endif

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstSheet)
#include "tst_sheet.moc"
