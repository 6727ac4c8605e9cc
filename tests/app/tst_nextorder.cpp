// The order after a print, through the window on the BD folder and on a server: the result page
// shows the new, empty order; «Распечатать» on it stores nothing and offers the order just
// stored again, in the copies set up; the next order's customer dialog proposes only the number
// and the dates and fills from an earlier customer picked in its list; closing the window with
// items in the order asks first; printing to a file asks for the file's name once.

#include "MainWindowTests.h"

#include "common/PdfFile.h"
#include "common/PgServer.h"
#include "common/StoreFixture.h"
#include "report/OrderForm.h"
#include "report/view/QRPreview.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

// QFETCH and addColumn carry the store kind through QVariant, so the type has to be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

using Kind = StoreFixture::Kind;

// The objects of start-up, in their order, over a store.
struct Window
{
    // Several forms keep the raw pointer to Data, so Data has to outlive the window. Declared
    // first, it is also destroyed last.
    std::unique_ptr<TData> Data;
    std::unique_ptr<TfmMain> fmMain;

    // The order matters: the options are loaded before Data exists, and the store is attached to
    // Data before the forms are built on it. The forms are children of fmMain, which deletes them
    // with itself.
    explicit Window(const StoreFixture &store)
    {
        fmMain = std::make_unique<TfmMain>();
        auto *fmOptions = new TfmOptions(fmMain.get());
        guarded([fmOptions] { fmOptions->loadSettings(); });
        Data = std::make_unique<TData>();
        store.attach(*Data);
        fmMain->attach({Data.get(),
                        new TfmKarta(fmMain.get()),
                        fmOptions,
                        new TfmProfil(Data.get(), fmMain.get()),
                        new TfmMex(Data.get(), fmMain.get()),
                        new TfmLock(Data.get(), fmMain.get()),
                        new TfmAtributs(Data.get(), fmMain.get()),
                        new TfmPrint(Data.get(), fmMain.get()),
                        new TfmIn(fmMain.get()),
                        new TfmAbout(fmMain.get())});
    }
    // Takes the window and its child forms down while the Data they point to is still alive. The
    // member order gives the same result; keep both true when adding members.
    ~Window() { fmMain.reset(); }

    // The tests send keys to the focus widget, which exists only in an active window. The result
    // is false when activation times out, so callers check it before going on.
    bool show()
    {
        fmMain->show();
        fmMain->activateWindow();
        return QTest::qWaitForWindowActive(fmMain.get());
    }
    KWizard *wizard() const { return fmMain->findChild<KWizard *>("KWizard1"); }
    TfmPrint *print() const { return fmMain->parts().fmPrint; }
    void click(const char *button) const
    {
        fmMain->findChild<QPushButton *>(QLatin1String(button))->click();
    }
    // `count` shutters priced into the order (the order page shows them), then the wizard on `page`.
    void collect(int count, int page) const
    {
        // A pass starts on page 0 and ends on the order page, page 3, so from the second shutter
        // on SpeedButton2 has to lead back to page 0 first.
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                click("SpeedButton2");
            // Nothing is chosen on the pages: the walk takes what they preselect, which works
            // because store() puts one profile, one mechanism and one lock in the catalog. The
            // finish button on the lock page prices the shutter.
            wizard()->nextButton()->click();
            wizard()->nextButton()->click();
            wizard()->finishButton()->click();
        }
        // Pages before the order page are reached from page 0 again. For collect(2, 1)
        // SpeedButton2 returns to page 0 and one step follows; for collect(1, 4) the walk is
        // already on page 3 and takes one step; for collect(0, 1) it starts on page 0 as the
        // window opened.
        if (count > 0 && page < 3)
            click("SpeedButton2");
        for (int p = count > 0 ? (page < 3 ? 0 : 3) : 0; p < page; ++p)
            wizard()->nextButton()->click();
    }
    // The texts of the named elements in the page set the result page shows.
    QMap<QString, QString> shown(const QStringList &names) const
    {
        // A name placed more than once keeps the text met last, and a name that is not on the form
        // is absent, so value() gives an empty string for it.
        QMap<QString, QString> out;
        const PageSetPtr pages = fmMain->findChild<QRPreview *>("QRPreview1")->pageSet();
        for (const PlacedBand &b : pages->placedBands())
            for (const ReportElement &e : pages->snapshotOf(b).elements)
                if (names.contains(e.name))
                    out[e.name] = e.text;
        return out;
    }
};

// Runs `act` and answers each modal window that comes up while it runs with `answer` (once per
// showing; the progress window of a print comes and goes by itself); returns the object names
// of the windows answered, in order.
QStringList answering(const std::function<void()> &act, const std::function<void(QWidget *)> &answer)
{
    // A modal window blocks act() in its own event loop, but timers still fire there, so the poll
    // can answer the window from inside. A window that opens after act() has returned is not
    // answered.
    QStringList seen;
    QList<QPointer<QWidget>> answered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Forgetting closed windows lets the same dialog be answered again when it is shown a
        // second time. QPointer turns null on deletion, so a new window at a reused address is not
        // taken for an old one.
        answered.removeIf([](const QPointer<QWidget> &w) { return !w || !w->isVisible(); });
        QWidget *modal = QApplication::activeModalWidget();
        // A window stays visible for a moment after its answer, because the answers mostly queue
        // their click; without the contains() test the next poll would answer it twice.
        if (!modal || !modal->isVisible() || answered.contains(modal)
            || qobject_cast<QProgressDialog *>(modal))
            return;
        // Recorded before the answer runs, because an answer may run the event loop itself, as the
        // wait for the customer list in nextOrderStartsClean() does.
        answered.append(modal);
        seen.append(modal->objectName());
        answer(modal);
    });
    poll.start(10);
    act();
    poll.stop();
    return seen;
}

// Gives null when the dialog has no line edit of that name; the callers use the result unchecked,
// so the names have to match the dialog.
QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

// The customer dialog filled for the first order and confirmed.
void confirmCustomer(QWidget *dialog)
{
    // An unexpected window is closed so that the run does not hang on it. Its object name still
    // lands in the list answering() returns, where a caller that compares the list sees it.
    if (!qobject_cast<TfmIn *>(dialog)) {
        dialog->close();
        return;
    }
    // Later checks look for these values: name, address and 222 in the next order's dialog, name,
    // address and 500 in the printed PDF. Change them together.
    edit(dialog, "Edit1")->setText(QStringLiteral("Смирнова Анна"));
    edit(dialog, "Edit2")->setText(QStringLiteral("ул. Мира, 2"));
    edit(dialog, "Edit3")->setText(QStringLiteral("222"));
    edit(dialog, "Edit6")->setText(QStringLiteral("500"));
    edit(dialog, "Edit7")->setText(QStringLiteral("100"));
    // Queued, so the poll's slot has returned before the click is handled. The click stores and
    // prints, and may open further windows that the poll has to answer in turn.
    QMetaObject::invokeMethod(dialog->findChild<QPushButton *>("BitBtn1"),
                              "click",
                              Qt::QueuedConnection);
}

// Element names on the order form. The tests compare their texts with those of a freshly built
// form, so the placeholders need not be repeated here.
const QStringList kCustomerLines{QStringLiteral("qlName"),
                                 QStringLiteral("qlAdresZak"),
                                 QStringLiteral("qlTelephon"),
                                 QStringLiteral("qlAvans"),
                                 QStringLiteral("qlDostavka"),
                                 QStringLiteral("qlNZakaz")};

} // namespace

// One database server serves the whole run, while a store and a window are built anew for each
// data row. The windows and stores are locals of the test functions, with the store declared
// first, so the window goes before the store it reads.
class TestNextOrder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void init();

    void closingWithItemsAsks_data();
    void closingWithItemsAsks();
    void nextOrderStartsClean_data();
    void nextOrderStartsClean();
    void secondPrintOffersTheStoredOrder_data();
    void secondPrintOffersTheStoredOrder();
    void printToFileAsksOnce();
    void workshopSheetFromResultPage_data();
    void workshopSheetFromResultPage();
    void colourChosenOnProfilePage_data();
    void colourChosenOnProfilePage();

private:
    // A store of the kind with the catalog the walks price from (null: skipped).
    std::unique_ptr<StoreFixture> store(Kind kind);
    // The stores get this as a raw pointer, so it has to outlive them; it is released only in
    // cleanupTestCase().
    std::unique_ptr<PgServer> m_server;
    QTemporaryDir m_settingsDir;
    // setUpAppTest() gets the address once for the whole run. The tests expect the list to be
    // empty after their actions, and init() clears it so that a failure does not spill into the
    // next row.
    QStringList m_errors;
};

void TestNextOrder::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without a
    // settings folder of its own.
    QVERIFY(m_settingsDir.isValid());
    setUpAppTest(m_settingsDir, &m_errors);
    // No print system: printing goes to files only, never to a queue of the machine.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    m_server = std::make_unique<PgServer>();
    // Missing server programs are no failure: store() then returns null and the server rows are
    // skipped. Programs that are there but do not start fail the run, so a broken server is not
    // mistaken for an absent one.
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TestNextOrder::init()
{
    // Qt Test calls init() before each data row, not just once per function.
    m_errors.clear();
    // The setting outlives a test function, so it is put back here and each row starts from the
    // same state whatever ran before.
    SettingsStore().setServer(QString());
}

// Callers check two things in order: null means the row is to be skipped, and a non-empty
// problem() means the store could not be set up. Only the server kind can give null.
std::unique_ptr<StoreFixture> TestNextOrder::store(Kind kind)
{
    if (kind == Kind::Server && !m_server->binariesFound())
        return nullptr;
    auto s = std::make_unique<StoreFixture>(kind, m_server.get());
    // Handed back without the catalog, so that the caller's QVERIFY2 reports the problem itself
    // and not an insert that failed because of it.
    if (!s->problem().isEmpty())
        return s;
    // The names are keys for other tests: workshopSheetFromResultPage() adds geometry and box rows
    // for the same profile name and looks for all three names on the printed sheet.
    s->insert("Profil",
              {{"PName", "Профиль А"},
               {"PPrice", 10.0},
               {"PPrice2", 8.0},
               {"PMaxWidth", 2000.0},
               {"PMaxSq", 2.0},
               {"PMas", 3.5}});
    s->insert("Mexanixm", {{"MName", "Механизм 1"}, {"MPrice", 50.0}, {"MMass", 30}});
    s->insert("Lock", {{"LName", "Замок 1"}, {"LPrice", 5.0}, {"LComent", "Замок с ключом"}});
    return s;
}

void TestNextOrder::closingWithItemsAsks_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("page");       // the wizard page the window is closed on
    QTest::addColumn<int>("items");      // in the order at the time
    QTest::addColumn<QString>("how");    // Esc, «Отмена» or the window's own close
    QTest::addColumn<QString>("answer"); // to the question: a button, or Enter / Esc
    QTest::addColumn<QString>("question");
    // One text for each Russian plural form: 1 изделие, 2 изделия, 5 изделий. The pronoun changes
    // too, его for one item and их for more.
    const QString one = QStringLiteral("В заказе 1 изделие. Закрыть программу и удалить его?");
    const QString two = QStringLiteral("В заказе 2 изделия. Закрыть программу и удалить их?");
    const QString five = QStringLiteral("В заказе 5 изделий. Закрыть программу и удалить их?");
    // Rows with an empty order leave the last two columns blank, because the window is expected to
    // close without a question.
    QTest::newRow("profile page, empty order, Esc") << Kind::Folder << 0 << 0 << "esc"
                                                    << ""
                                                    << "";
    QTest::newRow("mechanism page, empty order, window closed")
        << Kind::Folder << 1 << 0 << "window"
        << ""
        << "";
    QTest::newRow("profile page, 1 item, Esc, Нет") << Kind::Folder << 0 << 1 << "esc"
                                                    << "Нет" << one;
    // Enter presses the default button, Нет, so this row expects the window to stay open with both
    // items in the order.
    QTest::newRow("mechanism page, 2 items, Отмена, Enter") << Kind::Folder << 1 << 2 << "cancel"
                                                            << "enter" << two;
    // Leads through collect(5, 2): five shutters priced, back to page 0, then two steps to the
    // lock page, so the question has to count items that this page does not show.
    QTest::newRow("lock page, 5 items, Esc, Да") << Kind::Folder << 2 << 5 << "esc"
                                                 << "Да" << five;
    QTest::newRow("order page, 1 item, Отмена, Да") << Kind::Folder << 3 << 1 << "cancel"
                                                    << "Да" << one;
    QTest::newRow("order page, 2 items, window closed, Esc") << Kind::Folder << 3 << 2 << "window"
                                                             << "esc" << two;
    QTest::newRow("result page, 5 items, Отмена, Нет") << Kind::Folder << 4 << 5 << "cancel"
                                                       << "Нет" << five;
    QTest::newRow("result page, 1 item, Esc, Enter") << Kind::Folder << 4 << 1 << "esc"
                                                     << "enter" << one;
    QTest::newRow("server: lock page, 2 items, Esc, Нет") << Kind::Server << 2 << 2 << "esc"
                                                          << "Нет" << two;
    QTest::newRow("server: result page, 1 item, Отмена, Да") << Kind::Server << 4 << 1 << "cancel"
                                                             << "Да" << one;
    QTest::newRow("server: profile page, empty order, Отмена") << Kind::Server << 0 << 0 << "cancel"
                                                               << ""
                                                               << "";
}

void TestNextOrder::closingWithItemsAsks()
{
    QFETCH(Kind, kind);
    QFETCH(int, page);
    QFETCH(int, items);
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    const auto s = store(kind);
    // Tested before problem() is read, since a skipped server row has no store to ask.
    if (!s)
        QSKIP("no PostgreSQL server programs installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    Window w(*s);
    QVERIFY(w.show());
    w.collect(items, page);
    QCOMPARE(w.wizard()->activeIndex(), page);
    // A priced shutter is already a Davirid row before any print, which is why closing has
    // something to delete.
    QCOMPARE(s->rows("Davirid", {"ZID"}).size(), items);

    QString asked, preset;
    const QStringList seen = answering(
        [&] {
            // The key goes to whatever widget has the focus, as it would for a user, so the page's
            // own controls must let Esc through to the window.
            if (how == QLatin1String("esc"))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else if (how == QLatin1String("cancel"))
                w.wizard()->cancelButton()->click();
            else
                w.fmMain->close();
        },
        [&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            // Another kind of window is dismissed so that close() can return; asked then stays
            // empty and the comparison of seen reports the window.
            if (!box) {
                modal->close();
                return;
            }
            asked = box->text();
            // Read before the box is answered. A box without a default button gives an empty text,
            // which fails the comparison with Нет below.
            preset = box->defaultButton() ? box->defaultButton()->text() : QString();
            if (answer == QLatin1String("enter") || answer == QLatin1String("esc")) {
                QTest::keyClick(box,
                                answer == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            // The text has to match a button exactly: without a match nothing is clicked and the
            // box stays open.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == answer)
                    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        });
    QCOMPARE(m_errors, QStringList());
    // Enter and Esc both count as Нет. With 5 items and Да the window closes and no rows are left;
    // with 2 items and Enter it stays and both rows remain.
    const bool closes = items == 0 || answer == QStringLiteral("Да");
    // The whole list is compared, so a second question or any other window fails the row as well.
    QCOMPARE(seen, items == 0 ? QStringList() : QStringList{QStringLiteral("closeConfirmation")});
    QCOMPARE(asked, question);
    QCOMPARE(preset, items == 0 ? QString() : QStringLiteral("Нет"));
    QCOMPARE(w.fmMain->isVisible(), !closes);
    // The connection must follow the window: released once it has closed, still usable when the
    // user stays.
    QCOMPARE(w.Data->Db.isConnected(), !closes);
    // The store is new and nothing was printed, so the table holds just the items of the order
    // being collected, and closing has to remove them all.
    QCOMPARE(s->rows("Davirid", {"ZID"}).size(), closes ? 0 : items);
    if (!closes) {
        QCOMPARE(w.wizard()->activeIndex(), page);
        // Hidden, not closed: closing with items in the order would ask again, and no answering()
        // is running here to reply.
        w.fmMain->hide();
    }
}

void TestNextOrder::nextOrderStartsClean_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("BD folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TestNextOrder::nextOrderStartsClean()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    QTemporaryDir dir;
    Window w(*s);
    QVERIFY(w.show());
    w.collect(1, 4);
    w.print()->printer().setOutputFormat(QPrinter::PdfFormat);
    w.print()->printer().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    // Replaces the file dialog, which would otherwise come up during the print as it does in
    // printToFileAsksOnce().
    w.print()->setFileChooser(
        [&](const QString &, QWidget *) { return dir.filePath(QStringLiteral("first.pdf")); });
    // Without a notifier of its own, a print to a file ends with a message box naming the file.
    w.print()->setNotifier([](const QString &, QWidget *) {});
    answering([&] { w.click("SpeedButton1"); }, confirmCustomer);
    QCOMPARE(s->rows("Zakaz", {"ZNumber"}), (QList<QVariantList>{{1}}));

    // The next order: a shutter priced, the result page shown before its first print.
    w.click("btnBack");
    // collect() counts on starting from page 0. btnBack leaves the result page for the order page,
    // and this button leads on to page 0.
    w.click("SpeedButton2");
    w.collect(1, 4);
    BandReport blank;
    buildOrderForm(blank);
    // Taken before the customer dialog has been opened for this order, so any text left from
    // Смирнова Анна's order would show up here.
    const QMap<QString, QString> preview = w.shown(kCustomerLines);
    for (const QString &line : kCustomerLines)
        QCOMPARE(preview.value(line), blank.element(line).text);

    QStringList opened, picked;
    QDate deadline;
    answering([&] { w.click("SpeedButton1"); },
              [&](QWidget *dialog) {
                  const auto *in = qobject_cast<TfmIn *>(dialog);
                  if (!in) {
                      dialog->close();
                      return;
                  }
                  // The proposals are read before anything is typed. Edit4 comes first, so the
                  // expected list starts with the number: 2, three empty fields, then 0 and 0.
                  for (const char *name : {"Edit4", "Edit1", "Edit2", "Edit3", "Edit6", "Edit7"})
                      opened.append(edit(dialog, name)->text());
                  deadline = dialog->findChild<QDateEdit *>("DateTimePicker1")->date();
                  // An earlier customer picked from the list offered while the name is typed.
                  QLineEdit *name = edit(dialog, "Edit1");
                  name->setFocus();
                  // Typed, not set: a QLineEdit's completer reacts to the user's edits and not to
                  // setText(). The four letters begin the name of the one customer stored so far.
                  typeKeys(name, QStringLiteral("Смир"));
                  QAbstractItemView *list = dialog->findChild<QCompleter *>("cmpCustomers")->popup();
                  // When the list does not appear in two seconds no key is sent; picked then holds
                  // the bare Смир and the comparison fails with readable values.
                  if (QTest::qWaitFor([list] { return list->isVisible(); }, 2000)) {
                      // Down moves to the first entry and Return takes it, which must fill the
                      // address and telephone as well as the name.
                      QTest::keyClick(list, Qt::Key_Down);
                      QTest::keyClick(list, Qt::Key_Return);
                  }
                  for (const char *field : {"Edit1", "Edit2", "Edit3"})
                      picked.append(edit(dialog, field)->text());
                  // Leaves the dialog without confirming; the last check relies on this, expecting
                  // order 1 to be still the only one stored.
                  QMetaObject::invokeMethod(dialog->findChild<QPushButton *>("BitBtn2"),
                                            "click",
                                            Qt::QueuedConnection);
              });
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(opened, (QStringList{"2", "", "", "", "0", "0"}));
    QCOMPARE(deadline, QDate::currentDate().addDays(7));
    QCOMPARE(picked, (QStringList{"Смирнова Анна", "ул. Мира, 2", "222"}));
    QCOMPARE(s->rows("Zakaz", {"ZNumber"}), (QList<QVariantList>{{1}}));
}

void TestNextOrder::secondPrintOffersTheStoredOrder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("copies");      // as set up for the printer
    QTest::addColumn<bool>("printAgain"); // the offer taken, or cancelled
    // Copies multiply the pages: the form and its drawings' page make 2, so two copies give a file
    // of 4 pages, both in the first print and in the repeated one.
    QTest::newRow("BD folder: the stored order again, two copies") << Kind::Folder << 2 << true;
    QTest::newRow("BD folder: the offer cancelled") << Kind::Folder << 1 << false;
    QTest::newRow("server: the stored order again") << Kind::Server << 1 << true;
    QTest::newRow("server: the offer cancelled") << Kind::Server << 2 << false;
}

void TestNextOrder::secondPrintOffersTheStoredOrder()
{
    QFETCH(Kind, kind);
    QFETCH(int, copies);
    QFETCH(bool, printAgain);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    QTemporaryDir dir;
    Window w(*s);
    QVERIFY(w.show());
    w.collect(1, 4);
    QCOMPARE(w.wizard()->activeIndex(), 4);
    // A reference to the window's own printer, so the format and the copies set here stay in force
    // for the second print too.
    QPrinter &printer = w.print()->printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    printer.setCopyCount(copies);
    QStringList files;
    // Both prints suggest the same name, Заказ-1.pdf. The count so far is put in front, giving
    // 0-Заказ-1.pdf and 1-Заказ-1.pdf, so the second does not overwrite the first; files also
    // records how often a name was asked.
    w.print()->setFileChooser([&](const QString &suggested, QWidget *) {
        files.append(dir.filePath(
            QStringLiteral("%1-%2").arg(files.size()).arg(QFileInfo(suggested).fileName())));
        return files.last();
    });
    w.print()->setNotifier([](const QString &, QWidget *) {});

    // The list has to hold this one dialog: with the chooser and the notifier replaced, a print to
    // a file must bring up nothing else that waits for an answer.
    QCOMPARE(answering([&] { w.click("SpeedButton1"); }, confirmCustomer),
             QStringList{QStringLiteral("TfmIn")});
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(s->rows("Zakaz", {"ZNumber", "ZName"}),
             (QList<QVariantList>{{1, QStringLiteral("Смирнова Анна")}}));
    QCOMPARE(files, QStringList{dir.filePath(QStringLiteral("0-Заказ-1.pdf"))});
    QCOMPARE(pdfPageCount(files.at(0)), 2 * copies); // the form and its drawings' page, each copy

    // The result page shows the next order: a blank form, nothing paid on it.
    BandReport blank;
    buildOrderForm(blank);
    const QMap<QString, QString> next = w.shown(kCustomerLines
                                                + QStringList{"qlItogo", "qlOsatatok"});
    for (const QString &line : kCustomerLines)
        QCOMPARE(next.value(line), blank.element(line).text);
    // The two texts are compared with each other, so no sum is spelled out; the 500 entered for
    // the first order must not leave a difference between them.
    QCOMPARE(next.value("qlOsatatok"), next.value("qlItogo"));

    // «Распечатать» again: no customer dialog, no order stored; the stored one is offered.
    QString offer;
    const QStringList seen
        = answering([&] { w.click("SpeedButton1"); },
                    [&](QWidget *modal) {
                        auto *box = qobject_cast<QMessageBox *>(modal);
                        if (!box) {
                            modal->close();
                            return;
                        }
                        offer = box->text();
                        QAbstractButton *take = box->findChild<QPushButton *>("btnPrintLastOrder");
                        // Cancelling goes through the box's escape button, the one that Esc would
                        // press.
                        QAbstractButton *pressed = printAgain ? take : box->escapeButton();
                        // With the button missing the box is still rejected, so the test goes on
                        // to a failing check and does not hang.
                        if (pressed)
                            QMetaObject::invokeMethod(pressed, "click", Qt::QueuedConnection);
                        else
                            box->reject();
                    });
    // The absence of TfmIn from this list is what proves that no customer was asked for.
    QCOMPARE(seen, QStringList{QStringLiteral("emptyOrderPrint")});
    QCOMPARE(m_errors, QStringList());
    QVERIFY2(offer.startsWith(QStringLiteral("В заказе нет изделий")), qPrintable(offer));
    QVERIFY2(offer.contains(QStringLiteral("заказ № 1 (Смирнова Анна)")), qPrintable(offer));
    // Both tables are unchanged: still order 1 with its single item, so printing again has neither
    // stored an order nor copied the item.
    QCOMPARE(s->rows("Zakaz", {"ZNumber"}), (QList<QVariantList>{{1}}));
    QCOMPARE(s->rows("Davirid", {"ZID"}), (QList<QVariantList>{{1}}));
    if (!printAgain) {
        // A cancelled offer must not even ask for a file name, so the list still holds just the
        // first print.
        QCOMPARE(files.size(), 1);
        return;
    }
    QCOMPARE(files.size(), 2);
    QCOMPARE(QFileInfo(files.at(1)).fileName(), QStringLiteral("1-Заказ-1.pdf"));
    QCOMPARE(pdfPageCount(files.at(1)), 2 * copies);
    const QString again = pdfText(files.at(1), 1);
    // The result page shows a blank order by now, so these values can come only from the stored
    // order.
    for (const QString &want :
         {QStringLiteral("Смирнова Анна"), QStringLiteral("ул. Мира, 2"), QStringLiteral("500")})
        QVERIFY2(again.contains(want), qPrintable(want + QStringLiteral(" in:\n") + again));
}

void TestNextOrder::printToFileAsksOnce()
{
    // No null check is needed: store() returns null for the server kind alone.
    const auto s = store(Kind::Folder);
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    QTemporaryDir dir;
    // The path the print should end up with: the name the program suggests, inside the test's own
    // folder.
    const QString file = dir.filePath(QStringLiteral("Заказ-1.pdf"));
    Window w(*s);
    QVERIFY(w.show());
    w.collect(1, 4);

    // Printer set-up: printing to a file chosen; no file name is asked there.
    bool nameAsked = true;
    QString entry;
#ifdef Q_OS_WIN
    // Windows's own print dialog knows printers only: the program asks first where to print.
    const QStringList setup
        = answering([&] { w.fmMain->findChild<QAction *>("N7")->trigger(); },
                    [&](QWidget *modal) {
                        // The box is recognised by its button; any other window is closed, which
                        // leaves nameAsked true and fails the test.
                        auto *pdf = modal->findChild<QPushButton *>("printToPdf");
                        if (!pdf) {
                            modal->close();
                            return;
                        }
                        entry = pdf->accessibleName();
                        nameAsked = false;
                        QMetaObject::invokeMethod(pdf, "click", Qt::QueuedConnection);
                    });
    QCOMPARE(setup, QStringList{QStringLiteral("printTargetBox")});
    QCOMPARE(entry, QStringLiteral("В файл PDF"));
#else
    const QStringList setup
        = answering([&] { w.fmMain->findChild<QAction *>("N7")->trigger(); },
                    [&](QWidget *modal) {
                        auto *dialog = qobject_cast<QPrintDialog *>(modal);
                        if (!dialog) {
                            modal->close();
                            return;
                        }
                        // The entry for a file is the last in the list; the comparison of entry
                        // after the dialog confirms that the right one was picked.
                        auto *printers = dialog->findChild<QComboBox *>("printers");
                        printers->setCurrentIndex(printers->count() - 1);
                        entry = printers->currentText();
                        QWidget *name = dialog->findChild<QLineEdit *>("filename");
                        // A field that is missing and one that is hidden both mean that no name is
                        // asked.
                        nameAsked = name && name->isVisible();
                        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                    });
    QCOMPARE(setup.size(), 1);
    QCOMPARE(entry, QStringLiteral("Печать в файл (PDF)"));
#endif
    // The flag starts as true and is cleared only in the handler, so a set-up dialog that never
    // came up fails here too.
    QVERIFY(!nameAsked);

    // The print: the customer, then the one question for the file's name, then where it went.
    QString suggested, told;
    // No chooser and no notifier are set in this test, so the program's real dialogs appear and
    // are answered by their type.
    const QStringList print
        = answering([&] { w.click("SpeedButton1"); },
                    [&](QWidget *modal) {
                        if (modal->objectName() == QLatin1String("TfmIn")) {
                            confirmCustomer(modal);
                        } else if (auto *files = qobject_cast<QFileDialog *>(modal)) {
                            // Read before the folder is changed, so this is the program's own
                            // suggestion.
                            suggested = files->selectedFiles().value(0);
                            files->setDirectory(
                                dir.path()); // the name suggested, in a folder of the test's own
                            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
                        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                            told = box->text();
                            QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
                        } else {
                            modal->close();
                        }
                    });
    QCOMPARE(m_errors, QStringList());
    // The exact sequence proves that the name is asked once, after the customer. The final message
    // box has no object name, hence the empty entry.
    QCOMPARE(print,
             (QStringList{QStringLiteral("TfmIn"), QStringLiteral("pdfFileDialog"), QString()}));
    QCOMPARE(QFileInfo(suggested).fileName(), QStringLiteral("Заказ-1.pdf"));
    // The message shows the path with the platform's separators, so on Windows the expected text
    // has backslashes.
    QCOMPARE(told,
             QStringLiteral("Бланк заказа сохранён в файл %1").arg(QDir::toNativeSeparators(file)));
    // The document's title is the number of the stored order, the first in a new store.
    QCOMPARE(pdfTitle(file), QStringLiteral("1"));
    QVERIFY(pdfText(file).contains(QStringLiteral("Смирнова Анна")));
}

void TestNextOrder::workshopSheetFromResultPage_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("BD folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

// The result page's second print command, from the keyboard: the production sheet of the order
// being collected (no number nor customer yet: blanks), and once the order is printed, of the
// order just stored under its number.
void TestNextOrder::workshopSheetFromResultPage()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    // Added before the window is built. GProfil and BProfil must equal the profile name from
    // store(), and the box size 165 is what the sheet is expected to show as 165 мм.
    s->insert("ProfilGeom",
              {{"GProfil", "Профиль А"},
               {"GSlat", 39},
               {"GEndSlat", 42},
               {"GSlatMinus", 40},
               {"GGuide", 53},
               {"GShaftMinus", 10},
               {"GRollIn", 250}});
    s->insert("ProfilBox", {{"BProfil", "Профиль А"}, {"BHeight", 3000}, {"BBox", 165}});
    QTemporaryDir dir;
    Window w(*s);
    QVERIFY(w.show());
    w.collect(1, 4);
    w.print()->printer().setOutputFormat(QPrinter::PdfFormat);
    w.print()->printer().setOutputFileName(dir.filePath(QStringLiteral("setup.pdf")));
    QString file;
    // The chooser captures file by reference and returns what it holds at that moment, so file has
    // to be assigned before each of the three prints.
    w.print()->setFileChooser([&](const QString &, QWidget *) { return file; });
    w.print()->setNotifier([](const QString &, QWidget *) {});
    auto *sheet = w.fmMain->findChild<QPushButton *>("btnWorkshopSheet");
    QVERIFY(sheet);
    QCOMPARE(sheet->accessibleName(), QStringLiteral("Напечатать заявку в цех"));
    // Tab from the print button reaches it; Space prints.
    w.fmMain->findChild<QPushButton *>("SpeedButton1")->setFocus();
    // Sent to the focus widget and not to the button, so this checks the real tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), sheet);
    file = dir.filePath(QStringLiteral("collected.pdf"));
    // Runs without answering(), so the sheet has to print without any window that waits for a
    // reply. The PDF is read straight after the key returns.
    QTest::keyClick(sheet, Qt::Key_Space);
    QCOMPARE(m_errors, QStringList());
    const QString collected = pdfText(file);
    for (const QString &line : {QStringLiteral("Заявка в цех"),
                                QStringLiteral("(заказ ещё не сохранён)"),
                                QStringLiteral("Профиль А"),
                                QStringLiteral("Механизм 1"),
                                QStringLiteral("Замок 1"),
                                QStringLiteral("165 мм")})
        QVERIFY2(collected.contains(line), qPrintable(line + " not in:\n" + collected));
    // Printing the sheet of an order still being collected must not store it.
    QCOMPARE(s->rows("Zakaz", {"ZNumber"}), QList<QVariantList>());

    file = dir.filePath(QStringLiteral("first.pdf"));
    // The form goes to first.pdf. From here on the order on screen is empty and order 1 is the one
    // just stored.
    answering([&] { w.click("SpeedButton1"); }, confirmCustomer);
    QCOMPARE(s->rows("Zakaz", {"ZNumber"}), (QList<QVariantList>{{1}}));
    file = dir.filePath(QStringLiteral("stored.pdf"));
    QTest::keyClick(sheet, Qt::Key_Space);
    QCOMPARE(m_errors, QStringList());
    const QString stored = pdfText(file);
    for (const QString &line :
         {QStringLiteral("Смирнова Анна"), QStringLiteral("Профиль А"), QStringLiteral("165 мм")})
        QVERIFY2(stored.contains(line), qPrintable(line + " not in:\n" + stored));
    // The note on unsaved orders has to be gone, which shows that the sheet was made from the
    // stored order and not from the collected one.
    QVERIFY2(!stored.contains(QStringLiteral("не сохранён")), qPrintable(stored));
    w.fmMain->hide();
}

void TestNextOrder::colourChosenOnProfilePage_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("BD folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

// The profile page offers the store's colours, the first one first; the colour picked from the
// keyboard adds its surcharge to the item's price and its name to the item, and the form
// prints it.
void TestNextOrder::colourChosenOnProfilePage()
{
    QFETCH(Kind, kind);
    const auto s = store(kind);
    if (!s)
        QSKIP("no PostgreSQL server programs installed");
    QVERIFY2(s->problem().isEmpty(), qPrintable(s->problem()));
    // Added before the window so that its colour list includes them. The order of the inserts
    // matters: the test expects белый to be preselected and дуб one step below it.
    s->insert("Color", {{"CName", "белый"}, {"CPercent", 0.0}});
    s->insert("Color", {{"CName", "дуб"}, {"CPercent", 10.0}});
    Window w(*s);
    QVERIFY(w.show());
    auto *color = w.fmMain->findChild<QComboBox *>("cbColor");
    QVERIFY(color);
    QCOMPARE(color->accessibleName(), QStringLiteral("Цвет"));
    QCOMPARE(color->count(), 2);
    // A colour without a surcharge is listed by its bare name, while дуб at 10 percent is listed
    // as дуб (+10 %).
    QCOMPARE(color->currentText(), QStringLiteral("белый"));
    w.collect(1, 3); // the first item in white
    // Back from the order page to the profile page, where the colour of the second item is chosen.
    w.click("SpeedButton2");
    color->setFocus();
    QTest::keyClick(color, Qt::Key_Down);
    QCOMPARE(color->currentText(), QStringLiteral("дуб (+10 %)"));
    w.wizard()->nextButton()->click();
    w.wizard()->nextButton()->click();
    w.wizard()->finishButton()->click();
    QCOMPARE(m_errors, QStringList());
    // The rows are expected in the order the items were priced. RColor holds the plain name,
    // without the surcharge shown in the list.
    const QList<QVariantList> items = s->rows("Davirid", {"RColor", "RPrice"});
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).at(0).toString(), QStringLiteral("белый"));
    QCOMPARE(items.at(1).at(0).toString(), QStringLiteral("дуб"));
    // A zero price would satisfy the comparison below whatever the surcharge, since 0 times 1.1 is
    // 0.
    QVERIFY(items.at(0).at(1).toDouble() > 0);
    // Both shutters are alike apart from the colour, so the prices differ by the 10 percent alone:
    // a white one at 100 needs the other at 110. QCOMPARE allows doubles a tiny relative
    // difference, so rounding of the price would be noticed.
    QCOMPARE(items.at(1).at(1).toDouble(), items.at(0).at(1).toDouble() * 1.1);

    w.wizard()->nextButton()->click(); // the result page: the form with both colours
    QStringList colours;
    const PageSetPtr pages = w.fmMain->findChild<QRPreview *>("QRPreview1")->pageSet();
    // Each item has its own placed DetailBand1 whose texts belong to that item; the snapshot is
    // used just for the band's name. The colour is read as the last text, so a column added after
    // it would break this check.
    for (const PlacedBand &b : pages->placedBands())
        if (pages->snapshotOf(b).name == QLatin1String("DetailBand1"))
            colours.append(b.texts.last());
    QCOMPARE(colours, (QStringList{QStringLiteral("белый"), QStringLiteral("дуб")}));
    w.fmMain->hide();
}

// Supplies main() with a QApplication, which the widgets need. The Q_OBJECT class is defined in a
// .cpp, so its moc output has to be included here as well.
QTEST_MAIN(TestNextOrder)
#include "tst_nextorder.moc"
