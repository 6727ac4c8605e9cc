// The settings store: load and save over a temporary settings location.

#include "SettingsFixture.h"

// QtTest runs the private slots as tests, apart from the hooks initTestCase, init and cleanup, and
// fills a test's rows from the slot of the same name ending in _data. The checks go two ways:
// hand-written INI text is loaded and the outcome compared, or values are saved and read back.
// Each call uses a new SettingsStore object, so a value that comes back must have passed through
// the stored settings and not through a member left from the call before.
class TestSettingsStore : public SettingsTestBase
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpPlace(); }
    // Runs before every test function and again before every data row. The rows of maxDiscount
    // need this: "7,5" expects no limit at its start, although the row before it has just stored
    // 15.
    void init() { resetPlace(); }
    // Runs even when a failed check has left the test function early.
    void cleanup() { restoreLocale(); }

    void load_data();
    void load();
    void saveRoundTrip();
    void windowPlacement_data();
    void windowPlacement();
    void windowPlacementRoundTrip();
    void saveFailure();
    void maxDiscount_data();
    void maxDiscount();
};

// The log column holds the calls expected on FakeFields, in order, so it also shows how far a load
// got before it stopped.
void TestSettingsStore::load_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no settings file at all
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("error");

    // The currency in force before the load. A row that expects it afterwards says that the load
    // must leave CurrencyString() alone.
    const QString old = QStringLiteral("¤old");
    QTest::newRow("no key") << QByteArray() << QStringList{"Money=¤old"} << old << QString();
    // FirmName decides whether the stored values count at all. Without it neither Money=$ nor the
    // bad logo name is used, and the only call hands the current currency to the field.
    QTest::newRow("values without FirmName ignored")
        << QByteArray("[General]\nFirmAdres=a\nOptom=\"1,5\"\nMoney=$\nimgFileName=/x/bad.bmp\n")
        << QStringList{"Money=¤old"} << old << QString();
    QTest::newRow("all values, empty logo name")
        << QByteArray("[General]\nFirmName=Фирма\nFirmAdres=Адрес\nTelephone=12-34\n"
                      "Optom=\"2,5\"\nMoney=руб.\nimgFileName=\n")
        << QStringList{"FirmName=Фирма",
                       "FirmAdres=Адрес",
                       "Telephone=12-34",
                       "Optom=2,5",
                       "Money=руб.",
                       "logo="}
        << QStringLiteral("руб.") << QString();
    // A missing key is no error: it reads as an empty string, and the field is still set with it.
    QTest::newRow("FirmName but no Optom")
        << QByteArray("[General]\nFirmName=F\nMoney=$\n")
        << QStringList{"FirmName=F", "FirmAdres=", "Telephone=", "Optom=", "Money=$", "logo="}
        << QStringLiteral("$") << QString();
    // An empty Money is a value like any other and replaces ¤old. QCOMPARE treats the null QString
    // expected here as equal to an empty one.
    QTest::newRow("Money empty") << QByteArray("[General]\nFirmName=F\nMoney=\n")
                                 << QStringList{"FirmName=F",
                                                "FirmAdres=",
                                                "Telephone=",
                                                "Optom=",
                                                "Money=",
                                                "logo="}
                                 << QString() << QString();
    QTest::newRow("logo loaded") << QByteArray(
        "[General]\nFirmName=F\nMoney=€\nimgFileName=/x/logo.bmp\n")
                                 << QStringList{"FirmName=F",
                                                "FirmAdres=",
                                                "Telephone=",
                                                "Optom=",
                                                "Money=€",
                                                "logo=/x/logo.bmp",
                                                "loadLogo=/x/logo.bmp"}
                                 << QStringLiteral("€") << QString();
    // The currency is replaced only after the logo has loaded. Here the Money field has already
    // received €, but the failing logo leaves CurrencyString() at ¤old.
    QTest::newRow("logo fails: currency kept")
        << QByteArray("[General]\nFirmName=F\nMoney=€\nimgFileName=/x/bad.bmp\n")
        << QStringList{"FirmName=F",
                       "FirmAdres=",
                       "Telephone=",
                       "Optom=",
                       "Money=€",
                       "logo=/x/bad.bmp",
                       "loadLogo=/x/bad.bmp"}
        << old << QStringLiteral("logo failed");
    // Written by hand without quotes, "2,5" reads back as a list of two strings.
    QTest::newRow("unquoted list in Optom")
        << QByteArray("[General]\nFirmName=F\nFirmAdres=A\nTelephone=T\nOptom=2,5\nMoney=$\n"
                      "imgFileName=/x/logo.bmp\n")
        << QStringList{"FirmName=F", "FirmAdres=A", "Telephone=T"} << old
        << QStringLiteral("Invalid data type for 'Optom'");
    // FirmName is the first value checked, so a wrong type there stops the load before any field
    // is set and the log stays empty.
    QTest::newRow("byte array in FirmName")
        << QByteArray("[General]\nFirmName=@ByteArray(F)\nMoney=$\n") << QStringList() << old
        << QStringLiteral("Invalid data type for 'FirmName'");
    // The type of imgFileName is checked after the five text fields are set, so their calls remain
    // in the log, while no logo call follows and the currency is kept.
    QTest::newRow("number in imgFileName")
        << QByteArray(
               "[General]\nFirmName=F\nMoney=$\nimgFileName=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
        << QStringList{"FirmName=F", "FirmAdres=", "Telephone=", "Optom=", "Money=$"} << old
        << QStringLiteral("Invalid data type for 'imgFileName'");
}

void TestSettingsStore::load()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, log);
    QFETCH(QString, currency);
    QFETCH(QString, error);

    // Only a null array means "no file"; isEmpty() would not tell it from a file with no text.
    if (!ini.isNull())
        writeIni(ini);
    FakeFields fields;
    QString thrown;
    // The text stays empty when nothing is thrown, so one comparison with the error column covers
    // success and failure, and the log and currency are checked after both.
    try {
        SettingsStore().load(fields);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    QCOMPARE(thrown, error);
    QCOMPARE(fields.log, log);
    QCOMPARE(CurrencyString(), currency);
    // Loading creates the key and writes nothing.
    QVERIFY(settingsExist());
    // Only this row starts without keys of its own; in the others writeIni() has put some there.
    if (ini.isNull())
        QCOMPARE(storedKeys(), QStringList());
}

void TestSettingsStore::saveRoundTrip()
{
    FakeFields fields;
    // Each text holds something the INI format could spoil: quotes with a semicolon, outer spaces
    // with a comma, a leading @ that marks typed values, a comma that would make a list, and
    // nothing at all.
    const QString texts[5] = {QStringLiteral("ООО \"Ставни\"; цех 2"),
                              QStringLiteral("  a, b  "),
                              QStringLiteral("@home"),
                              QStringLiteral("2,5"),
                              QString()};
    for (int i = 0; i < 5; ++i)
        fields.texts[i] = texts[i];
    // The comma puts the logo name to the same test as the texts.
    fields.logo = fixture(QStringLiteral("Лого, 1.bmp"));
    SettingsStore().save(fields);

    // Every value is stored as a string, exactly as held.
    for (const char *name : {"FirmName", "FirmAdres", "Telephone", "Optom", "Money", "imgFileName"})
        QCOMPARE(stored(name).typeId(), int(QMetaType::QString));

    // Fresh fields, so that the comparisons cannot pass on values left from the save.
    FakeFields back;
    SettingsStore().load(back);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(back.texts[i], texts[i]);
    QCOMPARE(back.logo, fields.logo);
    // The last text is Money. Saved empty, it must come back as an empty currency and not leave
    // the earlier one in place.
    QCOMPARE(CurrencyString(), QString());
}

// What a stored window place reads back as; `geometry` empty: nothing usable.
void TestSettingsStore::windowPlacement_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("nothing stored") << QByteArray("[General]\nFirmName=F\n") << QRect() << false;
    QTest::newRow("a place") << QByteArray(
        "[General]\nWindowGeometry=@Rect(10 20 800 600)\nWindowMaximized=false\n")
                             << QRect(10, 20, 800, 600) << false;
    // A negative x is a valid position. QSettings gives the unquoted true back as text, so the
    // store has to convert it to a bool.
    QTest::newRow("maximized") << QByteArray(
        "[General]\nWindowGeometry=@Rect(-5 0 700 500)\nWindowMaximized=true\n")
                               << QRect(-5, 0, 700, 500) << true;
    QTest::newRow("no maximized flag")
        << QByteArray("[General]\nWindowGeometry=@Rect(1 2 700 500)\n") << QRect(1, 2, 700, 500)
        << false;
    // Without @Rect(...) the four numbers are a plain string, which must count as no place rather
    // than as an error.
    QTest::newRow("text, not a rectangle")
        << QByteArray("[General]\nWindowGeometry=10 20 800 600\n") << QRect() << false;
    // The value has the right type but no area, so it is refused as well: a window could not be
    // shown with it.
    QTest::newRow("an empty rectangle")
        << QByteArray("[General]\nWindowGeometry=@Rect(10 20 0 0)\n") << QRect() << false;
}

void TestSettingsStore::windowPlacement()
{
    QFETCH(QByteArray, ini);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximized);
    writeIni(ini);
    const std::optional<WindowPlacement> place = SettingsStore().loadWindowPlacement();
    // An empty QRect in the row stands for "no place expected", so one column gives both the
    // presence and the value.
    QCOMPARE(place.has_value(), !geometry.isEmpty());
    if (place) {
        QCOMPARE(place->geometry, geometry);
        QCOMPARE(place->maximized, maximized);
    }
}

void TestSettingsStore::windowPlacementRoundTrip()
{
    // Kept beside the other settings, which stay as they were and still load.
    writeIni("[General]\nFirmName=ООО\nMoney=руб.\n");
    // The second place overwrites the first and changes both parts: the flag goes from false to
    // true, and x becomes -1200, as on a screen left of the main one.
    for (const WindowPlacement &place : {WindowPlacement{QRect(30, 40, 900, 650), false},
                                         WindowPlacement{QRect(-1200, 15, 640, 480), true}}) {
        SettingsStore().saveWindowPlacement(place);
        QCOMPARE(SettingsStore().loadWindowPlacement(), std::optional<WindowPlacement>(place));
    }
    FakeFields fields;
    SettingsStore().load(fields);
    QCOMPARE(fields.texts[0], QStringLiteral("ООО"));
    QCOMPARE(CurrencyString(), QStringLiteral("руб."));
}

// The largest discount a salesperson may give: none by default, a per cent from 0 to 100
// stored as typed, anything else refused with nothing stored.
void TestSettingsStore::maxDiscount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("limit"); // -1: no limit
    QTest::addColumn<bool>("refused");

    QTest::newRow("empty: no limit") << QString() << -1.0 << false;
    QTest::newRow("15") << QStringLiteral("15") << 15.0 << false;
    // Outer spaces are dropped and the comma is taken as the decimal sign, so " 7,5 " gives 7.5.
    QTest::newRow("7,5") << QStringLiteral(" 7,5 ") << 7.5 << false;
    // Zero is a limit of its own and must not be mistaken for "no limit".
    QTest::newRow("0: no discount at all") << QStringLiteral("0") << 0.0 << false;
    QTest::newRow("above 100") << QStringLiteral("150") << -1.0 << true;
    QTest::newRow("below 0") << QStringLiteral("-1") << -1.0 << true;
    QTest::newRow("not a number") << QStringLiteral("много") << -1.0 << true;
}

void TestSettingsStore::maxDiscount()
{
    QFETCH(QString, typed);
    QFETCH(double, limit);
    QFETCH(bool, refused);

    QVERIFY(!SettingsStore().maxDiscountPercent()); // none by default
    QString error;
    try {
        SettingsStore().setMaxDiscount(typed);
    } catch (const AppError &e) {
        error = e.text();
    }
    QCOMPARE(!error.isEmpty(), refused);
    if (refused) {
        QVERIFY2(error.contains(QStringLiteral("от 0 до 100")), qPrintable(error));
        // The refusal has to come before anything is written, so the key must not exist at all.
        QVERIFY(!stored("MaxDiscount").isValid());
    }
    const std::optional<double> back = SettingsStore().maxDiscountPercent();
    // The limit 0 expects a value and -1 expects none, hence >= and not >.
    QCOMPARE(back.has_value(), limit >= 0);
    if (back)
        QCOMPARE(*back, limit);
}

void TestSettingsStore::saveFailure()
{
    // The settings file's place is taken by a folder: nothing can be written. (A file of its
    // own: QSettings keeps the unwritten values of a path in its process-wide cache.)
    const QString blocked = fixture(QStringLiteral("blocked.ini"));
    // A folder at the very path of the settings file keeps QSettings from writing there.
    QVERIFY(QDir().mkpath(blocked));
    FakeFields fields;
    fields.texts[0] = QStringLiteral("F");
    QString thrown;
    try {
        SettingsStore(blocked).save(fields);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    // The failure must reach the caller as an AppError that names the key, here the first one.
    QCOMPARE(thrown, QStringLiteral("Failed to set data for 'FirmName'"));
}

// The class is declared in this .cpp, so its moc code has to be included below as well.
QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
