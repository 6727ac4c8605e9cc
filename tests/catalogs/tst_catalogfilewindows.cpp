/*
 * Drives the file menu actions of the TfmLock editor as a user would: export to CSV and, where
 * built, XLSX, then the import of a bad and a good file. The actions open modal windows and block
 * until these close, so every answer is queued with answerFile before the action is triggered.
 * What the plan window showed is copied out while it is open and checked after the action returns.
 * The stored rows and the open Lock dataset are checked last, on both a folder and a server store.
 */
#include "common/StoreFixture.h"
#include "data/TData.h"
#include "dataset/Dataset.h"
#include "dialogs/TfmLock.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// Answers the file dialog the next step opens with `file`, then runs `next` on the window
// that opens after it (if any).
void answerFile(const QString &file, std::function<void(QWidget *)> next = {})
{
    // A zero timer fires only once an event loop runs, which here is the loop of the file dialog
    // itself. Called after the trigger, it would come too late, as the trigger would still be
    // waiting.
    QTimer::singleShot(0, [file, next] {
        auto *fd = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!fd)
            return;
        // Queued before the dialog is accepted, so that it runs in the loop of the window that
        // follows. If no modal window is up by then, next is not called, and the caller's
        // variables keep their starting values.
        if (next)
            QTimer::singleShot(0, [next] {
                if (QWidget *w = QApplication::activeModalWidget())
                    next(w);
            });
        fd->selectFile(file);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(fd, "accept");
    });
}

// Joins the three cells of each plan row with " | ". All three must have an item, as item() gives
// null for an unset cell. An error row has its first two cells empty.
QStringList planRows(QWidget *w)
{
    QStringList out;
    auto *t = w->findChild<QTableWidget *>("tbPlan");
    for (int r = 0; r < t->rowCount(); ++r)
        out.append(t->item(r, 0)->text() + " | " + t->item(r, 1)->text() + " | "
                   + t->item(r, 2)->text());
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The file is closed when f goes out of scope, so the bytes are on disk before the import
    // reads them.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TstCatalogFileWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void exportAndImport_data();
    void exportAndImport();

private:
    std::unique_ptr<PgServer> m_server;
};

void TstCatalogFileWindows::exportAndImport_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("server") << Kind::Server;
}

void TstCatalogFileWindows::exportAndImport()
{
    QFETCH(Kind, kind);
    if (kind == Kind::Server) {
        // Started on the first server row only. Missing programs skip the row, but programs that
        // are there and do not start a server fail it.
        if (!m_server)
            m_server = std::make_unique<PgServer>();
        if (!m_server->binariesFound())
            QSKIP("no PostgreSQL server programs (postgresql-15) installed");
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    s.insert("Lock", {{"LName", "Замок"}, {"LPrice", 300.0}, {"LComent", "внутренний"}});
    TData data;
    s.attach(data);
    data.Db.open();
    data.Lock.open();
    // Declared after data, to which it keeps a pointer, so it is destroyed first.
    TfmLock editor(&data);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QVERIFY(editor.findChild<QPushButton *>("btnFile"));
    QTemporaryDir dir;

    // Exported: the file holds the catalog.
    const QString out = dir.filePath("замки.csv");
    answerFile(out);
    editor.findChild<QAction *>("acExportCsv")->trigger();
    QFile exported(out);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.readAll(),
             QByteArray("\xEF\xBB\xBF")
                 + QStringLiteral("Наименование;Цена;Примечание\r\n"
                                  "Замок;300;внутренний\r\n")
                       .toUtf8());

    // As XLSX too, where it is built: a workbook (a ZIP archive) with the catalog's sheet.
#ifdef SHUTTER_REPORTS
    QVERIFY(editor.findChild<QAction *>("acExportXlsx"));
#endif
    // The action may be absent in a build without reports; with SHUTTER_REPORTS the check above
    // has already required it.
    if (QAction *xlsx = editor.findChild<QAction *>("acExportXlsx")) {
        const QString book = dir.filePath("замки.xlsx");
        answerFile(book);
        xlsx->trigger();
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        // A ZIP archive stores its entry names uncompressed, so the sheet's path can be found in
        // the raw bytes.
        QVERIFY(bytes.contains("xl/worksheets/sheet1.xml"));
    }

    // A file with a bad line: shown, nothing loaded.
    const QString bad = dir.filePath("плохой.csv");
    writeFile(bad,
              QStringLiteral("Наименование;Цена;Примечание\nЗамок;350;\nНовый;дёшево;\n").toUtf8());
    QStringList shown;
    // Starts as true, and shown starts empty, so the checks below fail if the plan window never
    // opens.
    bool loadOffered = true;
    // Capturing by reference is sound because trigger() returns only after the windows have
    // closed. Escape closes this one; without it the trigger would not return.
    answerFile(bad, [&](QWidget *w) {
        shown = planRows(w);
        loadOffered = w->findChild<QPushButton *>("btnLoad")->isVisible();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    editor.findChild<QAction *>("acImportCsv")->trigger();
    QCOMPARE(shown, QStringList{" |  | строка 3: «дёшево» — не число в поле «Цена»"});
    QVERIFY(!loadOffered);
    QCOMPARE(s.rows("Lock", {"LName", "LPrice", "LComent"}),
             (QList<QVariantList>{{"Замок", 300.0, "внутренний"}}));

    // A good one: its plan, then «Загрузить»; the editor shows the rows.
    const QString good = dir.filePath("новый.csv");
    writeFile(good,
              QStringLiteral("Наименование;Цена;Примечание\nзамок;350;внутренний\nНовый;120;\n")
                  .toUtf8());
    answerFile(good, [&](QWidget *w) {
        shown = planRows(w);
        QTest::mouseClick(w->findChild<QPushButton *>("btnLoad"), Qt::LeftButton);
    });
    editor.findChild<QAction *>("acImportCsv")->trigger();
    QCOMPARE(
        shown,
        (QStringList{"2 | замок | изменится: Наименование: «Замок» → «замок»; Цена: «300» → «350»",
                     "3 | Новый | добавится"}));
    QCOMPARE(s.rows("Lock", {"LName", "LPrice", "LComent"}),
             (QList<QVariantList>{{"замок", 350.0, "внутренний"}, {"Новый", 120.0, QVariant()}}));
    // The editor's own dataset has to see the added row without the test reopening it.
    QCOMPARE(data.Lock.recordCount(), 2);
}

QTEST_MAIN(TstCatalogFileWindows)
#include "tst_catalogfilewindows.moc"
