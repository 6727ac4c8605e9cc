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

// The table files as created: columns, checks and indexes.
class TstSchema : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each data row, so the locale is put back
    // even when a comparison has ended the test early.
    void init() { m_locale.apply(); }
    void cleanup() { m_locale.restore(); }

    void storedSchema_data();
    void storedSchema();

private:
    RussianLocale m_locale;
};

void TstSchema::storedSchema_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("indexes"); // must be there; others may be added for speed

    const QString int32 = " range -2147483648..2147483647";
    QTest::newRow("Profil") << "Profil"
                            << QStringList{"ID INTEGER key",
                                           "PName TEXT size 50 required",
                                           "PPrice REAL required",
                                           "PPrice2 REAL",
                                           "PMaxSq REAL",
                                           "PMaxWidth REAL",
                                           "PMas REAL"}
                            << QStringList{"ProfilIndex1 unique (ID)", "INDName (PName NOCASE)"};
    QTest::newRow("Mexanixm") << "Mexanixm"
                              << QStringList{"MName TEXT size 50",
                                             "MPrice REAL",
                                             "MMass INTEGER range -32768..32767",
                                             "ID INTEGER key"}
                              << QStringList{};
    QTest::newRow("Lock") << "Lock"
                          << QStringList{"LName TEXT size 50 required",
                                         "LPrice REAL required",
                                         "LComent TEXT",
                                         "ID INTEGER key"}
                          << QStringList{};
    QTest::newRow("Atribute") << "Atribute"
                              << QStringList{"AName TEXT size 50",
                                             "APrice REAL",
                                             "AComent TEXT",
                                             "APercent INTEGER 0/1",
                                             "ID INTEGER key"}
                              << QStringList{};
    QTest::newRow("Davirid") << "Davirid"
                             << QStringList{"ID INTEGER key",
                                            "ZID INTEGER" + int32,
                                            "RWidth INTEGER" + int32 + " required",
                                            "RHeigth INTEGER" + int32 + " required",
                                            "RProfil TEXT size 255",
                                            "RMexanizm TEXT size 255",
                                            "RLock TEXT size 255",
                                            "RAtributs TEXT size 255",
                                            "RPrice REAL required",
                                            "RColor TEXT size 255",
                                            "PSelfPrice REAL"}
                             << QStringList{"_tamzid (ZID)"};
    QTest::newRow("Zakaz") << "Zakaz"
                           << QStringList{"ZID INTEGER key",
                                          "ZNumber REAL",
                                          "ZName TEXT size 255",
                                          "ZAdres TEXT size 255",
                                          "ZTelephone TEXT size 50",
                                          "ZDateIn TEXT",
                                          "ZDateOut TEXT",
                                          "ZPrice REAL",
                                          "ZAvans REAL",
                                          "ZOstatok REAL",
                                          "ZSelfPrice REAL",
                                          "ZDostavka REAL"}
                           << QStringList{};
}

void TstSchema::storedSchema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, indexes);

    BdFixture fx; // a fresh BD folder
    // The lists are compared whole: an added, missing or reordered column fails, and so does a
    // changed size, range or "required" mark.
    QCOMPARE(storedColumns(fx, table), columns);
    const QStringList stored = storedIndexes(fx, table);
    for (const QString &ix : indexes)
        QVERIFY2(stored.contains(ix), qPrintable(ix + " not among: " + stored.join("; ")));
}

QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
