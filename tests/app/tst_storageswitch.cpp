// The store of the data changed in «Параметры» while the calculator runs: with an empty order the
// window moves to the new store at once and every list shows its rows; with items in the order
// the new store waits for the next start; a server that cannot be reached leaves the window on
// the store it had, with nothing lost. Driven through the window's menu and the dialog's keys.

#include "MainWindowTests.h"

#include "common/PgServer.h"
#include "common/StoreFixture.h"
#include "dbwidgets/DbGrid.h"
#include "pricing/Calculator.h"
#include "store/Connection.h"
#include "store/FolderLock.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Whether another program could take the BD folder now: no process holds its lock.
bool folderFree(const BdFixture &fx)
{
    const QByteArray path = QFile::encodeName(fx.bdFolder() + QLatin1Char('/')
                                              + QLatin1String(FolderLock::fileName));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The first column of a grid of the window, every row.
QStringList gridColumn(Calc &c, const char *grid)
{
    QAbstractItemModel *model = c.fmMain->findChild<DbGrid *>(grid)->model();
    while (model->canFetchMore({}))
        model->fetchMore({});
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, 0).data().toString());
    return out;
}

// What came of opening «Параметры» and pressing OK with a server setting typed in.
struct OptionsRun
{
    QStringList boxes;       // "objectName: text" of each message box that came up
    bool stayedOpen = false; // the dialog was still open after OK (then closed by Esc)
};

// Opens «Параметры» from the menu, puts `server` into edServer and presses Return there (OK).
// Message boxes that come up are read and closed; a dialog that stays open is closed by Esc.
OptionsRun setServerThroughOptions(Calc &c, const QString &server)
{
    OptionsRun run;
    bool typed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            run.boxes.append(box->objectName() + QStringLiteral(": ") + box->text());
            box->done(QMessageBox::Ok);
        } else if (auto *dialog = qobject_cast<TfmOptions *>(modal); dialog && !typed) {
            typed = true;
            QMetaObject::invokeMethod(
                dialog,
                [&run, dialog, server] {
                    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edServer"));
                    edit->setFocus();
                    edit->setText(server);
                    QTest::keyClick(edit, Qt::Key_Return);
                    run.stayedOpen = dialog->isVisible();
                    if (run.stayedOpen)
                        QTest::keyClick(dialog, Qt::Key_Escape);
                },
                Qt::QueuedConnection);
        }
    });
    poll.start(10);
    c.fmMain->findChild<QAction *>(QStringLiteral("N11"))->trigger();
    poll.stop();
    return run;
}

const QStringList folderProfiles{QStringLiteral("Профиль А"), QStringLiteral("Профиль Б")};
const QStringList serverProfiles{QStringLiteral("Профиль с сервера")};

} // namespace

class TestStorageSwitch : public WindowTestBase
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void init();
    void cleanup() { tearDownTest(); }

    void emptyOrderSwitchesBothWays_data();
    void emptyOrderSwitchesBothWays();
    void itemsInOrderWaitForNextStart();
    void unreachableServerKeepsFolder();

private:
    // A database on the test server with the tables and one profile and mechanism of its own.
    std::unique_ptr<StoreFixture> serverStore();
    std::unique_ptr<PgServer> m_server;
};

void TestStorageSwitch::initTestCase()
{
    setUpRun();
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TestStorageSwitch::init()
{
    setUpTest();
    SettingsStore().setServer(QString()); // each test starts on the BD folder
}

std::unique_ptr<StoreFixture> TestStorageSwitch::serverStore()
{
    auto s = std::make_unique<StoreFixture>(StoreFixture::Kind::Server, m_server.get());
    if (s->problem().isEmpty()) {
        s->insert("Profil",
                  {{"PName", serverProfiles.first()},
                   {"PPrice", 30.0},
                   {"PMaxWidth", 0.0},
                   {"PMaxSq", 0.0}});
        s->insert("Mexanixm", {{"MName", "Механизм с сервера"}, {"MPrice", 90.0}, {"MMass", 0}});
    }
    return s;
}

void TestStorageSwitch::emptyOrderSwitchesBothWays_data()
{
    QTest::addColumn<bool>("pagesBuiltFirst");
    QTest::newRow("every page built before the switch") << true;
    QTest::newRow("pages built after the switch") << false;
}

// An empty order: OK moves the window to the server at once (every list shows the server's
// rows, the new store is stored for the next start) and back to the BD folder the same way.
// Pages not built at the switch show the server's rows when they are built.
void TestStorageSwitch::emptyOrderSwitchesBothWays()
{
    QFETCH(bool, pagesBuiltFirst);
    if (!m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    const auto store = serverStore();
    QVERIFY2(store->problem().isEmpty(), qPrintable(store->problem()));
    Calc c(*m_fx);
    QVERIFY(c.show());
    if (pagesBuiltFirst)
        c.buildPages(); // every list has its grid through the switch
    QCOMPARE(gridColumn(c, "dbgProfil"), folderProfiles);
    QVERIFY(!folderFree(*m_fx));

    OptionsRun run = setServerThroughOptions(c, store->connInfo());
    QVERIFY(folderFree(*m_fx)); // the folder is let go with it
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(run.boxes, QStringList());
    QVERIFY(!run.stayedOpen);
    QCOMPARE(c.Data->server(), store->connInfo());
    QCOMPARE(SettingsStore().server(), store->connInfo());
    QCOMPARE(gridColumn(c, "dbgProfil"), serverProfiles);
    c.buildPages();
    QCOMPARE(gridColumn(c, "dbgMexanizm"), QStringList({"Механизм с сервера"}));
    QCOMPARE(gridColumn(c, "dbgLock"), QStringList());
    // The seat keeps its unsaved items under a mark of its own on the server.
    QVERIFY(c.fmMain->calculator()->order().mark() < 0);
    QCOMPARE(c.fmMain->calculator()->order().mark(), c.Data->Db.connection().sessionOrderMark());

    run = setServerThroughOptions(c, QString());
    QVERIFY(!folderFree(*m_fx)); // and taken again
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(run.boxes, QStringList());
    QCOMPARE(c.Data->server(), QString());
    QCOMPARE(SettingsStore().server(), QString());
    QCOMPARE(gridColumn(c, "dbgProfil"), folderProfiles);
    QCOMPARE(gridColumn(c, "dbgLock"), QStringList({"Замок 1", "Замок 2"}));
    QCOMPARE(c.fmMain->calculator()->order().mark(), 0);
}

// Items in the order: the window stays on the BD folder with its items, is told that the new
// store comes at the next start, and the setting is stored for it.
void TestStorageSwitch::itemsInOrderWaitForNextStart()
{
    m_fx->insert("Davirid",
                 {{"ZID", 0},
                  {"RWidth", 1200},
                  {"RHeigth", 1000},
                  {"RProfil", "Профиль А"},
                  {"RPrice", 55.0}});
    const QString server = QStringLiteral("host=/nonexistent/socket dbname=shutters");
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.buildPages(); // every list has its grid through the switch
    c.fmMain->refreshCurrentOrder();
    QCOMPARE(gridColumn(c, "DBGrid1"), QStringList({"1200"}));

    const OptionsRun run = setServerThroughOptions(c, server);
    QCOMPARE(m_errors, QStringList());
    QVERIFY(!run.stayedOpen);
    QCOMPARE(run.boxes.size(), 1);
    QVERIFY2(run.boxes.first().startsWith(
                 "mbServerNextStart: В текущем заказе есть несохранённые позиции"),
             qPrintable(run.boxes.first()));
    QVERIFY2(run.boxes.first().contains("будет использовано при следующем запуске программы"),
             qPrintable(run.boxes.first()));
    QVERIFY2(run.boxes.first().contains(server), qPrintable(run.boxes.first()));
    QCOMPARE(SettingsStore().server(), server);
    QCOMPARE(c.Data->server(), QString());
    QVERIFY(c.Data->Db.isConnected());
    QCOMPARE(gridColumn(c, "DBGrid1"), QStringList({"1200"}));
    QCOMPARE(gridColumn(c, "dbgProfil"), folderProfiles);
    QCOMPARE(m_fx->rows("Davirid", {"ZID", "RWidth"}), QList<QVariantList>({{0, 1200}}));
}

// A server that cannot be reached: its message, the dialog left open with nothing stored, and
// the window still on the BD folder with its lists.
void TestStorageSwitch::unreachableServerKeepsFolder()
{
    const QString server = QStringLiteral("host=/nonexistent/socket dbname=shutters");
    Calc c(*m_fx);
    QVERIFY(c.show());
    c.buildPages(); // every list has its grid through the switch
    const OptionsRun run = setServerThroughOptions(c, server);
    QCOMPARE(run.boxes, QStringList());
    QVERIFY(run.stayedOpen);
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors.first().contains(server), qPrintable(m_errors.first()));
    QVERIFY2(m_errors.first().contains(
                 "Программа продолжает работать с прежним местом хранения данных (папка BD); "
                 "настройка не сохранена."),
             qPrintable(m_errors.first()));
    QCOMPARE(SettingsStore().server(), QString());
    QCOMPARE(c.Data->server(), QString());
    QVERIFY(c.Data->Db.isConnected());
    QCOMPARE(gridColumn(c, "dbgProfil"), folderProfiles);
    QCOMPARE(gridColumn(c, "dbgMexanizm"), QStringList({"Механизм 1", "Механизм 2"}));
}

QTEST_MAIN(TestStorageSwitch)
#include "tst_storageswitch.moc"
