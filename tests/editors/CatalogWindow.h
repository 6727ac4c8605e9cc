#pragma once

#include "common/BdFixture.h"
#include "common/Keyboard.h"

#include "base/ErrorGuard.h"
#include "data/TData.h"
#include "dbwidgets/DBNavigator.h"
#include "dbwidgets/DataControl.h"
#include "dbwidgets/RecordPanelGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

// What the application's error handler showed (install with catchErrors()).
inline QStringList g_errors;
inline void catchErrors()
{
    setErrorSink([](const QString &text) { g_errors.append(text); });
}

// A BD folder with chosen rows, the data module opened on it and one catalog window over it,
// shown and active; its parts found by object name.
template<typename Window>
struct Editor
{
    BdFixture &fx;
    TData data;
    std::unique_ptr<Window> w;

    explicit Editor(BdFixture &f)
        : fx(f)
    {
        data.setExecutableFile(fx.exeFile());
        data.OpenData();
        w = std::make_unique<Window>(&data);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    ~Editor() { data.CloseData(); }

    RecordPanelGrid *grid() const
    {
        return w->template findChild<RecordPanelGrid *>("DBCtrlGrid1");
    }
    Dataset *ds() const { return grid()->dataset(); }
    RecordPanel *panel(int i) const { return grid()->panel(i); }
    template<typename W = QWidget>
    W *control(int panelIndex, const QString &field) const
    {
        DataControl *c = panel(panelIndex)->control(field);
        return c ? qobject_cast<W *>(c->widget()) : nullptr;
    }
    DBNavigator *navigator() const { return w->template findChild<DBNavigator *>("DBNavigator1"); }
    QToolButton *button(DBNavigator::Button b) const { return navigator()->button(b); }
    QPushButton *ok() const { return w->template findChild<QPushButton *>("BitBtn1"); }
    QPushButton *cancel() const { return w->template findChild<QPushButton *>("BitBtn2"); }
};

// Clicks into a control and types `text` over its contents, as a user would.
inline void typeOver(QWidget *w, const QString &text)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    typeText(w, text);
}

class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &l)
        : m_old(QLocale())
    {
        QLocale::setDefault(l);
    }
    ~LocaleScope() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

// Six profiles "Профиль 0" .. "Профиль 5", for the moving tests.
inline void addSixProfiles(BdFixture &fx)
{
    for (int i = 0; i < 6; ++i)
        fx.addProfil(QStringLiteral("Профиль %1").arg(i), 10 + i, 8, 2000, 2.0, 3.5);
}

// Presses the key named like "Down" or "Ctrl+End" on `target`.
inline void pressKey(QWidget *target, const QString &key)
{
    const QKeySequence seq(key);
    QTest::keyClick(target, Qt::Key(seq[0].key()), seq[0].keyboardModifiers());
}
