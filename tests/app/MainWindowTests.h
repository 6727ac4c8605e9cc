#pragma once

// What the calculator window's tests share: the catalog they start from, the objects of
// start-up over a BD fixture, typing by key, and the run's set-up.

#include "app/AppErrorSink.h"
#include "app/KWizard.h"
#include "app/StartUp.h"
#include "app/TfmAbout.h"
#include "app/TfmMain.h"

#include "base/ErrorGuard.h"
#include "common/BdFixture.h"
#include "common/UserSettings.h"
#include "data/SettingsStore.h"
#include "data/TData.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmKarta.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "report/view/TfmIn.h"
#include "report/view/TfmPrint.h"
#include "store/StoredNames.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The catalog every test starts from.
inline void fillCatalog(BdFixture &fx)
{
    fx.addProfil(QStringLiteral("Профиль А"), 10, 8, 2000, 2.0, 3.5);
    fx.addProfil(QStringLiteral("Профиль Б"), 20, 15, 3000, 5.0, 4.0);
    fx.addMex(QStringLiteral("Механизм 1"), 50, 30);
    fx.addMex(QStringLiteral("Механизм 2"), 80, 0);
    fx.addLock(QStringLiteral("Замок 1"), 5, QStringLiteral("Замок с ключом"));
    fx.addLock(QStringLiteral("Замок 2"), 7, QStringLiteral("Засов"));
    fx.addAttr(QStringLiteral("Ручка"), 3, false, QStringLiteral("Комментарий 1"));
    fx.addAttr(QStringLiteral("Пружина"), 4, false, QStringLiteral("Комментарий 2"));
    fx.addAttr(QStringLiteral("Щеколда"), 10, true, QStringLiteral("Комментарий 3"));
}

// The objects of start-up, made by the program's own start-up sequence over a BD fixture.
struct Calc : CalculatorObjects
{
    explicit Calc(BdFixture &fx)
        : CalculatorObjects(createCalculatorObjects(fx.exeFile()))
    {}

    bool show()
    {
        fmMain->show();
        fmMain->activateWindow();
        return QTest::qWaitForWindowActive(fmMain.get());
    }
    KWizard *wizard() const { return fmMain->findChild<KWizard *>("KWizard1"); }
    // The named wizard page with its controls built (a page not shown yet builds them when it
    // is first needed), for tests of a page's controls that do not walk there.
    KWizardPage *builtPage(const char *name) const
    {
        auto *page = fmMain->findChild<KWizardPage *>(QLatin1String(name));
        if (page)
            page->ensureBuilt();
        return page;
    }
    // Every wizard page with its controls built.
    void buildPages() const
    {
        for (int i = 0; i < wizard()->pageCount(); ++i)
            wizard()->page(i)->ensureBuilt();
    }
};

// Types `text` key by key, as a keyboard of any layout would: each character its own key
// press with that text (QTest::keyClicks knows Latin-1 only).
inline void typeKeys(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        const Qt::Key key = c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// Settings into `settings`, the C locale of a new machine, the application's set-up; error
// messages are collected into `errors`.
inline void setUpAppTest(const QTemporaryDir &settings, QStringList *errors)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QLocale::setDefault(QLocale::c());
    setUpApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    setErrorSink([errors](const QString &text) { *errors << text; });
}

// What every window test shares: a settings folder of its own and the error sink for the whole
// run, and for each test a fresh BD folder with the test catalog and the window's stored place
// removed (each test opens the window where it opens on a first start). A test class derives
// from it and calls these from its initTestCase(), init() and cleanup() slots.
class WindowTestBase : public QObject
{
protected:
    void setUpRun()
    {
        QVERIFY(m_settingsDir.isValid());
        setUpAppTest(m_settingsDir, &m_errors);
    }
    void setUpTest()
    {
        m_errors.clear();
        QSettings stored(SettingsStore().location(), kUserSettingsFormat);
        stored.remove(StoredNames::Settings::windowGeometry);
        stored.remove(StoredNames::Settings::windowMaximized);
        m_fx = std::make_unique<BdFixture>();
        fillCatalog(*m_fx);
    }
    void tearDownTest() { m_fx.reset(); }

    QStringList m_errors;
    QTemporaryDir m_settingsDir;
    std::unique_ptr<BdFixture> m_fx;
};
