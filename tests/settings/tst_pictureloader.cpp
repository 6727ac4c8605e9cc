// The logo picture types, files that are no pictures, and the picture-file dialog.

#include "DialogFixture.h"
#include "Metafiles.h"

#include "dialogs/MetafileCheck.h"
#include "dialogs/MetafileModule.h"
#include "dialogs/PictureLoader.h"
#include "dialogs/TfmOptions.h"

#include <QFileDialog>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Feeds picture files to the loader, good, damaged and of odd kinds, and compares the picture or
// the exact message that comes back. Most tests are tables: a row gives a file name, its bytes and
// the expected outcome, and the test function writes the file and catches AppError. The metafile
// rows start from the small valid files of makeEmf() and makeWmf() and change a value at a known
// byte offset or add a record, so each aims at one check. hostileLogoFile() goes through the
// settings dialog instead, metafileModuleMissing() calls the conversion with its own list of
// modules, and pictureDialog() looks at the file dialog.
class TestPictureLoader : public SettingsTestBase
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpPlace(); }
    // Runs before each data row as well, so the messages of one row do not reach the next.
    void init() { resetPlace(); }
    void cleanup() { restoreLocale(); }

    void loadPicture_data();
    void loadPicture();
    void hostileLogoFile_data();
    void hostileLogoFile();
    void damagedMetafile_data();
    void damagedMetafile();
    void metafileModuleMissing_data();
    void metafileModuleMissing();
    void pictureDialog();
};

namespace {

// Guards a test step that must not block on a FIFO: when the step has not finished after
// a few seconds, a writer opens and closes the FIFO, which lets a blocked reader go on, and
// the guard remembers that it had to.
class FifoWatchdog
{
public:
    // An empty path makes a guard that does nothing, which lets a test create one for each kind of
    // file.
    explicit FifoWatchdog(const QString &fifo)
        : m_fifo(QFile::encodeName(fifo))
    {
        // The thread starts in the body, when the mutex, the condition variable and the flags
        // exist; they are declared after m_thread and would not yet be constructed in its
        // initialiser.
        if (!m_fifo.isEmpty())
            m_thread = std::thread([this] { watch(); });
    }
    // Joins on each way out of the test, since destroying a std::thread that is still joinable
    // ends the program.
    ~FifoWatchdog() { finish(); }
    // Ends the watch; true when the step had blocked.
    bool finish()
    {
        {
            // The flag changes under the lock, so the watcher cannot miss it between testing its
            // condition and going to sleep.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        // After the join m_fired is final. A second call, as from the destructor, finds nothing to
        // join and returns the same answer.
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    // Runs on the guard's thread and holds the lock except while waiting, which is when finish()
    // can get in.
    void watch()
    {
        std::unique_lock lock(m_mutex);
        // Returns true as soon as m_done is set; false means that five seconds went by with the
        // step still running.
        if (m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_done; }))
            return;
        // Recorded before the reader is let go, so the answer holds even if the step ends at once.
        m_fired = true;
#ifndef Q_OS_WIN
        while (!m_done) {
            // Opening for writing without blocking fails while nobody has the FIFO open for
            // reading, so a success shows that a reader is there. Closing it again gives that
            // reader an end of file.
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            // Waits a little before the next try and stops early when finish() is called
            // meanwhile.
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
        }
#endif
    }

    // The path in the encoding of the file system, as open() needs it.
    QByteArray m_fifo;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Read and written only under m_mutex.
    bool m_done = false;
    std::atomic<bool> m_fired = false;
};

} // namespace

// One row for each picture type, then well-formed metafile variants that must not be refused, then
// files whose name and content do not agree. A row expects either a size or an error; for an error
// the size is 0 x 0, that of a null pixmap.
void TestPictureLoader::loadPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QSize>("size");
    // The colour of the middle pixel; 0 leaves it unchecked.
    QTest::addColumn<QRgb>("centre");
    // Empty when the picture loads; %1 stands for the full path.
    QTest::addColumn<QString>("error");

    auto encoded = [](const QImage &image, const char *format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    const QImage red = solidImage(QSize(40, 30), qRgb(255, 0, 0));
    // qRgb() sets the alpha byte to 255, so no colour made by it can be 0.
    const QRgb none = 0;
    QTest::newRow("bmp") << "logo.bmp" << encoded(red, "bmp") << QSize(40, 30) << qRgb(255, 0, 0)
                         << QString();
    QTest::newRow("BMP, upper-case extension")
        << "LOGO.BMP" << encoded(red, "bmp") << QSize(40, 30) << qRgb(255, 0, 0) << QString();
    // The colour is left out because JPEG is lossy and red may come back slightly changed.
    QTest::newRow("jpeg") << "logo.jpeg" << encoded(red, "jpeg") << QSize(40, 30) << none
                          << QString();
    QTest::newRow("ico") << "logo.ico" << encoded(solidImage(QSize(16, 16), qRgb(0, 128, 0)), "ico")
                         << QSize(16, 16) << qRgb(0, 128, 0) << QString();
    // One pixel less each way than asked for: makeEmf() cuts 40 px to 1058 hundredths of a
    // millimetre, and 1058 * 96 / 2540 = 39.99, which is cut to 39. The height goes 30 to 793 to
    // 29.
    QTest::newRow("emf") << "logo.emf" << makeEmf(40, 30, qRgb(255, 0, 0)) << QSize(39, 29)
                         << qRgb(255, 0, 0) << QString();
    // The placeable header gives 40 x 30 units at 96 units an inch, so nothing is lost to rounding
    // as it is with the EMF.
    QTest::newRow("wmf") << "logo.Wmf" << makeWmf(40, 30, qRgb(0, 0, 255)) << QSize(40, 30)
                         << qRgb(0, 0, 255) << QString();
    QTest::newRow("emf with a description") << "described.emf" << [] {
        // "Logo" in UTF-16 inside a header of 96 bytes
        QByteArray bytes = makeEmf(40, 30, qRgb(255, 0, 0)).insert(88, "L\0o\0g\0o\0", 8);
        // The eight inserted bytes make the header 96 bytes and the file 176, so the header size
        // at 4 and the total length at 48 must follow, or the file would be refused for those.
        bytes = patched32(patched32(bytes, 4, 96), 48, quint32(bytes.size()));
        // Four characters at 60, counted in UTF-16 units, and their offset 88 at 64.
        return patched32(patched32(bytes, 60, 4), 64, 88);
    }() << QSize(39, 29) << qRgb(255, 0, 0) << QString();
    // The bits are the last 16 bytes of a 136-byte record: two rows of 2 pixels take 6 bytes each,
    // padded to 8. The bitmap is drawn 2 x 2 in the corner, so the middle stays red.
    QTest::newRow("emf with a bitmap")
        << "bitmap.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(81, {0,  0,   1,  1, 0,          0, 0, 0,  2, 2, 80,
                                  40, 120, 16, 0, 0x00CC0020, 2, 2, 40, 2, 2, 1 | 24 << 16,
                                  0,  0,   0,  0, 0,          0, 0, 0,  0, 0}))
        << QSize(39, 29) << qRgb(255, 0, 0) << QString();
    // The top bit marks a stock object, which is not in the file's object table; comparing the
    // number with the table's size of 2 would refuse a valid file.
    QTest::newRow("emf selecting a stock object")
        << "stock.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(37, {0x80000005}))
        << QSize(39, 29) << qRgb(255, 0, 0) << QString();
    // The type is the first word of the standard header, at 22, behind the placeable one.
    QTest::newRow("wmf of type 2")
        << "disk.wmf" << patched16(makeWmf(40, 30, qRgb(0, 0, 255)), 22, 2) << QSize(40, 30)
        << qRgb(0, 0, 255) << QString();
    // The version word is at 26; 0x0100 must be taken as well as the usual 0x0300.
    QTest::newRow("wmf of version 1")
        << "old.wmf" << patched16(makeWmf(40, 30, qRgb(0, 0, 255)), 26, 0x0100) << QSize(40, 30)
        << qRgb(0, 0, 255) << QString();
    QTest::newRow("text named jpg") << "text.jpg" << QByteArray("not a picture") << QSize(0, 0)
                                    << none << "Unsupported image format";
    // The extension decides how the file is read, so a good bitmap under a JPEG name is an error
    // and not a picture.
    QTest::newRow("bitmap named jpg") << "bitmap.jpg" << encoded(red, "bmp") << QSize(0, 0) << none
                                      << "Unable to read image data";
    // 200 bytes are more than the 88 of a header, so it is the content that is refused and not the
    // length.
    QTest::newRow("text named emf")
        << "text.emf" << QByteArray(200, 'x') << QSize(0, 0) << none << "Metafile is not valid";
    QTest::newRow("text named wmf")
        << "text.wmf" << QByteArray(200, 'x') << QSize(0, 0) << none << "Metafile is not valid";
    // The message repeats the extension as written, capital letter included.
    QTest::newRow("unknown extension") << "logo.Png" << encoded(red, "png") << QSize(0, 0) << none
                                       << "Unknown picture file extension (.Png)";
    // The null bytes leave the file uncreated.
    QTest::newRow("missing file") << "missing.bmp" << QByteArray() << QSize(0, 0) << none
                                  << "Cannot open file \"%1\". " + missingFileReason();
}

void TestPictureLoader::loadPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(QRgb, centre);
    QFETCH(QString, error);
#ifdef Q_OS_WIN
    const QByteArray row(QTest::currentDataTag());
    if (row == "wmf of type 2" || row == "wmf of version 1")
        QSKIP("Wine's GDI refuses to play this metafile, which the Linux library draws: not yet "
              "looked into");
#endif

    const QString path = fixture(name);
    // The folder is shared by the whole class, so a file left under this name by an earlier row or
    // test must go; the row without bytes depends on it.
    QFile::remove(path);
    if (!bytes.isNull())
        writeFile(path, bytes);
    QPixmap picture;
    QString thrown;
    try {
        // The leading colons reach the program's function, which the test method of the same name
        // would hide.
        picture = ::loadPicture(path);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    // The path is filled in only where there is a %1, since QString::arg() logs a warning for a
    // text without one.
    QCOMPARE(thrown, error.contains(QLatin1String("%1")) ? error.arg(shown(path)) : error);
    QCOMPARE(picture.size(), size);
    if (centre) {
        const QImage image = picture.toImage();
        // The alpha bits are forced on, so only red, green and blue decide.
        QCOMPARE(image.pixel(size.width() / 2, size.height() / 2) | 0xff000000u, centre);
    }
}

// The rows name things that must not be read as an ordinary file, plus a link to a real bitmap,
// which must still load. Each expected message says which rule refused the file.
void TestPictureLoader::hostileLogoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");  // fifo, device link, folder, sparse, picture link
    QTest::addColumn<QString>("error"); // %1: the full path; empty: the picture loads

    // The same text for a FIFO, a device and a folder: the picture is read from a regular file
    // only.
    const QString notRegular = QStringLiteral(
        "Файл «%1» не является обычным файлом: рисунок читается только из обычного файла.");
    QTest::newRow("FIFO named jpg") << "logo.jpg"
                                    << "fifo" << notRegular;
    QTest::newRow("link to /dev/zero named emf") << "zero.emf"
                                                 << "device link" << notRegular;
    // The second device row uses the other metafile type with a capital extension, so the check
    // cannot hang on the spelling of the name.
    QTest::newRow("link to /dev/zero named WMF") << "zero.WMF"
                                                 << "device link" << notRegular;
    QTest::newRow("folder named bmp") << "folder.bmp"
                                      << "folder" << notRegular;
    // The size is rounded up in the message: 32 MB and one byte reads as 33 MB.
    QTest::newRow("file one byte over the cap")
        << "huge.bmp"
        << "sparse"
        << QStringLiteral(
               "Файл «%1» слишком велик для рисунка: 33 МБ, допускается не более 32 МБ.");
    // Links as such are allowed; what counts is the file at the other end.
    QTest::newRow("link to a bitmap loads") << "link.bmp"
                                            << "picture link" << QString();
}

// Makes the odd file, stores its path as the logo and loads the settings as a start of the program
// would. A refused file must give one message, the built-in logo and an unchanged file name.
void TestPictureLoader::hostileLogoFile()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, error);

    // A folder for this row alone, removed with everything in it when the row ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
#ifdef Q_OS_WIN
        QSKIP("Windows has no FIFOs");
#else
        // Nobody opens this FIFO for writing, so a plain blocking open for reading would wait for
        // ever.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
#endif
    } else if (kind == QLatin1String("device link")) {
#ifdef Q_OS_WIN
        QSKIP("Windows has no device files to link to");
#else
        // /dev/zero has no end, so reading it to the end would never finish.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
#endif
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
#ifdef Q_OS_WIN
        QSKIP(
            "on Windows QFile::link makes a shell shortcut, which opening a file does not follow");
#endif
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.bmp")), path));
    }
    writeIni("[General]\nFirmName=F\nimgFileName=" + path.toUtf8() + "\n");

    TfmOptions dialog;
    // Must exist before loading begins, because loading runs on this thread and could not be
    // interrupted from here.
    FifoWatchdog watchdog(kind == QLatin1String("fifo") ? path : QString());
    const bool loaded = guarded([&] { dialog.loadSettings(); });
    // Asked before the other checks, so a load that hung is reported as such and not as a wrong
    // message.
    QVERIFY2(!watchdog.finish(), "loading the logo blocked on the FIFO");
    if (error.isEmpty()) {
        QVERIFY(loaded);
        QCOMPARE(m_errors, QStringList());
        QCOMPARE(dialog.logoPicture().size(), QSize(40, 30));
    } else {
        QVERIFY(!loaded);
        QCOMPARE(m_errors, QStringList{error.arg(shown(path))});
        QCOMPARE(dialog.logoPicture().toImage(), defaultLogoPicture().toImage());
        // The refused name stays in the dialog, so a later OK would write it back.
        QCOMPARE(dialog.logoFileName(), path);
    }
}

// Each row breaks one rule of the metafile checks, and the expected text gives the rule with its
// numbers. Where several rules could apply, the other values are kept consistent so that only the
// intended one answers. Records passed to makeEmf() as extra start at offset 148, behind the
// rectangle.
void TestPictureLoader::damagedMetafile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error"); // %1: the full path

    // Type and size of a record are its first two words, so the brush at 88 has its size at 92 and
    // its object number at 96.
    const QByteArray emf = makeEmf(40, 30, qRgb(255, 0, 0)); // 168 bytes
    // The records start at 40, and sizes in this format are counted in 16-bit words, without the
    // 22 bytes of the placeable header.
    const QByteArray wmf = makeWmf(40, 30, qRgb(0, 0, 255)); // 102 bytes
    const QString damaged = QStringLiteral("Метафайл «%1» повреждён: ");
    // Leaves %1 in the text for the path, which damagedMetafile() fills in.
    auto tooLarge = [](int width, int height) {
        return QStringLiteral("Метафайл «%1» задаёт рисунок ") + QString::number(width)
               + QStringLiteral(" × ") + QString::number(height)
               + QStringLiteral(" точек; допускается не более 4096 × 4096.");
    };
    // The three arg() calls bind to the second literal alone; on the joined text they would use up
    // the %1 that `damaged` keeps for the path.
    auto recordPastEnd = [&](quint32 type, int at, quint32 size) {
        return damaged
               + QStringLiteral("запись %1 по смещению %2 длиной %3 байт выходит за конец "
                                "файла или не кратна 4.")
                     .arg(type)
                     .arg(at)
                     .arg(size);
    };

    // Enhanced metafiles: the header.
    QTest::newRow("emf description offset past the header")
        << "d.emf" << patched32(patched32(emf, 60, 4), 64, 160)
        << damaged + "описание выходит за конец заголовка.";
    // Two bytes a character make 0x80000000 bytes, more than a signed 32-bit number holds, so a
    // sum done in that width would wrap and seem to fit.
    QTest::newRow("emf description length past the file")
        << "d.emf" << patched32(patched32(emf, 60, 0x40000000), 64, 88)
        << damaged + "описание выходит за конец заголовка.";
    // With a count of 0 the offset alone is judged; 168 is the first byte behind the file.
    QTest::newRow("emf description without a count at the end of the file")
        << "d.emf" << patched32(patched32(emf, 60, 0), 64, 168)
        << damaged + "описание выходит за конец файла.";
    // The last two bytes of the file, at 166, are zero and end an empty first string; the second
    // would start at 168, where the file is over.
    QTest::newRow("emf description without a count, its second string past the end")
        << "d.emf" << patched32(patched32(emf, 60, 0), 64, 166)
        << damaged + "описание выходит за конец файла.";
    // Offset 80 lies within the 88 fixed bytes, over the device's size in millimetres.
    QTest::newRow("emf description inside the header's fixed part")
        << "d.emf" << patched32(patched32(emf, 60, 2), 64, 80)
        << damaged + "описание выходит за конец заголовка.";
    QTest::newRow("emf header size past the file")
        << "d.emf" << patched32(emf, 4, 400)
        << damaged + "длина заголовка 400 байт при длине файла 168 байт.";
    // 172 is a multiple of 4, so only the comparison with the file's 168 bytes can refuse it.
    QTest::newRow("emf total size past the file")
        << "d.emf" << patched32(emf, 48, 172)
        << damaged + "заголовок называет длину 172 байт, а в файле 168 байт.";
    // 90 bytes would fit in the file; it is the alignment that is wrong, though the message gives
    // only the two lengths.
    QTest::newRow("emf header size not a multiple of 4")
        << "d.emf" << patched32(emf, 4, 90)
        << damaged + "длина заголовка 90 байт при длине файла 168 байт.";
    QTest::newRow("emf total size not a multiple of 4")
        << "d.emf" << patched32(emf, 48, 166)
        << damaged + "заголовок называет длину 166 байт, а в файле 168 байт.";
    // 84 is aligned and within the file, but less than the header's own 88 bytes.
    QTest::newRow("emf total size shorter than the header")
        << "d.emf" << patched32(emf, 48, 84)
        << damaged + "заголовок называет длину 84 байт, а в файле 168 байт.";
    // The number of palette entries is at 68.
    QTest::newRow("emf palette of 70000 colours")
        << "d.emf" << patched32(emf, 68, 70000) << damaged + "палитра в 70000 цветов.";
    QTest::newRow("emf reference device of no width")
        << "d.emf" << patched32(emf, 72, 0)
        << damaged + "размеры эталонного устройства не положительны.";
    // Turns the brush record at 88 into type 1, which only the first record may have.
    QTest::newRow("emf second header") << "d.emf" << patched32(emf, 88, 1)
                                       << damaged + "запись 1 по смещению 88: второй заголовок.";
    // The object count is a 16-bit field, hence patched16(); the valid file says 2.
    QTest::newRow("emf without object table")
        << "d.emf" << patched16(emf, 56, 0) << damaged + "таблица объектов в заголовке пуста.";
    // The left edge 5000 lies to the right of the right edge 1058.
    QTest::newRow("emf frame turned inside out")
        << "d.emf" << patched32(emf, 24, 5000) << damaged + "рамка рисунка вывернута.";
    // The file stays as small as the valid one, so the limit has to come from the size asked for.
    // The cut in makeEmf() turns 8193 into 8192.
    QTest::newRow("emf of 168 bytes asking for 8192 x 8192")
        << "d.emf" << makeEmf(8193, 8193, qRgb(255, 0, 0)) << tooLarge(8192, 8192);
    // 0x7fffffff hundredths of a millimetre times 96 / 2540 gives 81164736 pixels; the product
    // needs more than 32 bits. The height stays 29.
    QTest::newRow("emf with an absurd frame")
        << "d.emf" << patched32(emf, 32, 0x7fffffff) << tooLarge(81164736, 29);
    // One byte short of the fixed header.
    QTest::newRow("emf cut inside its header")
        << "d.emf" << emf.left(87) << "Metafile is not valid";
    QTest::newRow("emf starting with another record")
        << "d.emf" << patched32(emf, 0, 2) << "Metafile is not valid";
    QTest::newRow("emf without its signature")
        << "d.emf" << patched32(emf, 40, 0) << "Metafile is not valid";
    // A multiple of 4 and within the file, so the lower limit of 88 is what answers.
    QTest::newRow("emf header size under 88")
        << "d.emf" << patched32(emf, 4, 84)
        << damaged + "длина заголовка 84 байт при длине файла 168 байт.";
    // One more than 65536, to test close to the limit where the row with 70000 lies far above it.
    QTest::newRow("emf palette of 65537 colours")
        << "d.emf" << patched32(emf, 68, 65537) << damaged + "палитра в 65537 цветов.";
    // A header of 100 bytes, with the pixel format's size and offset.
    const auto pixelFormat = [&](quint32 size, quint32 at) {
        // Twelve zero bytes lengthen the header to 100 and the file to 180; both stated lengths
        // follow, so only the pixel format can be wrong. Its size goes to 88 and its offset to 92.
        QByteArray bytes = emf;
        bytes.insert(88, QByteArray(12, '\0'));
        bytes = patched32(patched32(bytes, 4, 100), 48, quint32(bytes.size()));
        return patched32(patched32(bytes, 88, size), 92, at);
    };
    // 80 to 88 lies within the longer header, but over its fixed fields.
    QTest::newRow("emf pixel format inside the header's fixed part")
        << "d.emf" << pixelFormat(8, 80) << damaged + "формат точек выходит за конец заголовка.";
    // 92 + 40 = 132, past the 100 bytes of the header though still within the file.
    QTest::newRow("emf pixel format past a header of 100 bytes")
        << "d.emf" << pixelFormat(40, 92) << damaged + "формат точек выходит за конец заголовка.";
    const QString noDevice = damaged + "размеры эталонного устройства не положительны.";
    QTest::newRow("emf reference device of no height")
        << "d.emf" << patched32(emf, 76, 0) << noDevice;
    QTest::newRow("emf reference device of no width in millimetres")
        << "d.emf" << patched32(emf, 80, 0) << noDevice;
    // The field is signed, so all bits set reads as -1; taken as unsigned it would pass for a huge
    // height.
    QTest::newRow("emf reference device of a negative height in millimetres")
        << "d.emf" << patched32(emf, 84, quint32(-1)) << noDevice;
    const QString inverted = damaged + "рамка рисунка вывернута.";
    // The left edge 41 against the right edge 39. Bounds include their last pixel, so an empty
    // picture has a right edge one less than the left; here it is two less.
    QTest::newRow("emf bounds two pixels narrower than nothing")
        << "d.emf" << patched32(emf, 8, 41) << inverted;
    // The same for the height: top 31 against bottom 29.
    QTest::newRow("emf bounds two pixels lower than nothing")
        << "d.emf" << patched32(emf, 12, 31) << inverted;
    // The top edge 5000 lies below the bottom edge 793.
    QTest::newRow("emf frame turned upside down")
        << "d.emf" << patched32(emf, 28, 5000) << inverted;
    QTest::newRow("emf with an absurdly high frame")
        << "d.emf" << patched32(emf, 36, 0x7fffffff) << tooLarge(39, 81164736);
    // The file still holds its end record at 148, but the stated length stops just before it, and
    // records are looked for only within that length.
    QTest::newRow("emf end record past the stated length")
        << "d.emf" << patched32(emf, 48, 148) << damaged + "нет записи конца метафайла.";
    // Enhanced metafiles: the records.
    QTest::newRow("emf record size past the end")
        << "d.emf" << patched32(emf, 92, 0x1000) << recordPastEnd(39, 88, 0x1000);
    // 26 bytes would stay within the file; only the alignment is broken.
    QTest::newRow("emf record size not a multiple of 4")
        << "d.emf" << patched32(emf, 92, 26) << recordPastEnd(39, 88, 26);
    // A record cannot be shorter than its own type and size words, 8 bytes.
    QTest::newRow("emf record size below 8")
        << "d.emf" << patched32(emf, 92, 4) << recordPastEnd(39, 88, 4);
    // The stated length is lowered with the cut, so the length check passes and the missing end is
    // what remains.
    QTest::newRow("emf without an end record")
        << "d.emf" << patched32(emf.left(148), 48, 148) << damaged + "нет записи конца метафайла.";
    QTest::newRow("emf brush beyond the object table")
        << "d.emf" << patched32(emf, 96, 7)
        << damaged + "запись 39 по смещению 88: объект 7 при 2 объектах в заголовке.";
    // Two objects in the header mean the numbers 0 and 1, so 2 is the first one outside.
    QTest::newRow("emf brush made as the object after the last")
        << "d.emf" << patched32(emf, 96, 2)
        << damaged + "запись 39 по смещению 88: объект 2 при 2 объектах в заголовке.";
    // The select record at 112 keeps its object number at 120; using an object is checked like
    // making one.
    QTest::newRow("emf object after the last selected")
        << "d.emf" << patched32(emf, 120, 2)
        << damaged + "запись 37 по смещению 112: объект 2 при 2 объектах в заголовке.";
    // Two entries of 4 bytes counted from offset 16 need 24 bytes, and the record has 20.
    QTest::newRow("emf end record with palette entries it does not hold")
        << "d.emf" << patched32(emf, 156, 2)
        << damaged + "запись 14 по смещению 148: длина 20 байт, а нужно 24.";
    QTest::newRow("emf region under 32 bytes")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(74, {0, 0, 1, 1, 16, 16, 1, 0, 0}))
        << damaged + "запись 74 по смещению 148: область короче 32 байт.";
    // The record is 76 bytes long. Two letters take 2 spacings of 4 bytes, and from offset 70 they
    // end at 78; the text itself, at 60 to 64, fits.
    QTest::newRow("emf letter spacing past its record")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(84, {0, 0, 1, 1, 1, 0, 0, 0, 0, 2, 60, 0, 0, 0, 0, 0, 70}))
        << damaged + "запись 84 по смещению 148: расстановка букв выходит за конец записи.";
    // 28 fixed bytes and 1000 points of 4 bytes make 4028, while one point is written.
    QTest::newRow("emf line with more points than the record holds")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(87, {0, 0, 10, 10, 1000, 0, 0x000a000a}))
        << damaged + "запись 87 по смещению 148: длина 36 байт, а нужно 4028.";
    // A row of 100 pixels at 3 bytes takes 300 bytes, so 100 rows need 30000; the record states
    // 16.
    QTest::newRow("emf bitmap with fewer bits than its size")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(81, {0,  0,   1,  1, 0,          0,   0,   0,  100, 100, 80,
                                  40, 120, 16, 0, 0x00CC0020, 100, 100, 40, 100, 100, 1 | 24 << 16,
                                  0,  0,   0,  0, 0,          0,   0,   0,  0,   0}))
        << damaged + "запись 81 по смещению 148: точек рисунка меньше, чем нужно для 100 × 100.";

    // Number 0 lies within the table, but it belongs to the metafile itself and cannot be given to
    // a pen.
    QTest::newRow("emf pen made as object 0")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(38, {0, 0, 1, 1, 0}))
        << damaged + "запись 38 по смещению 148: объект 0 при 2 объектах в заголовке.";
    // The record ends after the count, at 12 bytes, and the count promises 100 more.
    QTest::newRow("emf comment past its record")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(70, {100}))
        << damaged + "запись 70 по смещению 148: комментарий выходит за конец записи.";
    // The region is given 32 bytes, which its header fills, so its two rectangles of 16 bytes each
    // have no room.
    QTest::newRow("emf region of two rectangles in its header's room")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(74, {0, 0, 1, 1, 32, 32, 1, 2, 32, 0, 0, 1, 1}))
        << damaged + "запись 74 по смещению 148: прямоугольники области выходят за её конец.";
    // Ten characters of two bytes reach from 60 to 80, and the record ends at 76.
    QTest::newRow("emf text of wide characters past its record")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(84, {0, 0, 1, 1, 1, 0, 0, 0, 0, 10, 60, 0, 0, 0, 0, 0, 0}))
        << damaged + "запись 84 по смещению 148: текст выходит за конец записи.";
    // The record gives the description 20 bytes, while the description itself still claims 40.
    QTest::newRow("emf bitmap description under 40 bytes")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(81, {0,  0,   1,  1, 0,          0,   0,   0,  100, 100, 80,
                                  20, 120, 16, 0, 0x00CC0020, 100, 100, 40, 100, 100, 1 | 24 << 16,
                                  0,  0,   0,  0, 0,          0,   0,   0,  0,   0}))
        << damaged + "запись 81 по смещению 148: описание рисунка короче 40 байт.";
    QTest::newRow("emf bitmap of 3 bits a pixel")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(81, {0,  0,   1,  1, 0,          0,   0,   0,  100, 100, 80,
                                  40, 120, 16, 0, 0x00CC0020, 100, 100, 40, 100, 100, 1 | 3 << 16,
                                  0,  0,   0,  0, 0,          0,   0,   0,  0,   0}))
        << damaged + "запись 81 по смещению 148: 3 бит на точку.";
    // A 2 x 2 bitmap record: its description's size, width, bits a pixel and compression.
    const auto bitmap = [](quint32 size, quint32 width, quint32 bits, quint32 compression) {
        // `size` is the length the description states about itself, at offset 80 of the record;
        // the record's own field for it, at 52, stays 40. So the two can be made to disagree.
        return emfRecord(81,
                         {0,           0,   1,  1, 0,          0, 0, 0,    2,     2, 80,
                          40,          120, 16, 0, 0x00CC0020, 2, 2, size, width, 2, 1 | bits << 16,
                          compression, 0,   0,  0, 0,          0, 0, 0,    0,     0});
    };
    // The room is 40 bytes, but the description calls itself 12 long, a form that is not accepted
    // here.
    QTest::newRow("emf bitmap description of 12 bytes")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), bitmap(12, 2, 24, 0))
        << damaged + "запись 81 по смещению 148: длина описания рисунка 12 байт.";
    QTest::newRow("emf bitmap of no width")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), bitmap(40, 0, 24, 0))
        << damaged + "запись 81 по смещению 148: рисунок 0 × 2 точек.";
    // Compression 1 is run-length coding, which does not exist for 24 bits.
    QTest::newRow("emf bitmap of 24 bits run-length coded")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), bitmap(40, 2, 24, 1))
        << damaged + "запись 81 по смещению 148: сжатие не подходит к 24 битам на точку.";
    // Compression 3 means that colour masks follow; they belong to 16 and 32 bits a pixel.
    QTest::newRow("emf bitmap of 24 bits with colour masks")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), bitmap(40, 2, 24, 3))
        << damaged + "запись 81 по смещению 148: маски цветов при 24 битах на точку.";
    // The description's length at 52 is 0 while 16 bytes of bits are still stated.
    QTest::newRow("emf bitmap bits without a description")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(81, {0, 0,   1,  1, 0,          0, 0, 0,  2, 2, 80,
                                  0, 120, 16, 0, 0x00CC0020, 2, 2, 40, 2, 2, 1 | 24 << 16,
                                  0, 0,   0,  0, 0,          0, 0, 0,  0, 0}))
        << damaged + "запись 81 по смещению 148: точки рисунка без его описания.";
    QTest::newRow("emf bitmap of an unknown compression")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), bitmap(40, 2, 24, 9))
        << damaged + "запись 81 по смещению 148: неизвестное сжатие рисунка 9.";
    QTest::newRow("emf bitmap of 0 bits a pixel, not packed")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), bitmap(40, 2, 0, 0))
        << damaged + "запись 81 по смещению 148: 0 бит на точку.";
    // 36 fixed bytes and two vertices of 16 make 68.
    QTest::newRow("emf gradient of more vertices than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(118, {0, 0, 1, 1, 2, 0, 0}))
        << damaged + "запись 118 по смещению 148: длина 36 байт, а нужно 68.";
    // The upper half of the second word is the entry count: 16 bytes and 5 entries of 4 make 36.
    QTest::newRow("emf palette of more entries than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(49, {1, 0x00050300}))
        << damaged + "запись 49 по смещению 148: длина 16 байт, а нужно 36.";
    // The length is right for the two points written; only the figure's own count, 3, disagrees
    // with the total of 2.
    QTest::newRow("emf figures of more points than written")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(90, {0, 0, 1, 1, 1, 2, 3, 0, 0x00010001}))
        << damaged + "запись 90 по смещению 148: в фигурах 3 точек, а записано 2.";
    QTest::newRow("emf rectangle shorter than its fixed part")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(43, {0, 0}))
        << damaged + "запись 43 по смещению 148: длина 16 байт, а нужно 24.";
    // Points of this record take 8 bytes: 28 + 2 * 8 = 44.
    QTest::newRow("emf line of 32-bit points, more than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(4, {0, 0, 10, 10, 2, 0, 0}))
        << damaged + "запись 4 по смещению 148: длина 36 байт, а нужно 44.";
    // Each point of a drawn figure carries one more byte for its kind: 28 + 8 + 1 = 37.
    QTest::newRow("emf drawn figure of more points than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(56, {0, 0, 10, 10, 1, 0, 0}))
        << damaged + "запись 56 по смещению 148: длина 36 байт, а нужно 37.";
    // With 16-bit points it is 28 + 2 * 4 + 2 = 38.
    QTest::newRow("emf drawn figure of 16-bit points, more than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(92, {0, 0, 10, 10, 2, 0, 0}))
        << damaged + "запись 92 по смещению 148: длина 36 байт, а нужно 38.";
    // 32 fixed bytes, 4 for the single figure's count and two points of 8 make 52.
    QTest::newRow("emf figures of 32-bit points, more than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(7, {0, 0, 1, 1, 1, 2, 2, 0, 0}))
        << damaged + "запись 7 по смещению 148: длина 44 байт, а нужно 52.";
    // 20 fixed bytes and two entries of 4 make 28.
    QTest::newRow("emf palette entries set, more than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(50, {1, 0, 2, 0}))
        << damaged + "запись 50 по смещению 148: длина 24 байт, а нужно 28.";
    // No vertices but one triangle, which is three numbers of 4 bytes: 36 + 12 = 48.
    QTest::newRow("emf triangles of a gradient, more than written")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(118, {0, 0, 1, 1, 0, 1, 2, 0, 0}))
        << damaged + "запись 118 по смещению 148: длина 44 байт, а нужно 48.";
    // Without option flags a rectangle precedes the text, so four characters of two bytes start at
    // 52 and end at 60.
    QTest::newRow("emf small text of wide characters, more than written")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(108, {0, 0, 4, 0, 1, 0, 0, 0, 0, 1, 1, 0}))
        << damaged + "запись 108 по смещению 148: длина 56 байт, а нужно 60.";
    // The same limits with one byte a character: 60 + 20 = 80 against 76.
    QTest::newRow("emf text of single-byte characters past its record")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(83, {0, 0, 1, 1, 1, 0, 0, 0, 0, 20, 60, 0, 0, 0, 0, 0, 0}))
        << damaged + "запись 83 по смещению 148: текст выходит за конец записи.";
    // With the flag 0x100 the rectangle is left out and the spacing's offset stands at 56 instead
    // of 72. There it is 200, while the word at 72 is 0 and would pass.
    QTest::newRow("emf letter spacing of a text without a rectangle past its record")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(83, {0, 0, 1, 1, 1, 0, 0, 0, 0, 1, 72, 0x100, 200, 0, 0, 0, 0}))
        << damaged + "запись 83 по смещению 148: расстановка букв выходит за конец записи.";
    // 40 fixed bytes and two text descriptions of 40 make 120.
    QTest::newRow("emf texts, more than written")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(97, {0, 0, 1, 1, 1, 0, 0, 2, 0, 0, 1, 80, 0, 0, 0, 0, 0, 0}))
        << damaged + "запись 97 по смещению 148: длина 80 байт, а нужно 120.";
    // Three characters of two bytes from 80 end at 86, and the record is 84 bytes long.
    QTest::newRow("emf one of the texts of wide characters past its record")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(97,
                             {0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 3, 80, 0, 0, 0, 0, 0, 0, 0x00410041}))
        << damaged + "запись 97 по смещению 148: текст выходит за конец записи.";
    // The flag 0x2000 gives each letter two spacings: 2 letters * 2 * 4 = 16 bytes from 84 end at
    // 100, past the 96 of the record. Counted once they would end at 92 and pass.
    QTest::newRow("emf one of the texts with spacing in two directions past its record")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(96, {0, 0,  1,      1,  1,      0, 0, 1,
                                                           0, 0,  2,      80, 0x2000, 0, 0, 0,
                                                           0, 84, 0x4141, 0,  0,      0}))
        << damaged + "запись 96 по смещению 148: расстановка букв выходит за конец записи.";
    // Regions: a region header of 32 bytes and its rectangles.
    const QList<quint32> region{32, 1, 0, 0, 0, 0, 1, 1};
    // The region is sound; its brush number 2 is the first outside the table.
    QTest::newRow("emf region filled with the brush after the last")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(71, QList<quint32>{0, 0, 1, 1, 32, 2} + region))
        << damaged + "запись 71 по смещению 148: объект 2 при 2 объектах в заголовке.";
    // 48 bytes hold the region's header and one rectangle, and the count says two. The brush is a
    // stock object, so that check lets the record through.
    QTest::newRow("emf filled region of two rectangles with room for one")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(71, {0, 0, 1, 1, 48, 0x80000000, 32, 1, 2, 32, 0, 0, 1, 1, 0, 0, 1, 1}))
        << damaged + "запись 71 по смещению 148: прямоугольники области выходят за её конец.";
    // Framing a region has its own record type with a region length of 16, which cannot hold the
    // 32-byte header.
    QTest::newRow("emf framed region under 32 bytes")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(72, {0, 0, 1, 1, 16, 0x80000000, 1, 1, 32, 1, 0, 0}))
        << damaged + "запись 72 по смещению 148: область короче 32 байт.";
    // The region starts at 16 and claims 64 bytes, which ends at 80 in a record of 48.
    QTest::newRow("emf clip region past its record")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(75, QList<quint32>{64, 5} + region))
        << damaged + "запись 75 по смещению 148: область выходит за конец записи.";
    // Bitmaps: a record's fixed part of `bytes` bytes, zero but for the values at the byte
    // offsets given, and a bitmap description of 40 bytes.
    const auto fixedPart = [](int bytes, std::initializer_list<std::pair<int, quint32>> values) {
        // Offsets count from the start of the record, as in the messages. The first 8 bytes, type
        // and size, are written by emfRecord(), hence the 8 taken off here and below.
        QList<quint32> words((bytes - 8) / 4, 0);
        for (const auto &[offset, value] : values)
            words[(offset - 8) / 4] = value;
        return words;
    };
    const auto dib =
        [](qint32 width, qint32 height, quint32 bits, quint32 compression = 0, quint32 colours = 0) {
            // The fourth word holds two 16-bit fields: one plane below, the bits a pixel above. A
            // negative height means that the rows run from the top down.
            return QList<quint32>{40,
                                  quint32(width),
                                  quint32(height),
                                  1 | bits << 16,
                                  compression,
                                  0,
                                  0,
                                  0,
                                  colours,
                                  0};
        };
    // The description fills 100 to 140, where the record ends; the 16 bytes of bits would start
    // right there.
    QTest::newRow("emf block transfer with bits past its record")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(76,
                             fixedPart(100, {{84, 100}, {88, 40}, {92, 140}, {96, 16}})
                                 + dib(2, 2, 24)))
        << damaged + "запись 76 по смещению 148: массив точек рисунка выходит за конец записи.";
    // The fixed part is all that is written, so a description at 128 starts at the record's end.
    QTest::newRow("emf masked transfer with its picture's description past its record")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(78, fixedPart(128, {{84, 128}, {88, 40}})))
        << damaged + "запись 78 по смещению 148: описание рисунка выходит за конец записи.";
    // This record carries two bitmaps, a picture and a mask. Only the mask's bit length at 124 is
    // set, so the mask has to be checked by itself.
    QTest::newRow("emf masked transfer with mask bits without a description")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(78, fixedPart(128, {{124, 16}})))
        << damaged + "запись 78 по смещению 148: точки рисунка без его описания.";
    // At 8 bits a pixel a colour count of 0 means 256 entries, 1024 bytes behind the description,
    // and only 8 bytes are left. The bits at 180 to 188 fit.
    QTest::newRow("emf parallelogram transfer with its palette past its record")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(79,
                             fixedPart(140, {{96, 140}, {100, 40}, {104, 180}, {108, 8}})
                                 + dib(2, 2, 8) + QList<quint32>{0, 0}))
        << damaged + "запись 79 по смещению 148: палитра рисунка выходит за конец записи.";
    // One bit a pixel can tell two colours apart, so a palette of three is refused although there
    // is room for it.
    QTest::newRow("emf parallelogram transfer with a mask of three colours")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(79,
                             fixedPart(140, {{124, 140}, {128, 48}, {132, 188}, {136, 8}})
                                 + dib(2, 2, 1, 0, 3) + QList<quint32>{0, 0, 0, 0}))
        << damaged + "запись 79 по смещению 148: палитра в 3 цветов.";
    // Offsets and lengths fit together; only the height of 0 is wrong.
    QTest::newRow("emf pattern brush of no height")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(94,
                             fixedPart(32, {{8, 1}, {16, 32}, {20, 40}, {24, 72}, {28, 8}})
                                 + dib(2, 0, 24) + QList<quint32>{0, 0}))
        << damaged + "запись 94 по смещению 148: рисунок 2 × 0 точек.";
    // The width is refused before the amount of bits is looked at, since 4 bytes are far too few
    // for such a row.
    QTest::newRow("emf pen of a pattern 65536 pixels wide")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(95,
                             fixedPart(52, {{8, 1}, {12, 52}, {16, 40}, {20, 92}, {24, 4}})
                                 + dib(65536, 1, 1) + QList<quint32>{0}))
        << damaged + "запись 95 по смещению 148: рисунок 65536 × 1 точек.";
    // Two dash lengths of 4 bytes behind the 52 fixed bytes make 60.
    QTest::newRow("emf pen of more dashes than written")
        << "d.emf"
        << makeEmf(40, 30, qRgb(255, 0, 0), emfRecord(95, fixedPart(52, {{8, 1}, {48, 2}})))
        << damaged + "запись 95 по смещению 148: длина 52 байт, а нужно 60.";
    // The sign gives only the direction of the rows, so the size limit must hold for the height
    // without it; the message prints it as written.
    QTest::newRow("emf bitmap set to the device 65536 rows high, top down")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(80,
                             fixedPart(76, {{48, 76}, {52, 40}, {56, 116}, {60, 4}})
                                 + dib(1, -65536, 1) + QList<quint32>{0}))
        << damaged + "запись 80 по смещению 148: рисунок 1 × -65536 точек.";
    // A stretched bitmap: its description at `bmiAt`, then its bits at `bitsAt`.
    const auto stretched = [&](quint32 bmiAt,
                               quint32 bitsAt,
                               quint32 bitsBytes,
                               const QList<quint32> &rest) {
        // The four offsets and lengths are independent of what `rest` holds, so a row can put the
        // bits before the description.
        return makeEmf(40,
                       30,
                       qRgb(255, 0, 0),
                       emfRecord(81,
                                 fixedPart(80,
                                           {{48, bmiAt}, {52, 40}, {56, bitsAt}, {60, bitsBytes}})
                                     + rest));
    };
    // The stated 4 bytes are too few as well, but the size in pixels is what gets reported.
    QTest::newRow("emf bitmap of 5000 x 5000 pixels")
        << "d.emf" << stretched(80, 120, 4, dib(5000, 5000, 1) + QList<quint32>{0})
        << damaged + "запись 81 по смещению 148: рисунок 5000 × 5000 точек.";
    // Two rows of 6 bytes make the 12 given; each row is padded to 8, so 16 are needed.
    QTest::newRow("emf bitmap rows not padded to whole words")
        << "d.emf" << stretched(80, 120, 12, dib(2, 2, 24) + QList<quint32>{0, 0, 0})
        << damaged + "запись 81 по смещению 148: точек рисунка меньше, чем нужно для 2 × 2.";
    // The bits lie before the description, at 80 to 96, and fit. The three masks of 4 bytes would
    // follow the description, which ends with the record at 136.
    QTest::newRow("emf bitmap with colour masks past its record")
        << "d.emf" << stretched(96, 80, 16, QList<quint32>{0, 0, 0, 0} + dib(2, 2, 32, 3))
        << damaged + "запись 81 по смещению 148: палитра рисунка выходит за конец записи.";
    // The description claims 64 bytes about itself, while the record sets 40 aside for it.
    QTest::newRow("emf bitmap description longer than its room")
        << "d.emf" << makeEmf(40, 30, qRgb(255, 0, 0), bitmap(64, 2, 24, 0))
        << damaged + "запись 81 по смещению 148: длина описания рисунка 64 байт.";
    // With no bits stated either, the record passes the checks made beforehand. The conversion
    // itself then yields no picture, which has its own message.
    QTest::newRow("emf whose bitmap record the library refuses")
        << "d.emf"
        << makeEmf(40,
                   30,
                   qRgb(255, 0, 0),
                   emfRecord(81, {0, 0,   1, 1, 0,          0, 0, 0,  2, 2, 80,
                                  0, 120, 0, 0, 0x00CC0020, 2, 2, 40, 2, 2, 1 | 24 << 16,
                                  0, 0,   0, 0, 0,          0, 0, 0,  0, 0}))
        << QStringLiteral(
               "Метафайл «%1» не читается: библиотека метафайлов не нашла в нём рисунка.");

    // Windows metafiles.
    QTest::newRow("wmf record size past the end")
        << "d.wmf" << patched32(wmf, 82, 0x7fff)
        << damaged
               + "запись 1051 по смещению 82 длиной 65534 байт выходит за конец файла или за "
                 "наибольшую запись.";
    // The header's length is given in words and has to be 9, that is 18 bytes.
    QTest::newRow("wmf header of 10 words")
        << "d.wmf" << patched16(wmf, 24, 10) << "Metafile is not valid";
    QTest::newRow("wmf of version 2")
        << "d.wmf" << patched16(wmf, 26, 0x0200) << "Metafile is not valid";
    // 8 words are 16 bytes, less than the header. The 80 bytes of the file are counted without the
    // placeable header: 102 - 22.
    QTest::newRow("wmf stated length shorter than the header")
        << "d.wmf" << patched32(wmf, 28, 8)
        << damaged + "заголовок называет длину 16 байт, а в файле 80 байт.";
    // A record needs at least 3 words, four bytes for its size and two for its type, so a largest
    // one of 2 words is impossible.
    QTest::newRow("wmf largest record below 6 bytes")
        << "d.wmf" << patched32(wmf, 34, 2)
        << damaged + "наибольшая запись в заголовке — 4 байт при длине 80 байт.";
    QTest::newRow("wmf record below 6 bytes")
        << "d.wmf" << patched32(wmf, 40, 2)
        << damaged
               + "запись 523 по смещению 40 длиной 4 байт выходит за конец файла или за наибольшую "
                 "запись.";
    // The right edge is at 10. The checksum at 20 is not renewed, and the answer is still the one
    // about the frame.
    QTest::newRow("wmf placeable frame of no width")
        << "d.wmf" << patched16(wmf, 10, 0) << damaged + "пустая рамка рисунка.";
    // 7 words equal the largest record, so that limit lets it pass; but 96 + 14 = 110 lies past
    // the end at 102.
    QTest::newRow("wmf record past the stated length, within the largest record")
        << "d.wmf" << patched32(wmf, 96, 7)
        << damaged
               + "запись 0 по смещению 96 длиной 14 байт выходит за конец файла или за "
                 "наибольшую запись.";
    QTest::newRow("wmf size past the file")
        << "d.wmf" << patched32(wmf, 28, 1000)
        << damaged + "заголовок называет длину 2000 байт, а в файле 80 байт.";
    // Doubling the words gives 4294967294 bytes, which does not fit a signed 32-bit number and
    // must not turn negative.
    QTest::newRow("wmf largest record of gigabytes")
        << "d.wmf" << patched32(wmf, 34, 0x7fffffff)
        << damaged + "наибольшая запись в заголовке — 4294967294 байт при длине 80 байт.";
    // The first two records have just 5 words and pass; the brush at 60, with 7, is the first to
    // exceed the limit.
    QTest::newRow("wmf record larger than the largest")
        << "d.wmf" << patched32(wmf, 34, 5)
        << damaged
               + "запись 764 по смещению 60 длиной 14 байт выходит за конец файла или за "
                 "наибольшую запись.";
    // The stated length follows the cut, (96 - 22) / 2 = 37 words, so only the end record is
    // missed.
    QTest::newRow("wmf without an end record")
        << "d.wmf" << patched32(wmf.left(96), 28, 37) << damaged + "нет записи конца метафайла.";
    // The units an inch, at 14, divide the frame's size, so 0 has to be refused before that.
    QTest::newRow("wmf placeable frame without units")
        << "d.wmf" << patched16(wmf, 14, 0) << damaged + "пустая рамка рисунка.";
    // At 96 units an inch a unit is a pixel, and 8000 exceeds the limit of 4096.
    QTest::newRow("wmf placeable frame of 8000 pixels")
        << "d.wmf" << patched16(patched16(wmf, 10, 8000), 12, 8000) << tooLarge(8000, 8000);
    // One byte short of the two headers, 22 + 18 = 40.
    QTest::newRow("wmf cut inside its header")
        << "d.wmf" << wmf.left(39) << "Metafile is not valid";
    // Types 1 and 2 load, so this is the first value outside.
    QTest::newRow("wmf of type 3") << "d.wmf" << patched16(wmf, 22, 3) << "Metafile is not valid";
    QTest::newRow("wmf placeable frame of no height")
        << "d.wmf" << patched16(wmf, 12, 0) << damaged + "пустая рамка рисунка.";
    // 92 bytes are more than the 80 behind the placeable header but less than the whole file's
    // 102, so a comparison with the whole file would let it pass.
    QTest::newRow("wmf stated length past the file within the placeable header's size")
        << "d.wmf" << patched32(wmf, 28, 46)
        << damaged + "заголовок называет длину 92 байт, а в файле 80 байт.";
    // 70 bytes are less than the stated 80, but the records have only 80 - 18 = 62 bytes to share.
    QTest::newRow("wmf largest record past the records")
        << "d.wmf" << patched32(wmf, 34, 35)
        << damaged + "наибольшая запись в заголовке — 70 байт при длине 80 байт.";
    // 37 words end exactly where the end record starts, so the one in the file does not count.
    QTest::newRow("wmf end record past the stated length")
        << "d.wmf" << patched32(wmf, 28, 37) << damaged + "нет записи конца метафайла.";
}

// Rows share the names d.emf and d.wmf, each overwriting the file of the row before. A file that
// loads leaves `thrown` empty, which no row expects.
void TestPictureLoader::damagedMetafile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
#ifdef Q_OS_WIN
    if (QByteArray(QTest::currentDataTag()) == "emf whose bitmap record the library refuses")
        QSKIP("Windows draws metafiles with GDI, not with the library that refuses this record");
#endif

    const QString path = fixture(name);
    writeFile(path, bytes);
    QString thrown;
    try {
        ::loadPicture(path);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    // A text without %1 comes through arg() unchanged, with a warning from Qt.
    QCOMPARE(thrown, error.arg(shown(path)));
}

// The metafile libraries live in a module loaded on first use: a module that is not there,
// or a file that is no module of this program, gives a message naming the module, and the
// next module in the list is taken when there is one.
void TestPictureLoader::metafileModuleMissing_data()
{
    QTest::addColumn<QString>("first");      // file name in the fixture folder, "" for none
    QTest::addColumn<QByteArray>("content"); // of `first`; empty: not created
    QTest::addColumn<bool>("realAfter");     // the real module follows in the list
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("problem"); // what the message says of the module (%1), "" unchecked
    QTest::newRow("no module") << "absent.so" << QByteArray() << false << false
                               << QStringLiteral("нет файла «%1»");
    // The reason is the system loader's own wording here, so it is left unchecked.
    QTest::newRow("not a library")
        << "text.so" << QByteArray("not a library") << false << false << QString();
    // This file loads as a library, so the refusal comes from what is missing inside it and not
    // from loading.
    QTest::newRow("a library, not the module")
        << "" << QByteArray() << false << false
        << QStringLiteral("«%1» — модуль другой версии программы");
    QTest::newRow("missing, then the real one")
        << "absent.so" << QByteArray() << true << true << QString();
}

// Calls the conversion with a list of module files of its own, so that the order of the list and
// the text for each kind of failure can be seen.
void TestPictureLoader::metafileModuleMissing()
{
    QFETCH(QString, first);
    QFETCH(QByteArray, content);
    QFETCH(bool, realAfter);
    QFETCH(bool, loads);
    QFETCH(QString, problem);

    // A shared library of the system that is no metafile module.
#ifdef Q_OS_WIN
    QString module = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot"))
                     + QStringLiteral("/System32/kernel32.dll");
#else
    // Replaced by a file in the fixture folder when the row names one; otherwise this library is
    // the module tried. The path is that of Debian-like systems on x86-64.
    QString module = QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1");
#endif
    if (!first.isEmpty()) {
        module = fixture(first);
        if (!content.isEmpty())
            writeFile(module, content);
    }
    QStringList files{module};
    // The real files go last, so reaching them shows that a failure of the first entry does not
    // end the search.
    if (realAfter)
        files << metafileModuleFiles();
    const QByteArray wmf = makeWmf(40, 30, qRgb(0, 0, 255));
    QString thrown;
    QImage image;
    try {
        // checkedWmf() runs first, and its result is what the conversion takes. No file a.wmf is
        // written: the bytes are passed along, and the path is only a name.
        image = convertMetafile(MetafileKind::Wmf,
                                checkedWmf(wmf, fixture("a.wmf")),
                                fixture("a.wmf"),
                                files);
    } catch (const AppError &e) {
        thrown = e.text();
    }
    if (loads) {
        QCOMPARE(thrown, QString());
        QCOMPARE(image.size(), QSize(40, 30));
        return;
    }
    QVERIFY(image.isNull());
    QVERIFY2(thrown.startsWith(
                 QStringLiteral("Рисунки EMF и WMF не читаются: не загружается модуль "
                                "метафайлов «%1» (")
                     .arg(shown(module))),
             qPrintable(thrown));
    QVERIFY(thrown.endsWith(QStringLiteral("). Переустановите программу.")));
    // The reason is compared with its parentheses, so it has to be the whole of what they hold.
    if (!problem.isEmpty())
        QVERIFY2(thrown.contains(QLatin1Char('(') + problem.arg(shown(module)) + QLatin1Char(')')),
                 qPrintable(thrown));
}

// Checks the file dialog without opening it: its filters, and the preview label that follows the
// selected file.
void TestPictureLoader::pictureDialog()
{
    TfmOptions dialog;
    QFileDialog *odOpen = dialog.pictureDialog();
    QCOMPARE(odOpen->objectName(), QStringLiteral("odOpen"));
    const QStringList filters = odOpen->nameFilters();
    QCOMPARE(filters.size(), 6);
    // The first filter is the one for all pictures together, so each known extension must be in
    // it.
    for (const QString &ext : pictureExtensions())
        QVERIFY2(filters.first().contains(QStringLiteral("*.") + ext), qPrintable(ext));
    // The preview shows the picture under the cursor.
    const QString emf = fixture(QStringLiteral("preview.emf"));
    writeFile(emf, makeEmf(60, 40, qRgb(0, 160, 0)));
    auto *preview = odOpen->findChild<QLabel *>(QStringLiteral("pictureDialogPreview"));
    QVERIFY(preview);
    // Sending the signal by hand does what moving the cursor to a file would do.
    emit odOpen->currentChanged(emf);
    // 60 x 40 comes out one pixel smaller each way, as in the loading test: 60 px become 1587
    // hundredths of a millimetre, and 1587 * 96 / 2540 = 59.98.
    QCOMPARE(preview->pixmap().size(), QSize(59, 39));
    // A file that cannot be loaded must clear the preview, or the picture before it would seem to
    // belong to the new name.
    emit odOpen->currentChanged(fixture(QStringLiteral("none.bmp")));
    QVERIFY(preview->pixmap().isNull());
}

// The application object made here is needed for the pixmaps and the dialogs.
QTEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
