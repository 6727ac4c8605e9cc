// The settings dialog: first-start values, layout, keyboard, and its commands.

#include "DialogFixture.h"

#include "dialogs/PictureLoader.h"
#include "dialogs/TfmOptions.h"

#include <QMainWindow>

// Drives a TfmOptions dialog through the QtTest framework and compares its widgets with what is
// kept in a settings place of the test's own. A test usually writes settings with writeIni(), then
// calls loadSettings() on a new dialog, acts on widgets found by object name, and checks stored(),
// storedState() and the dialog's getters. Messages the program would show are collected in
// m_errors, so a test can demand an exact list or none. The settings and m_errors are cleared
// before each test function and each of its data rows, so these do not depend on one another's
// order.
class TestOptionsDialog : public SettingsTestBase
{
    Q_OBJECT

private slots:
    // Runs once, before the tests. The error sink installed here captures this object and appends
    // to m_errors, which init() empties again each time.
    void initTestCase() { setUpPlace(); }
    // QtTest calls this before each data row too, so a row finds no stored settings, the Russian
    // locale and "¤old" as the currency text.
    void init() { resetPlace(); }
    // Runs after a failed test as well, so a default locale changed by firstStartThreshold() does
    // not outlast its row.
    void cleanup() { restoreLocale(); }

    void firstStartThreshold_data();
    void firstStartThreshold();
    void dialogLayout();
    void dialogFocus();
    void centredOnMainWindow();
    void dialogFirstStart();
    void valuesForOtherWindows();
    void cancelKeepsStored_data();
    void cancelKeepsStored();
    void cancelKeepsBuiltInLogo();
    void chooseUnloadableLogo();
    void clearThenOk();
    void unreadableLogoAtStartup();
    void saveFailureKeepsDialogOpen();
    void serverField();
};

// The stored values use the decimal sign that is foreign to the row's locale: "2,5" under en_US,
// "2.5" under ru_RU. A dialog that reformatted the text while loading would fail those rows.
void TestOptionsDialog::firstStartThreshold_data()
{
    QTest::addColumn<QString>("locale");
    // A null array means that nothing is written before loading; any other value becomes the whole
    // INI text.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("threshold");

    QTest::newRow("ru_RU first start") << "ru_RU" << QByteArray() << "2,5";
    QTest::newRow("en_US first start") << "en_US" << QByteArray() << "2.5";
    // The quotes matter: QSettings reads an unquoted comma in an INI value as a list separator, so
    // Optom would come back as two strings instead of the text "2,5".
    QTest::newRow("en_US stored value kept")
        << "en_US" << QByteArray("[General]\nFirmName=F\nOptom=\"2,5\"\n") << "2,5";
    QTest::newRow("ru_RU stored value kept")
        << "ru_RU" << QByteArray("[General]\nFirmName=F\nOptom=2.5\n") << "2.5";
}

// With nothing stored the built-in threshold is written with the locale's decimal sign; with
// something stored that exact text is shown. The last check looks at the storage itself, which
// loading must leave as it was.
void TestOptionsDialog::firstStartThreshold()
{
    QFETCH(QString, locale);
    QFETCH(QByteArray, ini);
    QFETCH(QString, threshold);

    // This has to come before loadSettings(), because the expected first-start text depends on the
    // default locale; init() has already set Russian for the row.
    QLocale::setDefault(QLocale(locale));
    // Null is tested here, not emptiness, since the first-start rows must leave the settings
    // unwritten altogether.
    if (!ini.isNull())
        writeIni(ini);
    TfmOptions dialog;
    dialog.loadSettings();
    QCOMPARE(editOf(dialog, "edOpt")->text(), threshold);
    // Loading never rewrites what is stored.
    QCOMPARE(stored("Optom").toString(), ini.isNull() ? QString() : threshold);
}

// No settings are loaded here: sizes, captions, the font and the first logo come from building the
// dialog alone. One table holds each control's place in dialog coordinates, and the kind of widget
// decides what its caption is compared with.
void TestOptionsDialog::dialogLayout()
{
    TfmOptions dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Параметры"));
    QCOMPARE(dialog.size(), QSize(531, 305)); // the server's field above the buttons' panel
    // Equal minimum and maximum sizes are what keeps the user from resizing the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    const struct
    {
        const char *name;
        QRect geometry;
        // Empty for imLogo, whose row is checked for its geometry only.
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
        {"BitBtn1", {200, 264 + 8, 75, 25}, "OK"},
        {"BitBtn2", {288, 264 + 8, 75, 25}, "Отмена"},
        {"edServer", {24, 232, 483, 21}, "&Сервер базы данных (пусто — папка BD):"},
    };
    for (const auto &c : controls) {
        auto *w = dialog.findChild<QWidget *>(QLatin1String(c.name));
        QVERIFY2(w, c.name);
        // Mapped to the dialog because pos() counts from the direct parent, which would give other
        // numbers for a control placed inside a panel.
        const QRect inDialog(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        QCOMPARE(inDialog, c.geometry);
        // Buttons carry their own text, while an edit's text lives in a separate label; imLogo is
        // neither and passes both branches.
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            QCOMPARE(button->text(), c.caption);
        } else if (qobject_cast<QLineEdit *>(w)) {
            // The caption sits directly above its edit, fully inside the dialog.
            QLabel *caption = nullptr;
            // The label is found through its buddy, so this also proves that the caption is tied
            // to its edit, which the "&" shortcut in the server's caption relies on.
            for (QLabel *l : dialog.findChildren<QLabel *>())
                if (l->buddy() == w)
                    caption = l;
            QVERIFY2(caption, c.name);
            QCOMPARE(caption->text(), c.caption);
            QCOMPARE(caption->x(), c.geometry.x());
            // QRect::bottom() is the last row inside the rectangle. For edFirmName at y = 32 this
            // and the next check allow a caption ending at rows 28 to 31.
            QVERIFY(caption->geometry().bottom() < c.geometry.top());
            QVERIFY(caption->geometry().bottom() >= c.geometry.top() - 4);
            // The height the text needs when wrapped at the label's width must fit the label, with
            // one pixel of tolerance; a longer caption would be cut off.
            QVERIFY(caption->heightForWidth(caption->width()) <= caption->height() + 1);
        }
    }
    QVERIFY(buttonOf(dialog, "BitBtn1")->isDefault());
    // pixelSize() gives -1 for a font set in points, so this also fixes the unit the font is set
    // in.
    QCOMPARE(dialog.font().pixelSize(), 11);
    // QFontInfo reports the font really found, not the one asked for, so the check needs
    // Liberation Sans on the machine that runs it.
    QCOMPARE(QFontInfo(dialog.font()).family(), QStringLiteral("Liberation Sans"));
    // This is the picture before any loadSettings(), smaller than the 215 x 125 area of imLogo; it
    // is centred there, not stretched.
    QCOMPARE(dialog.logoPicture().size(), QSize(215, 69));
    QVERIFY(dialog.logoPicture().depth() >= 24);
    QCOMPARE(labelOf(dialog, "imLogo")->alignment(), Qt::AlignCenter);
    QVERIFY(!labelOf(dialog, "imLogo")->hasScaledContents());
}

// Collects the Tab order by walking the focus chain, then checks which control has the focus when
// the dialog is shown the first time and again after a cancel.
void TestOptionsDialog::dialogFocus()
{
    TfmOptions dialog;
    QList<QWidget *> order;
    QWidget *w = buttonOf(dialog, "BitBtn1");
    // The focus chain is a ring, so the walk starts at BitBtn1 and ends on meeting it again;
    // testing after the step lets the starting button be counted.
    do {
        // The chain also holds labels, panels and the dialog itself, which Tab does not stop at.
        if (w->focusPolicy() & Qt::TabFocus)
            order << w;
        w = w->nextInFocusChain();
    } while (w != buttonOf(dialog, "BitBtn1"));
    const QList<QWidget *> expected{buttonOf(dialog, "BitBtn1"),
                                    buttonOf(dialog, "BitBtn2"),
                                    editOf(dialog, "edOpt"),
                                    editOf(dialog, "edFirmName"),
                                    editOf(dialog, "edMoney"),
                                    editOf(dialog, "edFirmAdress"),
                                    buttonOf(dialog, "BitBtn3"),
                                    editOf(dialog, "edFirmTelephone"),
                                    buttonOf(dialog, "BitBtn4"),
                                    editOf(dialog, "edServer"),
                                    editOf(dialog, "edMaxDiscount")};
    QCOMPARE(order, expected);

    dialog.show();
    // The window has to be active before focus and key events can be relied on.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.focusWidget(), buttonOf(dialog, "BitBtn1"));
    editOf(dialog, "edMoney")->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The same dialog object is shown again, and it keeps the edit that had the focus when Esc
    // closed it instead of going back to BitBtn1.
    QCOMPARE(dialog.focusWidget(), editOf(dialog, "edMoney"));
    dialog.reject();
}

// Shows one dialog twice with the main window moved in between, so a position worked out only
// once, at construction or at the first show, would fail the second round.
void TestOptionsDialog::centredOnMainWindow()
{
    QMainWindow mainWindow;
    mainWindow.setGeometry(100, 80, 800, 600);
    mainWindow.show();
    TfmOptions dialog(&mainWindow);
    for (const QPoint topLeft : {QPoint(100, 80), QPoint(300, 200)}) {
        mainWindow.move(topLeft);
        dialog.show();
        // Frame rectangles are compared, title bars included, since both windows may have
        // decorations of different height.
        QCOMPARE(dialog.frameGeometry().center(), mainWindow.frameGeometry().center());
        // Hiding the dialog makes the next show() a new opening.
        dialog.reject();
    }
}

// Loads with nothing stored, checks the built-in values, then changes one field and presses OK.
// All the fields must then be stored, not just the edited one.
void TestOptionsDialog::dialogFirstStart()
{
    TfmOptions dialog;
    // guarded() gives false when the call throws and passes the message to the error sink, so true
    // means that loading raised nothing.
    QVERIFY(guarded([&] { dialog.loadSettings(); }));
    QCOMPARE(editOf(dialog, "edFirmName")->text(), QStringLiteral("ТД Мервита"));
    QCOMPARE(editOf(dialog, "edFirmAdress")->text(), QStringLiteral("ул. Садовая 7"));
    QCOMPARE(editOf(dialog, "edFirmTelephone")->text(), QStringLiteral("21-37-50"));
    QCOMPARE(editOf(dialog, "edOpt")->text(), QStringLiteral("2,5"));
    // With no Money stored, the field takes the currency text in use, which resetPlace() has set
    // to "¤old".
    QCOMPARE(editOf(dialog, "edMoney")->text(), QStringLiteral("¤old"));
    QCOMPARE(dialog.logoFileName(), QString());
    // The key exists, but nothing is written before the first close.
    QVERIFY(settingsExist());
    // The place itself exists by now but holds no keys.
    QCOMPARE(storedKeys(), QStringList());

    dialog.show();
    editOf(dialog, "edMoney")->setText(QStringLiteral("грн"));
    QTest::mouseClick(buttonOf(dialog, "BitBtn1"), Qt::LeftButton);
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

// Checks what firmHeader() and wholesaleThresholdText() hand out, first as loaded and then after
// typing without pressing OK.
void TestOptionsDialog::valuesForOtherWindows()
{
    const QString logo = fixture(QStringLiteral("header.bmp"));
    QVERIFY(solidImage(QSize(30, 20), qRgb(0, 0, 200)).save(logo, "bmp"));
    writeIni(
        "[General]\nFirmName=Firm\nFirmAdres=Street 1\nTelephone=12-34\nOptom=\"3,5\"\nMoney=EUR\n"
        "imgFileName="
        + logo.toUtf8() + "\n");
    TfmOptions dialog;
    QVERIFY(guarded([&] { dialog.loadSettings(); }));
    const FirmHeader loaded = dialog.firmHeader();
    QCOMPARE(loaded.firmName, QStringLiteral("Firm"));
    QCOMPARE(loaded.firmAddress, QStringLiteral("Street 1"));
    QCOMPARE(loaded.firmTelephone, QStringLiteral("12-34"));
    QCOMPARE(loaded.logo.size(), QSize(30, 20));
    // BMP stores pixels without loss, so the colour can be compared exactly.
    QCOMPARE(loaded.logo.toImage().pixel(0, 0), qRgb(0, 0, 200));
    QCOMPARE(dialog.wholesaleThresholdText(), QStringLiteral("3,5"));

    // What the user types counts at once, before any save.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // End puts the cursor after the last character, so the typed 0 is appended: "Street 1" becomes
    // "Street 10" and "3,5" becomes "3,50".
    for (QLineEdit *edit : {editOf(dialog, "edFirmAdress"), editOf(dialog, "edOpt")}) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("0"));
    }
    QCOMPARE(dialog.firmHeader().firmAddress, QStringLiteral("Street 10"));
    QCOMPARE(dialog.firmHeader().firmTelephone, QStringLiteral("12-34"));
    QCOMPARE(dialog.wholesaleThresholdText(), QStringLiteral("3,50"));
    dialog.reject();
}

void TestOptionsDialog::cancelKeepsStored_data()
{
    QTest::addColumn<int>("how"); // 0: the "Отмена" button, 1: Esc, 2: the close box
    // True presses BitBtn4, which empties the logo; false presses BitBtn3, which takes the file
    // named by the chooser.
    QTest::addColumn<bool>("clearLogo");
    QTest::newRow("Отмена after a new logo and name") << 0 << false;
    QTest::newRow("Отмена after clearing the logo") << 0 << true;
    QTest::newRow("Esc after clearing the logo") << 1 << true;
    QTest::newRow("close box after a new logo and name") << 2 << false;
}

// Changes name, currency and logo, closes the dialog without OK in one of three ways, and expects
// the storage byte for byte as before. Then the same dialog is opened again: it must show the
// stored values, and a later OK must save from that state.
void TestOptionsDialog::cancelKeepsStored()
{
    QFETCH(int, how);
    QFETCH(bool, clearLogo);
    // A variable called "stored" would hide the stored() helper that the last checks call.
    const QString stored1 = fixture(QStringLiteral("Stored.bmp"));
    const QString other = fixture(QStringLiteral("Other.BMP"));
    QVERIFY(solidImage(QSize(30, 20), qRgb(200, 0, 0)).save(stored1, "bmp"));
    QVERIFY(solidImage(QSize(300, 40), qRgb(0, 0, 200)).save(other, "bmp"));
    writeIni("[General]\nFirmName=Фирма\nMoney=EUR\nimgFileName=" + stored1.toUtf8() + "\n");
    const QByteArray before = storedState();

    TfmOptions dialog;
    dialog.loadSettings();
    // The chooser stands in for the file dialog, so a click on BitBtn3 gets this path without a
    // window waiting for the user. It refers to a local, which has to outlive the dialog's use of
    // it.
    dialog.setPictureChooser([&](const QString &) { return other; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    editOf(dialog, "edFirmName")->setText(QStringLiteral("Новая фирма"));
    editOf(dialog, "edMoney")->clear();
    QTest::mouseClick(clearLogo ? buttonOf(dialog, "BitBtn4") : buttonOf(dialog, "BitBtn3"),
                      Qt::LeftButton);
    // The choice acts in the dialog at once, before any save; this is the state the cancel has to
    // undo.
    QCOMPARE(dialog.logoFileName(), clearLogo ? QString() : other);
    switch (how) {
    case 0:
        QTest::mouseClick(buttonOf(dialog, "BitBtn2"), Qt::LeftButton);
        break;
    case 1:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    default:
        // Closing a visible QDialog goes through reject(), so it must act exactly like the cancel
        // button.
        dialog.close();
        break;
    }
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(m_errors, QStringList());

    // Nothing was written, and the dialog shows the stored values when opened again.
    QCOMPARE(storedState(), before);
    dialog.show();
    QCOMPARE(editOf(dialog, "edFirmName")->text(), QStringLiteral("Фирма"));
    QCOMPARE(editOf(dialog, "edMoney")->text(), QStringLiteral("EUR"));
    QCOMPARE(dialog.logoFileName(), stored1);
    QCOMPARE(dialog.logoPicture().size(), QSize(30, 20));
    // OK is what saves.
    editOf(dialog, "edFirmName")->setText(QStringLiteral("Новая фирма"));
    QTest::mouseClick(buttonOf(dialog, "BitBtn1"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stored("FirmName").toString(), QStringLiteral("Новая фирма"));
    // The logo dropped by the cancel must not come back with this save: the name stored is still
    // the first one.
    QCOMPARE(stored("imgFileName").toString(), stored1);
}

// No logo file stored: the dialog shows the built-in logo, and Отмена after clearing it brings
// the built-in logo back (it is read when the dialog is first shown).
void TestOptionsDialog::cancelKeepsBuiltInLogo()
{
    // There is no imgFileName key here, which is what selects the built-in logo.
    writeIni("[General]\nFirmName=Фирма\n");
    TfmOptions dialog;
    dialog.loadSettings();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const QImage builtIn = defaultLogoPicture().toImage();
    QCOMPARE(dialog.logoPicture().toImage(), builtIn);
    QTest::mouseClick(buttonOf(dialog, "BitBtn4"), Qt::LeftButton);
    // Clearing must change the picture visibly, otherwise the comparison after the cancel would
    // prove nothing.
    QVERIFY(dialog.logoPicture().toImage() != builtIn);
    QTest::mouseClick(buttonOf(dialog, "BitBtn2"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QCOMPARE(dialog.logoPicture().toImage(), builtIn);
    // The label's own pixmap is checked besides the dialog's getter, so that the screen and the
    // stored state cannot drift apart.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("imLogo"))->pixmap().toImage(), builtIn);
    QCOMPARE(m_errors, QStringList());
}

// Picks a text file named .jpg while a good logo is loaded. The error is shown, and both the
// picture and its file name stay as they were.
void TestOptionsDialog::chooseUnloadableLogo()
{
    const QString logo = fixture(QStringLiteral("good.bmp"));
    QVERIFY(solidImage(QSize(20, 20), qRgb(0, 200, 0)).save(logo, "bmp"));
    writeIni("[General]\nFirmName=F\nimgFileName=" + logo.toUtf8() + "\n");
    const QString text = fixture(QStringLiteral("notes.jpg"));
    writeFile(text, "just text");
    TfmOptions dialog;
    dialog.loadSettings();
    const QImage before = dialog.logoPicture().toImage();
    dialog.setPictureChooser([&](const QString &) { return text; });
    dialog.show();
    QTest::mouseClick(buttonOf(dialog, "BitBtn3"), Qt::LeftButton);
    // The message shown ends with a full stop, while the same failure thrown by loadPicture() has
    // none.
    QCOMPARE(m_errors, QStringList{"Unsupported image format."});
    QCOMPARE(dialog.logoPicture().toImage(), before);
    // A picture that failed to load never becomes the logo file name, not even after OK.
    QCOMPARE(dialog.logoFileName(), logo);
    QTest::mouseClick(buttonOf(dialog, "BitBtn1"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stored("imgFileName").toString(), logo);
}

// An emptied logo is saved as an empty file name. It shows as a white area until the dialog object
// goes away, and a new dialog falls back to the built-in picture.
void TestOptionsDialog::clearThenOk()
{
    const QString logo = fixture(QStringLiteral("clear.bmp"));
    QVERIFY(solidImage(QSize(20, 20), qRgb(200, 0, 0)).save(logo, "bmp"));
    writeIni("[General]\nFirmName=F\nimgFileName=" + logo.toUtf8() + "\n");
    TfmOptions dialog;
    dialog.loadSettings();
    QCOMPARE(dialog.logoPicture().size(), QSize(20, 20));
    dialog.show();
    QTest::mouseClick(buttonOf(dialog, "BitBtn4"), Qt::LeftButton);
    QTest::mouseClick(buttonOf(dialog, "BitBtn1"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // The blank picture has the full size of imLogo, not that of the logo it replaces.
    QCOMPARE(dialog.logoPicture().size(), QSize(215, 125));
    QVERIFY(allWhite(dialog.logoPicture().toImage()));
    QCOMPARE(dialog.logoFileName(), QString());
    // A missing key would also read as an empty text; the type shows that the key was really
    // written.
    QCOMPARE(stored("imgFileName").typeId(), int(QMetaType::QString));
    QCOMPARE(stored("imgFileName").toString(), QString());

    // The next start shows the built-in picture.
    TfmOptions next;
    next.loadSettings();
    QCOMPARE(next.logoPicture().toImage(), defaultLogoPicture().toImage());
}

// A logo file that cannot be opened makes loadSettings() fail with one message, yet the text
// fields are filled and the built-in logo stays.
void TestOptionsDialog::unreadableLogoAtStartup()
{
    const QString missing = fixture(QStringLiteral("gone.jpg"));
    QFile::remove(missing);
    writeIni("[General]\nFirmName=F\nOptom=\"3,5\"\nMoney=EUR\nimgFileName=" + missing.toUtf8()
             + "\n");
    TfmOptions dialog;
    QVERIFY(!guarded([&] { dialog.loadSettings(); }));
    const QString reason = missingFileReason();
    // The message needs exactly one full stop at its end, so one is added only when the system's
    // reason has none.
    QCOMPARE(m_errors,
             QStringList{
                 QStringLiteral("Cannot open file \"%1\". %2%3")
                     .arg(shown(missing), reason, reason.endsWith(QLatin1Char('.')) ? "" : ".")});
    QCOMPARE(dialog.logoPicture().toImage(), defaultLogoPicture().toImage());
    // The currency text in use is unchanged, although EUR was read into its field.
    QCOMPARE(CurrencyString(), QStringLiteral("¤old"));
    QCOMPARE(editOf(dialog, "edOpt")->text(), QStringLiteral("3,5"));
    QCOMPARE(editOf(dialog, "edMoney")->text(), QStringLiteral("EUR"));
    // Unlike a failed choice by the user, a failed load at startup keeps the name, so a file that
    // is away for a while is not forgotten when OK is pressed.
    QCOMPARE(dialog.logoFileName(), missing);
    // OK writes the stored name back unchanged.
    dialog.show();
    QTest::mouseClick(buttonOf(dialog, "BitBtn1"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stored("imgFileName").toString(), missing);
}

// Puts a folder where the INI file belongs, so that writing must fail, and expects one message and
// a dialog that stays open for another try.
void TestOptionsDialog::saveFailureKeepsDialogOpen()
{
    TfmOptions dialog;
    dialog.loadSettings();
#ifdef Q_OS_WIN
    QSKIP("Wine keeps no access rights on registry keys: the settings' key cannot be made "
          "unwritable");
#endif
    // The removal succeeds only when the file is there, so this relies on loadSettings() having
    // created it.
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(QDir().mkpath(iniPath()));
    dialog.show();
    QTest::mouseClick(buttonOf(dialog, "BitBtn1"), Qt::LeftButton);
    // One message only: saving stops at the first field that cannot be written.
    QCOMPARE(m_errors, QStringList{"Failed to set data for 'FirmName'."});
    QVERIFY(dialog.isVisible());
    // Once the place can be written again, OK works.
    QVERIFY(QDir().rmdir(iniPath()));
    QTest::mouseClick(buttonOf(dialog, "BitBtn1"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stored("FirmName").toString(), QStringLiteral("ТД Мервита"));
}

// The server's connection string is kept under "Server" by OK; one carrying a password is
// refused with the reason, the dialog stays open and nothing of it is stored; a cancel puts
// back what was shown.
void TestOptionsDialog::serverField()
{
    {
        TfmOptions dialog;
        dialog.loadSettings();
        QLineEdit *server = editOf(dialog, "edServer");
        QCOMPARE(server->text(), QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        server->setFocus();
        QTest::keyClicks(server, QStringLiteral("host=srv password=secret"));
        // Return in an edit presses the default button, BitBtn1, so this takes the same way as a
        // click on OK.
        QTest::keyClick(server, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().contains(QStringLiteral("не хранит пароль")),
                 qPrintable(m_errors.first()));
        // An invalid value means that the key is absent, which is stricter than an empty text.
        QVERIFY(!stored("Server").isValid());
        server->setText(QStringLiteral("service=shutters"));
        QTest::keyClick(server, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(stored("Server").toString(), QStringLiteral("service=shutters"));

        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        server->setText(QStringLiteral("host=elsewhere"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        // The cancel goes back to the value saved a moment ago, not to the empty text the dialog
        // was first loaded with.
        QCOMPARE(server->text(), QStringLiteral("service=shutters"));
    }
    // Read after the dialog has been destroyed, so nothing is written while it goes away either.
    QCOMPARE(stored("Server").toString(), QStringLiteral("service=shutters"));
    TfmOptions again;
    again.loadSettings();
    QCOMPARE(editOf(again, "edServer")->text(), QStringLiteral("service=shutters"));
}

// Makes a main() with a QApplication, which the widgets need; the moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
