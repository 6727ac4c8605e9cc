// What start-up brings into the process: the main window, shown with its data open and
// painted, has read no picture through an image-format plugin and maps none of the libraries
// that only pictures chosen later need.

#include "app/AppErrorSink.h"
#include "app/ProgramIcon.h"
#include "app/ProgramStyle.h"
#include "app/StartUp.h"

#include "base/ErrorGuard.h"
#include "common/BdFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
// windows.h first: psapi.h uses its types.
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <vector>
#endif

namespace {

// Every file mapped into the process, one a line: /proc/self/maps on Linux; on Windows the
// modules loaded (the process API), with forward slashes.
QString mappedFiles()
{
#ifdef Q_OS_WIN
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    if (!K32EnumProcessModules(GetCurrentProcess(),
                               modules.data(),
                               DWORD(modules.size() * sizeof(HMODULE)),
                               &needed))
        return {};
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    QStringList lines;
    for (HMODULE m : modules) {
        wchar_t name[MAX_PATH * 2];
        const DWORD n = GetModuleFileNameW(m, name, DWORD(std::size(name)));
        lines << QDir::fromNativeSeparators(QString::fromWCharArray(name, int(n)));
    }
    return lines.join(QLatin1Char('\n'));
#else
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
#endif
}

// A library's file name as the system names it: libQt6Svg is Qt6Svg.dll on Windows.
QString libraryName(const QString &linuxName)
{
#ifdef Q_OS_WIN
    return linuxName.startsWith(QLatin1String("libQt6")) ? linuxName.mid(3) : linuxName;
#else
    return linuxName;
#endif
}

} // namespace

// The calculator is started once, on a temporary settings folder and a fixture, and the process's
// memory map is copied to a string as soon as the window is up. The library rows search that one
// copy, so pictures loaded by later tests cannot change their outcome. The remaining tests need no
// window: they compare icons from the program's style with those of a plain Fusion style, and the
// program icon with its PNG resources. The map is read from /proc, which ties the run to Linux.
class TstStartUpLibs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void notMappedAtStart_data();
    void notMappedAtStart();
    void deferredPicturesAsTheStyles_data();
    void deferredPicturesAsTheStyles();
    void programIconSizes();

private:
    QTemporaryDir m_settingsDir;
    QStringList m_errors;
    std::unique_ptr<BdFixture> m_fx;
    CalculatorObjects m_objects;
    QString m_maps;
};

void TstStartUpLibs::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    setUpApplication();
    setErrorSink([this](const QString &text) { m_errors << text; });
    m_fx = std::make_unique<BdFixture>();
    m_fx->addProfil(QStringLiteral("Профиль А"), 10, 8, 0, 0, 3.5);
    m_fx->addMex(QStringLiteral("Механизм 1"), 50, 0);
    m_fx->addLock(QStringLiteral("Замок 1"), 5);
    m_objects = createCalculatorObjects(m_fx->exeFile());
    m_objects.fmMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_objects.fmMain.get()));
    QCoreApplication::processEvents();
    QCOMPARE(m_errors, QStringList());

    m_maps = mappedFiles();
    QVERIFY(m_maps.contains(
        libraryName(QStringLiteral("libQt6Widgets")))); // the listing is the real one
}

void TstStartUpLibs::cleanupTestCase()
{
    // The window and its data go before the fixture whose files they were opened on.
    m_objects = CalculatorObjects();
    m_fx.reset();
}

void TstStartUpLibs::notMappedAtStart_data()
{
    QTest::addColumn<QString>("library"); // a part of the mapped file's path
    QTest::newRow("image-format plugins") << QStringLiteral("/imageformats/");
    QTest::newRow("EMF library") << QStringLiteral("libemf2svg");
    QTest::newRow("WMF library") << QStringLiteral("libwmf");
    QTest::newRow("SVG module") << QStringLiteral("libQt6Svg");
    QTest::newRow("metafile module") << QStringLiteral("shutter-calc-metafile");
}

void TstStartUpLibs::notMappedAtStart()
{
    QFETCH(QString, library);
#ifdef Q_OS_WIN
    if (library.startsWith(QLatin1String("libemf")) || library.startsWith(QLatin1String("libwmf")))
        QSKIP("Windows draws metafiles with GDI: the Windows build has no metafile library");
#endif
    library = libraryName(library);
    QStringList mapped;
    for (const QString &line : m_maps.split(QLatin1Char('\n'))) {
        if (line.contains(library))
            mapped << line.section(QLatin1Char(' '), -1);
    }
    mapped.removeDuplicates();
    QVERIFY2(mapped.isEmpty(), qPrintable(mapped.join(QLatin1String(", "))));
}

// Pictures read when first drawn are the ones the style itself gives, at every size asked.
void TstStartUpLibs::deferredPicturesAsTheStyles_data()
{
    QTest::addColumn<int>("picture"); // QStyle::StandardPixmap
    QTest::addColumn<int>("size");
    QTest::newRow("menu bar extension, 16")
        << int(QStyle::SP_ToolBarHorizontalExtensionButton) << 16;
    QTest::newRow("vertical extension, 32") << int(QStyle::SP_ToolBarVerticalExtensionButton) << 32;
    QTest::newRow("line edit clear button, 16") << int(QStyle::SP_LineEditClearButton) << 16;
    QTest::newRow("left arrow, passed through") << int(QStyle::SP_ArrowLeft) << 16;
}

void TstStartUpLibs::deferredPicturesAsTheStyles()
{
    QFETCH(int, picture);
    QFETCH(int, size);
    const auto sp = QStyle::StandardPixmap(picture);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    ProgramStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon expected = plain->standardIcon(sp);
    const QIcon icon = style.standardIcon(sp);
    QVERIFY(!expected.pixmap(size).isNull());
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    QCOMPARE(icon.actualSize(QSize(size, size)), expected.actualSize(QSize(size, size)));
    QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
    QCOMPARE(icon.pixmap(size, QIcon::Disabled).toImage(),
             expected.pixmap(size, QIcon::Disabled).toImage());
}

// The program's icon offers each compiled-in size, each the picture of its PNG file.
void TstStartUpLibs::programIconSizes()
{
    const QIcon icon = programIcon();
    QList<QSize> sizes;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        sizes << QSize(side, side);
        const QImage png(QStringLiteral(":/app/shutter-calc-%1.png").arg(side));
        QVERIFY(!png.isNull());
        // Both sides are brought to one format first, because QImage comparison takes the format
        // into account and a pixmap may hold its pixels in another.
        QCOMPARE(icon.pixmap(side).toImage().convertToFormat(QImage::Format_ARGB32),
                 png.convertToFormat(QImage::Format_ARGB32));
    }
    // The order counts as well: the sizes must be listed from 16 up to 256.
    QCOMPARE(icon.availableSizes(), sizes);
    // A size between two pictures is met exactly, 40 being scaled down from a larger one, while
    // 512 is answered with 256 because the icon is not enlarged beyond its biggest picture.
    QCOMPARE(icon.actualSize(QSize(40, 40)), QSize(40, 40));
    QCOMPARE(icon.actualSize(QSize(512, 512)), QSize(256, 256));
}

QTEST_MAIN(TstStartUpLibs)
#include "tst_startuplibs.moc"
