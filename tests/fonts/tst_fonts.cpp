/*
 * Checks that the dialog font and the families MS Sans Serif and Arial are matched to Liberation
 * Sans at the requested pixel size, each data row carrying a function that builds its font only
 * when the test body calls it.
 */
#include "fonts/DesignFonts.h"

#include <QFontInfo>
#include <QtTest>

#include <functional>

class TestFonts : public QObject
{
    Q_OBJECT

private slots:
    void designFontsResolveToLiberationSans_data();
    void designFontsResolveToLiberationSans();
};

void TestFonts::designFontsResolveToLiberationSans_data()
{
    QTest::addColumn<std::function<QFont()>>("font");
    QTest::addColumn<int>("pixelSize");
    // The dialog font first: it must resolve with nothing set up before it.
    QTest::newRow("dialog font") << std::function<QFont()>(dialogFont) << 11;
    for (const char *family : {"MS Sans Serif", "Arial"}) {
        QTest::newRow(family) << std::function<QFont()>([family] {
            ensureDesignFonts();
            QFont f(QString::fromLatin1(family));
            f.setPixelSize(13);
            return f;
        }) << 13;
    }
}

void TestFonts::designFontsResolveToLiberationSans()
{
    QFETCH(std::function<QFont()>, font);
    QFETCH(int, pixelSize);
    // QFontInfo describes the font actually matched, whereas QFont would just repeat the requested
    // family.
    const QFontInfo info(font());
    QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(info.pixelSize(), pixelSize);
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
