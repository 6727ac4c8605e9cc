// The catalog windows of a seat sharing its store with another seat: a row the other seat
// changed while this one was editing it. Every case runs on a BD folder (two connections, as
// two seats) and on a PostgreSQL server that the test starts for itself.

#include "editors/CatalogWindow.h"

#include "common/ErrorOf.h"
#include "common/StoreFixture.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmProfil.h"
#include "text/NumText.h"

#include <QLineEdit>

#include <memory>

using Kind = StoreFixture::Kind;
Q_DECLARE_METATYPE(StoreFixture::Kind)

namespace {

// One catalog: its table, the seat's table object, its window and a row to begin from.
struct Catalog
{
    const char *table;
    Table &(*dataset)(TData &);
    std::unique_ptr<CatalogEditor> (*window)(TData *);
    BdFixture::Values row;
};

const Catalog &catalog(const QString &table)
{
    static const Catalog all[] = {
        {"Profil",
         [](TData &d) -> Table & { return d.Profil; },
         [](TData *d) -> std::unique_ptr<CatalogEditor> { return std::make_unique<TfmProfil>(d); },
         {{"PName", "Стандарт"},
          {"PPrice", 10.0},
          {"PPrice2", 8.0},
          {"PMaxWidth", 2000.0},
          {"PMaxSq", 2.0},
          {"PMas", 3.5}}},
        {"Mexanixm",
         [](TData &d) -> Table & { return d.Mexanizm; },
         [](TData *d) -> std::unique_ptr<CatalogEditor> { return std::make_unique<TfmMex>(d); },
         {{"MName", "Ручной"}, {"MPrice", 100.0}, {"MMass", 10}}},
        {"Lock",
         [](TData &d) -> Table & { return d.Lock; },
         [](TData *d) -> std::unique_ptr<CatalogEditor> { return std::make_unique<TfmLock>(d); },
         {{"LName", "Врезной"}, {"LPrice", 50.0}, {"LComent", "с ключом"}}},
        {"Atribute",
         [](TData &d) -> Table & { return d.Atributs; },
         [](TData *d) -> std::unique_ptr<CatalogEditor> { return std::make_unique<TfmAtributs>(d); },
         {{"AName", "Сетка"}, {"APrice", 20.0}, {"AComent", ""}, {"APercent", false}}},
    };
    for (const Catalog &c : all)
        if (table == QLatin1String(c.table))
            return c;
    qFatal("no catalog %s", qPrintable(table));
}

} // namespace

class TstCatalogSeats : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_server.reset(); }
    void init() { g_errors.clear(); }

    void refusedEditShowsStoredRow_data();
    void refusedEditShowsStoredRow();

private:
    std::unique_ptr<PgServer> m_server;
};

void TstCatalogSeats::initTestCase()
{
    catchErrors();
    QLocale::setDefault(QLocale::c());
    // No currency suffix, as on a new machine of the C locale: the rows compare a field's text
    // while it is edited with its text shown before, which a suffix (Wine's system gives "$")
    // would tell apart.
    CurrencyString() = QString();
    m_server = std::make_unique<PgServer>();
    if (m_server->binariesFound())
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
}

void TstCatalogSeats::refusedEditShowsStoredRow_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("typedField"); // what this seat types into
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("otherField"); // what the other seat stores meanwhile
    QTest::addColumn<QString>("otherText");
    QTest::addColumn<QString>("caption"); // the other seat's field, as the window names it
    const struct
    {
        const char *name, *table, *typedField, *typed, *otherField, *otherText, *caption;
    } cases[] = {
        {"profile price over price", "Profil", "PPrice", "12", "PPrice", "11", "Цена"},
        {"profile price over name", "Profil", "PPrice", "12", "PName", "Широкий", "Наименование"},
        {"profile width over wholesale price",
         "Profil",
         "PMaxWidth",
         "2500",
         "PPrice2",
         "9",
         "Цена (опт)"},
        {"mechanism price over load", "Mexanixm", "MPrice", "120", "MMass", "15", "Грузоподемность"},
        {"lock name over price", "Lock", "LName", "Накладной", "LPrice", "55", "Цена"},
        {"attribute price over price", "Atribute", "APrice", "22", "APrice", "21", "Цена"},
    };
    for (const auto &[store, kind] :
         {std::pair("folder", Kind::Folder), std::pair("server", Kind::Server)})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", store, c.name) << kind << c.table << c.typedField << c.typed
                                                   << c.otherField << c.otherText << c.caption;
}

// This seat types into a row of the catalog window; the other seat stores a change of the row
// meanwhile; OK refuses the edit, names the other seat's field by its caption and shows the row
// as stored now. Esc closes the window; opened again it still shows the stored row, and OK then
// stores nothing over the other seat's change.
void TstCatalogSeats::refusedEditShowsStoredRow()
{
    QFETCH(Kind, kind);
    QFETCH(QString, table);
    QFETCH(QString, typedField);
    QFETCH(QString, typed);
    QFETCH(QString, otherField);
    QFETCH(QString, otherText);
    QFETCH(QString, caption);
    if (kind == Kind::Server && !m_server->binariesFound())
        QSKIP("no PostgreSQL server programs (postgresql-15) installed");
    StoreFixture s(kind, m_server.get());
    QVERIFY2(s.problem().isEmpty(), qPrintable(s.problem()));
    const Catalog &c = catalog(table);
    s.insert(table, c.row);
    TData mine, other;
    s.attach(mine);
    s.attach(other);
    Table &mineTable = c.dataset(mine);
    Table &otherTable = c.dataset(other);
    QCOMPARE(errorOf([&] {
                 mineTable.open();
                 otherTable.open();
             }),
             QString());
    const QList<QVariantList> before = s.rows(table, {typedField});

    const std::unique_ptr<CatalogEditor> w = c.window(&mine);
    auto show = [&] {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    };
    auto text = [&](const QString &field) {
        auto *grid = w->findChild<RecordPanelGrid *>(QStringLiteral("DBCtrlGrid1"));
        return qobject_cast<QLineEdit *>(grid->panel(0)->control(field)->widget())->text();
    };
    auto control = [&](const QString &field) {
        return w->findChild<RecordPanelGrid *>(QStringLiteral("DBCtrlGrid1"))
            ->panel(0)
            ->control(field)
            ->widget();
    };
    auto ok = [&] { w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click(); };
    show();
    const QString typedFieldBefore = text(typedField);
    typeOver(control(typedField), typed);

    QCOMPARE(errorOf([&] {
                 otherTable.first();
                 otherTable.edit();
                 otherTable.fieldByName(otherField).setAsString(otherText);
                 otherTable.post();
             }),
             QString());
    const QList<QVariantList> stored = s.rows(table, {otherField, typedField});

    ok();
    QCOMPARE(g_errors.size(), 1);
    const QString refused = g_errors.constFirst();
    QVERIFY2(refused.contains("изменена на другом рабочем месте"), qPrintable(refused));
    QVERIFY2(refused.contains(caption + " = «" + otherText), qPrintable(refused));
    QVERIFY2(!refused.contains(otherField), qPrintable(refused));
    QVERIFY(w->isVisible());
    QCOMPARE(mineTable.state(), DatasetState::Browse);
    QVERIFY(text(otherField).startsWith(otherText));
    if (typedField != otherField)
        QCOMPARE(text(typedField), typedFieldBefore);

    // Esc closes the window; opened again it shows the row as stored, and OK stores nothing.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && w->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    show();
    QVERIFY(text(otherField).startsWith(otherText));
    if (typedField != otherField)
        QCOMPARE(text(typedField), typedFieldBefore);
    ok();
    QCOMPARE(g_errors.size(), 1);
    QVERIFY(!w->isVisible());
    QCOMPARE(s.rows(table, {otherField, typedField}), stored);
    if (typedField != otherField)
        QCOMPARE(s.rows(table, {typedField}), before);
}

QTEST_MAIN(TstCatalogSeats)
#include "tst_catalogseats.moc"
