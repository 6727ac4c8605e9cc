// Settings store and settings dialog: load/save over a temporary settings location, the
// first-start values, the logo picture types and the dialog's commands.

#include "Metafiles.h"

#include "data/AppError.h"
#include "data/ErrorGuard.h"
#include "data/NumText.h"
#include "data/SettingsStore.h"
#include "dialogs/PictureLoader.h"
#include "dialogs/TfmOptions.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records what the store does to the fields, in order.
class FakeFields : public ISettingsFields
{
public:
    // Indexes by the numeric value of SettingsField, so the enum's order must match texts and
    // names: 0 to 4 for FirmName, FirmAdres, Telephone, Optom and Money.
    QString fieldText(SettingsField field) const override { return texts[int(field)]; }
    void setFieldText(SettingsField field, const QString &text) override
    {
        texts[int(field)] = text;
        // The entry is built as "name=text" with the stored key's name, so an expected log can be
        // read side by side with the INI text of the same row.
        log << names[int(field)] + QLatin1Char('=') + text;
    }
    QString logoFileName() const override { return logo; }
    void setLogoFileName(const QString &file) override
    {
        logo = file;
        log << QStringLiteral("logo=") + file;
    }
    void loadLogo(const QString &file) override
    {
        // Logged before the check for "bad", so the log also shows an attempt that then throws. A
        // test triggers the failure simply by putting "bad" somewhere in the logo's name; no file
        // is opened here.
        log << QStringLiteral("loadLogo=") + file;
        if (file.contains(QLatin1String("bad")))
            throw AppError(QStringLiteral("logo failed"));
    }

    QString texts[5];
    QString logo;
    QStringList log;
    const QString names[5] = {QStringLiteral("FirmName"), QStringLiteral("FirmAdres"),
                              QStringLiteral("Telephone"), QStringLiteral("Optom"),
                              QStringLiteral("Money")};
};

// QVERIFY2 in a helper returns only from the helper: when the file can't be opened the failure is
// recorded, but the calling test goes on. The QFile closes at the end of the scope, so the bytes
// are on disk before the caller loads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

QImage solidImage(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The conversion to RGB32 gives opaque pixels whatever the source format, so they can be compared
// with qRgb(). An image without pixels also counts as white; check the size first, as
// clearThenOk() does.
bool allWhite(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Guards a test step that must not block on a FIFO: when the step has not finished after
// a few seconds, a writer opens and closes the FIFO, which lets a blocked reader go on, and
// the guard remembers that it had to.
class FifoWatchdog
{
public:
    // An empty name starts no thread, and finish() then returns false, so a test can create the
    // guard for cases without a FIFO too. The thread starts in the constructor's body, after the
    // mutex, the condition and the flags declared below m_thread have been built.
    explicit FifoWatchdog(const QString &fifo) : m_fifo(QFile::encodeName(fifo))
    {
        if (!m_fifo.isEmpty())
            m_thread = std::thread([this] { watch(); });
    }
    // Covers a test that leaves early, for example through a failed QVERIFY: destroying a
    // std::thread that is still joinable would end the process. A second call after an explicit
    // finish() does no harm, because the thread is no longer joinable.
    ~FifoWatchdog() { finish(); }
    // Ends the watch; true when the step had blocked.
    bool finish()
    {
        {
            // The flag changes under the mutex, so the watcher can't test it, find it false and
            // then miss the wake-up. The inner scope releases the mutex before the join; watch()
            // needs it to return from its wait, and joining while holding it would deadlock.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        // Read after the join, so the value is final. It is set by the five-second limit alone: a
        // step that was merely slower than that is reported as blocked as well.
        return m_fired;
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        // wait_for() gives back the predicate's value: true means finish() came within five
        // seconds, and the FIFO is then left untouched. The lock is released while waiting, which
        // lets finish() set m_done.
        if (m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_done; }))
            return;
        m_fired = true;
        while (!m_done) {
            // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody has it open
            // for reading, so the watcher can't get stuck itself. Success means a reader is there;
            // closing the descriptor again gives that reader an end of file instead of an endless
            // wait.
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            // Pauses 50 ms between attempts but waits on the condition rather than sleeping, so
            // finish() can end the loop at once. This matters when the step was slow for another
            // reason and no reader ever opens the FIFO.
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
        }
    }

    QByteArray m_fifo;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired = false;
};

} // namespace

// QtTest runs the private slots: a slot ending in _data supplies the rows for the slot of the same
// name, and init() and cleanup() run around each row. The tests share the temporary folder, the
// process-wide locale and currency string, and the error sink, so a test that changes one of these
// relies on init() and cleanup() to put it back.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void load_data();
    void load();
    void saveRoundTrip();
    void saveFailure();
    void firstStartThreshold_data();
    void firstStartThreshold();

    void loadPicture_data();
    void loadPicture();
    void hostileLogoFile_data();
    void hostileLogoFile();
    void damagedMetafile_data();
    void damagedMetafile();

    void dialogLayout();
    void dialogFocus();
    void centredOnMainWindow();
    void dialogFirstStart();
    void valuesForOtherWindows();
    void chooseLogoThenCancel();
    void chooseUnloadableLogo();
    void clearThenOk();
    void unreadableLogoAtStartup();
    void saveFailureKeepsDialogOpen();
    void serverField();
    void pictureDialog();

private:
    // Must be the path the store itself works out below m_dir; initTestCase() compares the two
    // before any test depends on it.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("SoftWare/Davirid.ini")); }
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    void writeIni(const QByteArray &text);
    // Returns an invalid QVariant for a key that isn't in the file. That lets a test tell "never
    // written" from "written as an empty string", a difference toString() would hide.
    QVariant stored(const char *name) const;

    QTemporaryDir m_dir;
    // Texts received by the error sink since the last init(). Errors reported by guarded() and by
    // the dialog's own commands both end up here, so a test can check the exact messages and their
    // number.
    QStringList m_errors;
};

void TestSettings::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The user's own settings are never touched: the user-scope INI location is the
    // temporary folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    // Proves that setPath() took effect for the store. When a check in initTestCase() fails,
    // QtTest runs none of the test functions, so none of them can write to another location.
    QCOMPARE(SettingsStore().location(), iniPath());
    setErrorSink([this](const QString &text) { m_errors << text; });
}

void TestSettings::init()
{
    // saveFailureKeepsDialogOpen() puts a folder in the place of the settings file. If that test
    // stops halfway, the folder is still there: remove() deals with a file, rmdir() with an empty
    // folder, and whichever doesn't apply fails without consequence. The parent folder is made
    // again because QFile doesn't create one for writeIni().
    QFile::remove(iniPath());
    QDir().rmdir(iniPath());
    QDir().mkpath(m_dir.filePath(QStringLiteral("SoftWare")));
    // Fixes the decimal separator: under the Russian locale the first-start threshold is written
    // "2,5". firstStartThreshold() sets another locale for some of its rows.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // A marker no settings row contains. If it is still there after a load, the load left the
    // currency string alone; the same text in the Money field shows that the field was filled from
    // the current string.
    CurrencyString() = QStringLiteral("¤old");
    m_errors.clear();
}

void TestSettings::cleanup()
{
    QLocale::setDefault(QLocale::system());
    resetCurrencyString();
}

void TestSettings::writeIni(const QByteArray &text)
{
    writeFile(iniPath(), text);
}

QVariant TestSettings::stored(const char *name) const
{
    return QSettings(iniPath(), QSettings::IniFormat).value(QLatin1String(name));
}

// The log column holds the exact calls in order, so these rows also fix the sequence in which
// load() works: the five texts, then the logo's name, then the logo itself, and last the currency
// string.
void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no settings file at all
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("error");

    const QString old = QStringLiteral("¤old");
    QTest::newRow("no key") << QByteArray() << QStringList{"Money=¤old"} << old << QString();
    // FirmName decides whether the stored values count. Without it the other keys are ignored,
    // including a logo name that would throw in FakeFields; the empty error column shows that the
    // logo isn't tried.
    QTest::newRow("values without FirmName ignored")
        << QByteArray("[General]\nFirmAdres=a\nOptom=\"1,5\"\nMoney=$\nimgFileName=/x/bad.bmp\n")
        << QStringList{"Money=¤old"} << old << QString();
    // An empty logo name is handed on, but no loadLogo follows it. Optom is quoted because
    // QSettings splits an unquoted value at its commas.
    QTest::newRow("all values, empty logo name")
        << QByteArray("[General]\nFirmName=Фирма\nFirmAdres=Адрес\nTelephone=12-34\n"
                      "Optom=\"2,5\"\nMoney=руб.\nimgFileName=\n")
        << QStringList{"FirmName=Фирма", "FirmAdres=Адрес", "Telephone=12-34", "Optom=2,5",
                       "Money=руб.", "logo="}
        << QStringLiteral("руб.") << QString();
    // Once FirmName exists, a missing key gives an empty text. Optom therefore becomes empty here
    // and isn't replaced by the first-start threshold.
    QTest::newRow("FirmName but no Optom")
        << QByteArray("[General]\nFirmName=F\nMoney=$\n")
        << QStringList{"FirmName=F", "FirmAdres=", "Telephone=", "Optom=", "Money=$", "logo="}
        << QStringLiteral("$") << QString();
    // A stored empty Money is a valid choice: the currency string becomes empty instead of staying
    // at the marker.
    QTest::newRow("Money empty")
        << QByteArray("[General]\nFirmName=F\nMoney=\n")
        << QStringList{"FirmName=F", "FirmAdres=", "Telephone=", "Optom=", "Money=", "logo="}
        << QString() << QString();
    QTest::newRow("logo loaded")
        << QByteArray("[General]\nFirmName=F\nMoney=€\nimgFileName=/x/logo.bmp\n")
        << QStringList{"FirmName=F", "FirmAdres=", "Telephone=", "Optom=", "Money=€",
                       "logo=/x/logo.bmp", "loadLogo=/x/logo.bmp"}
        << QStringLiteral("€") << QString();
    // The exception from loadLogo leaves the five fields and the logo's name filled, but the
    // currency string still holds the marker. It must therefore be assigned after the logo has
    // loaded, not together with the Money field.
    QTest::newRow("logo fails: currency kept")
        << QByteArray("[General]\nFirmName=F\nMoney=€\nimgFileName=/x/bad.bmp\n")
        << QStringList{"FirmName=F", "FirmAdres=", "Telephone=", "Optom=", "Money=€",
                       "logo=/x/bad.bmp", "loadLogo=/x/bad.bmp"}
        << old << QStringLiteral("logo failed");
    // Written by hand without quotes, "2,5" reads back as a list of two strings.
    QTest::newRow("unquoted list in Optom")
        << QByteArray("[General]\nFirmName=F\nFirmAdres=A\nTelephone=T\nOptom=2,5\nMoney=$\n"
                      "imgFileName=/x/logo.bmp\n")
        << QStringList{"FirmName=F", "FirmAdres=A", "Telephone=T"} << old
        << QStringLiteral("Invalid data type for 'Optom'");
    // @ByteArray(...) is how QSettings writes a QByteArray, so the value isn't a string although
    // it would convert to one. FirmName is the first value read, hence the empty log.
    QTest::newRow("byte array in FirmName")
        << QByteArray("[General]\nFirmName=@ByteArray(F)\nMoney=$\n") << QStringList() << old
        << QStringLiteral("Invalid data type for 'FirmName'");
    // The type of imgFileName is checked after the five texts have been set but before the logo's
    // name is passed on: the log ends at Money, and the currency string keeps the marker.
    QTest::newRow("number in imgFileName")
        << QByteArray("[General]\nFirmName=F\nMoney=$\nimgFileName=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
        << QStringList{"FirmName=F", "FirmAdres=", "Telephone=", "Optom=", "Money=$"} << old
        << QStringLiteral("Invalid data type for 'imgFileName'");
}

void TestSettings::load()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, log);
    QFETCH(QString, currency);
    QFETCH(QString, error);

    // Null and empty differ here: a null array means that no settings file is created, whereas an
    // empty one would create a file without content.
    if (!ini.isNull())
        writeIni(ini);
    FakeFields fields;
    QString thrown;
    try {
        SettingsStore().load(fields);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    QCOMPARE(thrown, error);
    QCOMPARE(fields.log, log);
    QCOMPARE(CurrencyString(), currency);
    // Loading creates the key and writes nothing.
    QVERIFY(QFileInfo::exists(iniPath()));
    if (ini.isNull())
        QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).allKeys(), QStringList());
}

void TestSettings::saveRoundTrip()
{
    FakeFields fields;
    // Each text is awkward for the INI format: quotes and a semicolon, outer spaces with a comma,
    // a leading @ that QSettings uses to mark typed values, a comma that would split the value
    // into a list, and a null string that must come back as an empty string.
    const QString texts[5] = {QStringLiteral("ООО \"Ставни\"; цех 2"), QStringLiteral("  a, b  "),
                              QStringLiteral("@home"), QStringLiteral("2,5"), QString()};
    for (int i = 0; i < 5; ++i)
        fields.texts[i] = texts[i];
    fields.logo = fixture(QStringLiteral("Лого, 1.bmp"));
    SettingsStore().save(fields);

    // Every value is stored as a string, exactly as held.
    for (const char *name : {"FirmName", "FirmAdres", "Telephone", "Optom", "Money", "imgFileName"})
        QCOMPARE(stored(name).typeId(), int(QMetaType::QString));

    FakeFields back;
    SettingsStore().load(back);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(back.texts[i], texts[i]);
    QCOMPARE(back.logo, fields.logo);
    // The fifth text is Money and it was empty, so the load replaces the marker from init() with
    // an empty string.
    QCOMPARE(CurrencyString(), QString());
}

void TestSettings::saveFailure()
{
    // The settings file's place is taken by a folder: nothing can be written. (A file of its
    // own: QSettings keeps the unwritten values of a path in its process-wide cache.)
    const QString blocked = fixture(QStringLiteral("blocked.ini"));
    QVERIFY(QDir().mkpath(blocked));
    FakeFields fields;
    fields.texts[0] = QStringLiteral("F");
    QString thrown;
    try {
        // The store gets an explicit path, apart from the one the other tests use. FirmName is the
        // first value saved, so the save is expected to stop there and name it.
        SettingsStore(blocked).save(fields);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    QCOMPARE(thrown, QStringLiteral("Failed to set data for 'FirmName'"));
}

// The locale shapes only the value used when nothing is stored. A stored threshold is shown as it
// was written, so "2,5" stays "2,5" under en_US and "2.5" stays "2.5" under ru_RU.
void TestSettings::firstStartThreshold_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("threshold");

    QTest::newRow("ru_RU first start") << "ru_RU" << QByteArray() << "2,5";
    QTest::newRow("en_US first start") << "en_US" << QByteArray() << "2.5";
    QTest::newRow("en_US stored value kept")
        << "en_US" << QByteArray("[General]\nFirmName=F\nOptom=\"2,5\"\n") << "2,5";
    QTest::newRow("ru_RU stored value kept")
        << "ru_RU" << QByteArray("[General]\nFirmName=F\nOptom=2.5\n") << "2.5";
}

void TestSettings::firstStartThreshold()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, ini);
    QFETCH(QString, threshold);

    // Must precede the dialog and its load, since the first-start text depends on the default
    // locale. cleanup() sets the locale back.
    QLocale::setDefault(QLocale(locale));
    if (!ini.isNull())
        writeIni(ini);
    TfmOptions dialog;
    dialog.loadSettings();
    QCOMPARE(dialog.edOpt->text(), threshold);
    // Loading never rewrites what is stored.
    QCOMPARE(stored("Optom").toString(), ini.isNull() ? QString() : threshold);
}

void TestSettings::loadPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRgb>("centre");
    QTest::addColumn<QString>("error");

    // Encodes in memory, with the format named by the caller and not taken from a file name. This
    // is what allows the row with BMP bytes under a .jpg name.
    auto encoded = [](const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const QImage red = solidImage(QSize(40, 30), qRgb(255, 0, 0));
    // Zero tells loadPicture() to skip the colour check. The JPEG row needs this because lossy
    // compression may shift the colour slightly, and the failing rows because they have no
    // picture.
    const QRgb none = 0;
    QTest::newRow("bmp") << "logo.bmp" << encoded(red, "bmp") << QSize(40, 30) << qRgb(255, 0, 0)
                         << QString();
    QTest::newRow("BMP, upper-case extension")
        << "LOGO.BMP" << encoded(red, "bmp") << QSize(40, 30) << qRgb(255, 0, 0) << QString();
    QTest::newRow("jpeg") << "logo.jpeg" << encoded(red, "jpeg") << QSize(40, 30) << none
                          << QString();
    QTest::newRow("ico") << "logo.ico" << encoded(solidImage(QSize(16, 16), qRgb(0, 128, 0)), "ico")
                         << QSize(16, 16) << qRgb(0, 128, 0) << QString();
    // The expected size is one less than the numbers given to makeEmf(): 40 × 30 loads as 39 × 29,
    // just as 8193 becomes 8192 in damagedMetafile_data() and 60 × 40 becomes 59 × 39 in
    // pictureDialog(). The WMF row below keeps its 40 × 30.
    QTest::newRow("emf") << "logo.emf" << makeEmf(40, 30, qRgb(255, 0, 0)) << QSize(39, 29)
                         << qRgb(255, 0, 0) << QString();
    QTest::newRow("wmf") << "logo.Wmf" << makeWmf(40, 30, qRgb(0, 0, 255)) << QSize(40, 30)
                         << qRgb(0, 0, 255) << QString();
    QTest::newRow("emf with a description")
        << "described.emf"
        << [] {
               // "Logo" in UTF-16 inside a header of 96 bytes
               QByteArray bytes = makeEmf(40, 30, qRgb(255, 0, 0)).insert(88, "L\0o\0g\0o\0", 8);
               // The 8 inserted bytes lengthen the header from 88 to 96 bytes and the file from
               // 168 to 176, so the header size at offset 4 and the total size at offset 48 must
               // follow. Otherwise the row would fail on those lengths and not test the
               // description.
               bytes = patched32(patched32(bytes, 4, 96), 48, quint32(bytes.size()));
               // The description is given as 4 characters, not 8 bytes, starting at offset 88,
               // where the plain header ended.
               return patched32(patched32(bytes, 60, 4), 64, 88);
           }()
        << QSize(39, 29) << qRgb(255, 0, 0) << QString();
    // A record with consistent lengths, the counterpart of the too-short bitmap in
    // damagedMetafile_data(). Its fixed part takes 80 bytes, the bitmap header 40, so the pixels
    // start at 120. Two pixels of 24 bits fill 6 bytes, padded to 8 per row, which makes 16 bytes
    // for two rows: the four zeros at the end.
    QTest::newRow("emf with a bitmap")
        << "bitmap.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0),
                   emfRecord(81, {0, 0, 1, 1, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020,
                                  2, 2, 40, 2, 2, 1 | 24 << 16, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0}))
        << QSize(39, 29) << qRgb(255, 0, 0) << QString();
    QTest::newRow("text named jpg") << "text.jpg" << QByteArray("not a picture") << QSize(0, 0)
                                    << none << "Unsupported image format";
    // The extension picks the reader, not the content: the bytes are a valid bitmap, yet under
    // .jpg they are refused.
    QTest::newRow("bitmap named jpg") << "bitmap.jpg" << encoded(red, "bmp") << QSize(0, 0) << none
                                      << "Unable to read image data";
    QTest::newRow("text named emf") << "text.emf" << QByteArray(200, 'x') << QSize(0, 0) << none
                                    << "Metafile is not valid";
    QTest::newRow("text named wmf") << "text.wmf" << QByteArray(200, 'x') << QSize(0, 0) << none
                                    << "Metafile is not valid";
    // The message repeats the extension as it is spelled in the file's name, here with a capital
    // P, although known extensions are accepted in either case.
    QTest::newRow("unknown extension") << "logo.Png" << encoded(red, "png") << QSize(0, 0) << none
                                       << "Unknown picture file extension (.Png)";
    QTest::newRow("missing file") << "missing.bmp" << QByteArray() << QSize(0, 0) << none
                                  << "Cannot open file \"%1\". No such file or directory";
}

void TestSettings::loadPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QRgb, centre);
    QFETCH(QString, error);

    const QString path = fixture(name);
    // The fixture folder lasts for the whole run, and the "missing file" row depends on nothing
    // being left under its name.
    QFile::remove(path);
    if (!bytes.isNull())
        writeFile(path, bytes);
    // Stays null when loading throws, and a null pixmap has the size 0 × 0 that the failing rows
    // expect.
    QPixmap picture;
    QString thrown;
    try {
        // The leading :: is required: inside the class, the plain name would find this test slot
        // and not the function under test.
        picture = ::loadPicture(path);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    // arg() is called only where there is a marker to fill, because QString::arg() prints a
    // warning for a string without one.
    QCOMPARE(thrown, error.contains(QLatin1String("%1")) ? error.arg(path) : error);
    QCOMPARE(picture.size(), size);
    if (centre) {
        const QImage image = picture.toImage();
        // Sets the alpha bits to opaque, as qRgb() does, so a picture that carries an alpha
        // channel is compared by colour alone.
        QCOMPARE(image.pixel(size.width() / 2, size.height() / 2) | 0xff000000u, centre);
    }
}

void TestSettings::hostileLogoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // fifo, device link, folder, sparse, picture link
    QTest::addColumn<QString>("error"); // %1: the full path; empty: the picture loads

    const QString notRegular = QStringLiteral(
        "Файл «%1» не является обычным файлом: рисунок читается только из обычного файла.");
    QTest::newRow("FIFO named jpg") << "logo.jpg" << "fifo" << notRegular;
    QTest::newRow("link to /dev/zero named emf") << "zero.emf" << "device link" << notRegular;
    QTest::newRow("link to /dev/zero named WMF") << "zero.WMF" << "device link" << notRegular;
    QTest::newRow("folder named bmp") << "folder.bmp" << "folder" << notRegular;
    // The cap is 32 MB and the file is one byte longer; the size in the message is rounded up to
    // 33, so the text doesn't claim that 32 exceeds 32.
    QTest::newRow("file one byte over the cap")
        << "huge.bmp" << "sparse"
        << QStringLiteral("Файл «%1» слишком велик для рисунка: 33 МБ, допускается не более 32 МБ.");
    // Links as such are allowed; what counts is the file at the other end. This row keeps the
    // check for regular files from being tightened into a ban on links.
    QTest::newRow("link to a bitmap loads") << "link.bmp" << "picture link" << QString();
}

// The logo named by the settings is loaded at start-up: whatever the name points at, start-up
// goes on at once, with a message naming the file.
void TestSettings::hostileLogoFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, error);

    // A folder of its own for each row, so FIFOs, links and the 32 MB file disappear with it and
    // can't meet another test's fixtures.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QLatin1String("device link")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("sparse")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kMaxPictureFileBytes + 1)); // a hole: takes no disk space
    } else {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(dir.filePath(QStringLiteral("real.bmp"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.bmp")), path));
    }
    // FirmName has to be present, otherwise load() would ignore imgFileName and the row would test
    // nothing.
    writeIni("[General]\nFirmName=F\nimgFileName=" + path.toUtf8() + "\n");

    TfmOptions dialog;
    // Created directly before the load, since its five seconds start here, and finished directly
    // after it. A load that blocks on the FIFO is released and then reported as a failure, instead
    // of hanging the whole run.
    FifoWatchdog watchdog(kind == QLatin1String("fifo") ? path : QString());
    const bool loaded = guarded([&] { dialog.loadSettings(); });
    QVERIFY2(!watchdog.finish(), "loading the logo blocked on the FIFO");
    if (error.isEmpty()) {
        QVERIFY(loaded);
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(dialog.logoPicture().size(), QSize(40, 30));
    } else {
        QVERIFY(!loaded);
        QCOMPARE(m_errors, QStringList{error.arg(path)});
        // After a refused logo the built-in picture is shown, but the configured name is kept.
        // unreadableLogoAtStartup() shows the consequence: closing the dialog stores the same name
        // again.
        QCOMPARE(dialog.logoPicture().toImage(), defaultLogoPicture().toImage());
        QCOMPARE(dialog.logoFileName(), path);
    }
}

void TestSettings::damagedMetafile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // %1: the full path

    // Offsets the rows below rely on: the header takes 88 bytes, the brush record 39 starts at 88
    // with its size at 92 and its object number at 96, and extra records go in at 148, where the
    // 20-byte end record otherwise stands.
    const QByteArray emf = makeEmf(40, 30, qRgb(255, 0, 0)); // 168 bytes
    // The placeable header takes the first 22 bytes, so the metafile proper is 80 bytes long, the
    // length the messages quote. Its sizes are counted in 16-bit words, while the messages give
    // bytes and offsets from the start of the file.
    const QByteArray wmf = makeWmf(40, 30, qRgb(0, 0, 255)); // 102 bytes
    const QString damaged = QStringLiteral("Метафайл «%1» повреждён: ");
    // The numbers are joined in as text because arg() would fill the lowest marker first, and %1
    // has to survive until damagedMetafile() puts the path there.
    auto tooLarge = [](int width, int height) {
        return QStringLiteral("Метафайл «%1» задаёт рисунок ") + QString::number(width)
               + QStringLiteral(" × ") + QString::number(height)
               + QStringLiteral(" точек; допускается не более 4096 × 4096.");
    };
    // The arg() calls bind to the second literal only, before the + is applied. Its own %1 to %3
    // are filled here, while the %1 in damaged is left for the path.
    auto recordPastEnd = [&](quint32 type, int at, quint32 size) {
        return damaged + QStringLiteral("запись %1 по смещению %2 длиной %3 байт выходит за конец "
                                        "файла или не кратна 4.").arg(type).arg(at).arg(size);
    };

    // Enhanced metafiles: the header.
    QTest::newRow("emf description offset past the header")
        << "d.emf" << patched32(patched32(emf, 60, 4), 64, 160)
        << damaged + "описание выходит за конец заголовка.";
    // 0x40000000 characters of two bytes make 0x80000000 bytes, one more than a signed 32-bit
    // integer holds. A bounds check done in such an integer would wrap round and let the length
    // pass.
    QTest::newRow("emf description length past the file")
        << "d.emf" << patched32(patched32(emf, 60, 0x40000000), 64, 88)
        << damaged + "описание выходит за конец заголовка.";
    QTest::newRow("emf header size past the file")
        << "d.emf" << patched32(emf, 4, 400)
        << damaged + "длина заголовка 400 байт при длине файла 168 байт.";
    QTest::newRow("emf total size past the file")
        << "d.emf" << patched32(emf, 48, 172)
        << damaged + "заголовок называет длину 172 байт, а в файле 168 байт.";
    QTest::newRow("emf without object table")
        << "d.emf" << patched16(emf, 56, 0) << damaged + "таблица объектов в заголовке пуста.";
    QTest::newRow("emf frame turned inside out")
        << "d.emf" << patched32(emf, 24, 5000) << damaged + "рамка рисунка вывернута.";
    QTest::newRow("emf of 168 bytes asking for 8192 x 8192")
        << "d.emf" << makeEmf(8193, 8193, qRgb(255, 0, 0)) << tooLarge(8192, 8192);
    // The frame is measured in hundredths of a millimetre: 2147483647 × 96 / 2540 gives 81164736
    // pixels at 96 dots per inch. Only the right edge is changed, so the height stays 29.
    QTest::newRow("emf with an absurd frame")
        << "d.emf" << patched32(emf, 32, 0x7fffffff) << tooLarge(81164736, 29);
    // Enhanced metafiles: the records.
    QTest::newRow("emf record size past the end")
        << "d.emf" << patched32(emf, 92, 0x1000) << recordPastEnd(39, 88, 0x1000);
    QTest::newRow("emf record size not a multiple of 4")
        << "d.emf" << patched32(emf, 92, 26) << recordPastEnd(39, 88, 26);
    // A record needs 8 bytes for its type and size alone. The value 4 is a multiple of 4 and lies
    // within the file, so only the lower limit can catch it.
    QTest::newRow("emf record size below 8")
        << "d.emf" << patched32(emf, 92, 4) << recordPastEnd(39, 88, 4);
    // Cuts off the last 20 bytes and corrects the total size to 148. Without the correction the
    // row would fail on the file's length before reaching the missing end record.
    QTest::newRow("emf without an end record")
        << "d.emf" << patched32(emf.left(148), 48, 148) << damaged + "нет записи конца метафайла.";
    QTest::newRow("emf brush beyond the object table")
        << "d.emf" << patched32(emf, 96, 7)
        << damaged + "запись 39 по смещению 88: объект 7 при 2 объектах в заголовке.";
    // The record holds two points in 36 bytes but announces 1000. Its fixed part takes 28 bytes
    // and each point 4, so 28 + 4 × 1000 = 4028 bytes would be needed.
    QTest::newRow("emf line with more points than the record holds")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(87, {0, 0, 10, 10, 1000, 0, 0x000a000a}))
        << damaged + "запись 87 по смещению 148: длина 36 байт, а нужно 4028.";
    // The same record as in loadPicture_data(), now claiming 100 × 100 pixels. A row of 24-bit
    // pixels takes 300 bytes, so 30000 are needed while 16 are present.
    QTest::newRow("emf bitmap with fewer bits than its size")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0),
                   emfRecord(81, {0, 0, 1, 1, 0, 0, 0, 0, 100, 100, 80, 40, 120, 16, 0, 0x00CC0020,
                                  100, 100, 40, 100, 100, 1 | 24 << 16, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0}))
        << damaged + "запись 81 по смещению 148: точек рисунка меньше, чем нужно для 100 × 100.";

    // Windows metafiles.
    QTest::newRow("wmf record size past the end")
        << "d.wmf" << patched32(wmf, 82, 0x7fff)
        << damaged + "запись 1051 по смещению 82 длиной 65534 байт выходит за конец файла или за "
                     "наибольшую запись.";
    QTest::newRow("wmf size past the file")
        << "d.wmf" << patched32(wmf, 28, 1000)
        << damaged + "заголовок называет длину 2000 байт, а в файле 80 байт.";
    // 0x7fffffff words are 4294967294 bytes, which fits an unsigned 32-bit number but not a signed
    // one. The doubling has to be done in a type wide enough for it.
    QTest::newRow("wmf largest record of gigabytes")
        << "d.wmf" << patched32(wmf, 34, 0x7fffffff)
        << damaged + "наибольшая запись в заголовке — 4294967294 байт при длине 80 байт.";
    // A largest record of 5 words allows 10 bytes. The record at offset 60 is 14 bytes long: it
    // lies within the file but breaks the header's own promise.
    QTest::newRow("wmf record larger than the largest")
        << "d.wmf" << patched32(wmf, 34, 5)
        << damaged + "запись 764 по смещению 60 длиной 14 байт выходит за конец файла или за "
                     "наибольшую запись.";
    // Without the 6-byte end record, 96 − 22 = 74 bytes remain, which is 37 words. With the header
    // corrected, the missing end record is the only thing wrong.
    QTest::newRow("wmf without an end record")
        << "d.wmf" << patched32(wmf.left(96), 28, 37) << damaged + "нет записи конца метафайла.";
    QTest::newRow("wmf placeable frame without units")
        << "d.wmf" << patched16(wmf, 14, 0) << damaged + "пустая рамка рисунка.";
    QTest::newRow("wmf placeable frame of 8000 pixels")
        << "d.wmf" << patched16(patched16(wmf, 10, 8000), 12, 8000) << tooLarge(8000, 8000);
}

// A damaged metafile never reaches the metafile library: it is refused with a message that
// names the file.
void TestSettings::damagedMetafile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    // Rows share the names d.emf and d.wmf; writeFile() truncates, so nothing of a longer earlier
    // row remains.
    const QString path = fixture(name);
    writeFile(path, bytes);
    QString thrown;
    try {
        ::loadPicture(path);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    QCOMPARE(thrown, error.arg(path));
}

void TestSettings::dialogLayout()
{
    TfmOptions dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Параметры"));
    QCOMPARE(dialog.size(), QSize(531, 305)); // 255, and the server's field below the buttons' panel
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // Positions are relative to the dialog, whatever parent a control has; the loop maps them with
    // mapTo() before comparing. Moving a control into another container without shifting it on
    // screen therefore keeps this test passing.
    const struct {
        const char *name;
        QRect geometry;
        QString caption; // the text above an edit, or the button's text
    } controls[] = {
        {"edFirmName", {24, 32, 265, 21}, "Название фирмы"},
        {"edFirmAdress", {24, 72, 265, 21}, "Адрес фирмы"},
        {"edFirmTelephone", {24, 112, 265, 21}, "Телефон, факс"},
        {"edOpt", {24, 152, 121, 21}, "Считать по оптовой цене при:"},
        {"edMoney", {24, 192, 121, 21}, "Денежный формат"},
        {"imLogo", {305, 49, 215, 125}, QString()},
        {"BitBtn3", {320, 184, 89, 25}, "Выбрать"},
        {"BitBtn4", {416, 184, 89, 25}, "Очистить"},
        {"BitBtn1", {200, 214 + 8, 75, 25}, "OK"},
        {"BitBtn2", {288, 214 + 8, 75, 25}, "Отмена"},
        {"edServer", {24, 276, 483, 21}, "&Сервер базы данных (пусто — папка BD; действует со следующего запуска):"},
    };
    for (const auto &c : controls) {
        auto *w = dialog.findChild<QWidget *>(QLatin1String(c.name));
        QVERIFY2(w, c.name);
        const QRect inDialog(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        QCOMPARE(inDialog, c.geometry);
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            QCOMPARE(button->text(), c.caption);
        } else if (qobject_cast<QLineEdit *>(w)) {
            // The caption sits directly above its edit, fully inside the dialog.
            QLabel *caption = nullptr;
            // Captions are found through their buddy, so an edit whose label has lost that link
            // fails here even when the label is in the right place.
            for (QLabel *l : dialog.findChildren<QLabel *>())
                if (l->buddy() == w)
                    caption = l;
            QVERIFY2(caption, c.name);
            QCOMPARE(caption->text(), c.caption);
            QCOMPARE(caption->x(), c.geometry.x());
            QVERIFY(caption->geometry().bottom() < c.geometry.top());
            // Together with the line above, this allows the caption's last pixel row to be one to
            // four pixels above the edit. For an edit at y = 32 that means a bottom from 28 to 31.
            QVERIFY(caption->geometry().bottom() >= c.geometry.top() - 4);
            // A caption that wraps must have room for its lines at the given width; one pixel of
            // rounding is tolerated.
            QVERIFY(caption->heightForWidth(caption->width()) <= caption->height() + 1);
        }
    }
    QVERIFY(dialog.BitBtn1->isDefault());
    QCOMPARE(dialog.font().pixelSize(), 11);
    // QFontInfo reports the font actually chosen, not the one requested, so this check also fails
    // on a machine where the font isn't installed.
    QCOMPARE(QFontInfo(dialog.font()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(dialog.logoPicture().size(), QSize(215, 69));
    QVERIFY(dialog.logoPicture().depth() >= 24);
    QCOMPARE(dialog.imLogo->alignment(), Qt::AlignCenter);
    QVERIFY(!dialog.imLogo->hasScaledContents());
}

void TestSettings::dialogFocus()
{
    TfmOptions dialog;
    QList<QWidget *> order;
    QWidget *w = dialog.BitBtn1;
    // The focus chain is a ring that also contains widgets Tab never stops at, such as labels.
    // Those are filtered out, and the walk ends when it is back at its starting button.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order << w;
        w = w->nextInFocusChain();
    } while (w != dialog.BitBtn1);
    const QList<QWidget *> expected{dialog.BitBtn1, dialog.BitBtn2, dialog.edOpt,
                                    dialog.edFirmName, dialog.edMoney, dialog.edFirmAdress,
                                    dialog.BitBtn3, dialog.edFirmTelephone, dialog.BitBtn4,
                                    dialog.edServer};
    QCOMPARE(order, expected);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.focusWidget(), dialog.BitBtn1);
    dialog.edMoney->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The dialog is hidden and shown again, not rebuilt, and the focus is expected to stay on the
    // field used last. Code that resets the focus on every show would fail here.
    QCOMPARE(dialog.focusWidget(), dialog.edMoney);
    dialog.reject();
}

void TestSettings::centredOnMainWindow()
{
    QMainWindow mainWindow;
    mainWindow.setGeometry(100, 80, 800, 600);
    mainWindow.show();
    TfmOptions dialog(&mainWindow);
    // Two positions, because the dialog has to be centred on every show. Centring it only the
    // first time would pass with the first point and fail with the second.
    for (const QPoint topLeft : {QPoint(100, 80), QPoint(300, 200)}) {
        mainWindow.move(topLeft);
        dialog.show();
        QCOMPARE(dialog.frameGeometry().center(), mainWindow.frameGeometry().center());
        dialog.reject();
    }
}

void TestSettings::dialogFirstStart()
{
    TfmOptions dialog;
    QVERIFY(guarded([&] { dialog.loadSettings(); }));
    QCOMPARE(dialog.edFirmName->text(), QStringLiteral("ТД Мервита"));
    QCOMPARE(dialog.edFirmAdress->text(), QStringLiteral("ул. Садовая 7"));
    QCOMPARE(dialog.edFirmTelephone->text(), QStringLiteral("21-37-50"));
    QCOMPARE(dialog.edOpt->text(), QStringLiteral("2,5"));
    // With nothing stored, the field takes the currency string in force, here the marker from
    // init(). The threshold above it follows the Russian locale.
    QCOMPARE(dialog.edMoney->text(), QStringLiteral("¤old"));
    QCOMPARE(dialog.logoFileName(), QString());
    // The key exists, but nothing is written before the first close.
    QVERIFY(QFileInfo::exists(iniPath()));
    QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).allKeys(), QStringList());

    dialog.show();
    dialog.edMoney->setText(QStringLiteral("грн"));
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(stored("FirmName").toString(), QStringLiteral("ТД Мервита"));
    QCOMPARE(stored("FirmAdres").toString(), QStringLiteral("ул. Садовая 7"));
    QCOMPARE(stored("Telephone").toString(), QStringLiteral("21-37-50"));
    QCOMPARE(stored("Optom").toString(), QStringLiteral("2,5"));
    QCOMPARE(stored("Money").toString(), QStringLiteral("грн"));
    QCOMPARE(stored("imgFileName").toString(), QString());
    // A new suffix acts from the next start only.
    QCOMPARE(CurrencyString(), QStringLiteral("¤old"));
    QCOMPARE(m_errors, QStringList());
}

void TestSettings::valuesForOtherWindows()
{
    const QString logo = fixture(QStringLiteral("header.bmp"));
    QVERIFY(solidImage(QSize(30, 20), qRgb(0, 0, 200)).save(logo, "bmp"));
    writeIni("[General]\nFirmName=Firm\nFirmAdres=Street 1\nTelephone=12-34\nOptom=\"3,5\"\nMoney=EUR\n"
             "imgFileName=" + logo.toUtf8() + "\n");
    TfmOptions dialog;
    QVERIFY(guarded([&] { dialog.loadSettings(); }));
    const FirmHeader loaded = dialog.firmHeader();
    QCOMPARE(loaded.firmName, QStringLiteral("Firm"));
    QCOMPARE(loaded.firmAddress, QStringLiteral("Street 1"));
    QCOMPARE(loaded.firmTelephone, QStringLiteral("12-34"));
    QCOMPARE(loaded.logo.size(), QSize(30, 20));
    QCOMPARE(loaded.logo.toImage().pixel(0, 0), qRgb(0, 0, 200));
    QCOMPARE(dialog.wholesaleThresholdText(), QStringLiteral("3,5"));

    // What the user types counts at once, before any save.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The edits go through real key presses. Appending "0" turns "Street 1" into "Street 10" and
    // "3,5" into "3,50"; the latter shows that the threshold is handed out as typed, not as a
    // normalised number.
    for (QLineEdit *edit : {dialog.edFirmAdress, dialog.edOpt}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("0"));
    }
    QCOMPARE(dialog.firmHeader().firmAddress, QStringLiteral("Street 10"));
    QCOMPARE(dialog.firmHeader().firmTelephone, QStringLiteral("12-34"));
    QCOMPARE(dialog.wholesaleThresholdText(), QStringLiteral("3,50"));
    dialog.reject();
}

void TestSettings::chooseLogoThenCancel()
{
    const QString logo = fixture(QStringLiteral("Logo.BMP"));
    QVERIFY(solidImage(QSize(300, 40), qRgb(0, 0, 200)).save(logo, "bmp"));
    TfmOptions dialog;
    dialog.loadSettings();
    // Takes the place of the file dialog, which would otherwise wait for a user. The function
    // returns the chosen path, or an empty string for a cancelled choice, as used further down.
    dialog.setPictureChooser([&](const QString &) { return logo; });
    dialog.show();
    dialog.edFirmName->setText(QStringLiteral("Новая фирма"));
    QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(dialog.logoFileName(), logo);
    QCOMPARE(dialog.logoPicture().size(), QSize(300, 40));
    QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Cancel stores the values as well: the result is Rejected, yet both the new logo name and the
    // typed firm name are in the file. Closing by the OK button differs in the result code, not in
    // what is saved.
    QCOMPARE(stored("imgFileName").toString(), logo);
    QCOMPARE(stored("FirmName").toString(), QStringLiteral("Новая фирма"));

    // The next start loads it; a cancelled choice changes nothing.
    TfmOptions next;
    next.loadSettings();
    QCOMPARE(next.logoPicture().toImage().pixel(150, 20), qRgb(0, 0, 200));
    next.setPictureChooser([](const QString &) { return QString(); });
    next.BitBtn3Click();
    QCOMPARE(next.logoFileName(), logo);
    QCOMPARE(next.logoPicture().size(), QSize(300, 40));
}

void TestSettings::chooseUnloadableLogo()
{
    const QString text = fixture(QStringLiteral("notes.jpg"));
    writeFile(text, "just text");
    TfmOptions dialog;
    dialog.loadSettings();
    const QImage before = dialog.logoPicture().toImage();
    dialog.setPictureChooser([&](const QString &) { return text; });
    dialog.BitBtn3Click();
    // The text in the sink ends with a full stop, while the exception text for the same failure in
    // loadPicture_data() has none. Expected messages therefore differ between the two kinds of
    // test.
    QCOMPARE(m_errors, QStringList{"Unsupported image format."});
    QCOMPARE(dialog.logoPicture().toImage(), before);
    // The chosen name stays the logo file name and is saved.
    QCOMPARE(dialog.logoFileName(), text);
    dialog.show();
    dialog.reject();
    QCOMPARE(stored("imgFileName").toString(), text);
}

void TestSettings::clearThenOk()
{
    const QString logo = fixture(QStringLiteral("clear.bmp"));
    QVERIFY(solidImage(QSize(20, 20), qRgb(200, 0, 0)).save(logo, "bmp"));
    writeIni("[General]\nFirmName=F\nimgFileName=" + logo.toUtf8() + "\n");
    TfmOptions dialog;
    dialog.loadSettings();
    QCOMPARE(dialog.logoPicture().size(), QSize(20, 20));
    dialog.show();
    QTest::mouseClick(dialog.BitBtn4, Qt::LeftButton);
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Clearing leaves a white picture of the label's full size, 215 × 125, and not a null one. The
    // size is checked first because allWhite() would accept an empty image.
    QCOMPARE(dialog.logoPicture().size(), QSize(215, 125));
    QVERIFY(allWhite(dialog.logoPicture().toImage()));
    QCOMPARE(dialog.logoFileName(), QString());
    // The key is kept with an empty string rather than removed, so its type can be checked here.
    // The white picture itself isn't remembered: an empty name leads to the built-in logo at the
    // next start.
    QCOMPARE(stored("imgFileName").typeId(), int(QMetaType::QString));
    QCOMPARE(stored("imgFileName").toString(), QString());

    // The next start shows the built-in picture.
    TfmOptions next;
    next.loadSettings();
    QCOMPARE(next.logoPicture().toImage(), defaultLogoPicture().toImage());
}

void TestSettings::unreadableLogoAtStartup()
{
    const QString missing = fixture(QStringLiteral("gone.jpg"));
    QFile::remove(missing);
    writeIni("[General]\nFirmName=F\nOptom=\"3,5\"\nMoney=EUR\nimgFileName=" + missing.toUtf8()
             + "\n");
    TfmOptions dialog;
    QVERIFY(!guarded([&] { dialog.loadSettings(); }));
    QCOMPARE(m_errors, QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                                       .arg(missing)});
    QCOMPARE(dialog.logoPicture().toImage(), defaultLogoPicture().toImage());
    // Money was read into its field, but the failed logo stopped the load before the currency
    // string was assigned. The same order is fixed by the row "logo fails: currency kept".
    QCOMPARE(CurrencyString(), QStringLiteral("¤old"));
    QCOMPARE(dialog.edOpt->text(), QStringLiteral("3,5"));
    QCOMPARE(dialog.edMoney->text(), QStringLiteral("EUR"));
    QCOMPARE(dialog.logoFileName(), missing);
    dialog.show();
    dialog.close(); // the close box
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stored("imgFileName").toString(), missing);
}

// The server's connection string is kept under "Server"; one carrying a password is refused
// with the reason, the dialog stays open and nothing of it is stored.
void TestSettings::serverField()
{
    {
        TfmOptions dialog;
        dialog.loadSettings();
        QCOMPARE(dialog.edServer->text(), QString());
        dialog.show();
        dialog.edServer->setFocus();
        QTest::keyClicks(dialog.edServer, QStringLiteral("host=srv password=secret"));
        // Escape saves like the other ways of closing, so it is also refused while the server text
        // isn't accepted. The key press must leave the dialog visible with exactly one message.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(QStringLiteral("не хранит пароль")), qPrintable(m_errors.first()));
        // Tests for a missing key, not for an empty one: an empty "Server" entry would already
        // mean that the refused save had written something.
        QVERIFY(!stored("Server").isValid());
        dialog.edServer->setText(QStringLiteral("service=shutters"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }
    QCOMPARE(stored("Server").toString(), QStringLiteral("service=shutters"));
    TfmOptions again;
    again.loadSettings();
    QCOMPARE(again.edServer->text(), QStringLiteral("service=shutters"));
}

void TestSettings::saveFailureKeepsDialogOpen()
{
    TfmOptions dialog;
    dialog.loadSettings();
    // loadSettings() has created the settings file, so it must go before a folder can take its
    // name. The load itself has to come first, while the location is still usable.
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir().mkpath(iniPath()));
    dialog.show();
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    QCOMPARE(m_errors, QStringList{"Failed to set data for 'FirmName'."});
    QVERIFY(dialog.isVisible());
    // The close box is held back in the same way as OK, since both save first. A dialog that
    // vanished here would lose the user's input without a trace.
    dialog.close();
    QVERIFY(dialog.isVisible());
    // Once the place can be written again, closing works.
    QVERIFY(QDir().rmdir(iniPath()));
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stored("FirmName").toString(), QStringLiteral("ТД Мервита"));
}

void TestSettings::pictureDialog()
{
    TfmOptions dialog;
    QFileDialog *odOpen = dialog.pictureDialog();
    QCOMPARE(odOpen->objectName(), QStringLiteral("odOpen"));
    const QStringList filters = odOpen->nameFilters();
    // The first filter must cover the complete list from pictureExtensions(), so a newly supported
    // extension that isn't added to it fails in the loop below.
    QCOMPARE(filters.size(), 6);
    for (const QString &ext : pictureExtensions())
        QVERIFY2(filters.first().contains(QStringLiteral("*.") + ext), qPrintable(ext));
    // The preview shows the picture under the cursor.
    const QString emf = fixture(QStringLiteral("preview.emf"));
    writeFile(emf, makeEmf(60, 40, qRgb(0, 160, 0)));
    auto *preview = odOpen->findChild<QLabel *>(QStringLiteral("pictureDialogPreview"));
    QVERIFY(preview);
    // Emitting the signal stands in for moving the cursor in the file list, so the dialog needn't
    // be opened. The 60 × 40 metafile previews as 59 × 39, and the missing file afterwards must
    // clear the old preview.
    emit odOpen->currentChanged(emf);
    QCOMPARE(preview->pixmap().size(), QSize(59, 39));
    emit odOpen->currentChanged(fixture(QStringLiteral("none.bmp")));
    QVERIFY(preview->pixmap().isNull());
}

// With QtWidgets in use, QTEST_MAIN creates a QApplication, which the dialogs and QPixmap need.
// The moc include has to stay, because a class with Q_OBJECT declared in a .cpp file gets its
// generated code from there.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
