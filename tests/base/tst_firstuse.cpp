// Parts built on first use: built once, whatever was given for them before applied right after,
// the last given under each slot, in the slots' order.
#include "base/FirstUse.h"

#include <QStringList>
#include <QTest>

class TestFirstUse : public QObject
{
    Q_OBJECT

private slots:
    void builtOnce();
    void givenBeforeAppliedAfter();
};

void TestFirstUse::builtOnce()
{
    FirstUse parts;
    QStringList done;
    QVERIFY(!parts.isBuilt());
    // Built while building: a member the building calls sees the parts as built, and does not
    // build them again.
    parts.ensure([&] {
        done.append(parts.isBuilt() ? "building, built" : "building, not built");
        parts.ensure([&] { done.append("again"); });
    });
    parts.ensure([&] { done.append("again"); });
    QVERIFY(parts.isBuilt());
    QCOMPARE(done, QStringList({"building, built"}));
}

void TestFirstUse::givenBeforeAppliedAfter()
{
    enum { Binding, Text };
    FirstUse parts;
    QStringList done;
    parts.whenBuilt(Text, [&] { done.append("text 1"); });
    parts.whenBuilt(Binding, [&] { done.append("binding"); });
    parts.whenBuilt(Text, [&] { done.append("text 2"); });
    QCOMPARE(done, QStringList());
    parts.ensure([&] { done.append("built"); });
    QCOMPARE(done, QStringList({"built", "binding", "text 2"}));
    // Once built, what is given is applied at once.
    parts.whenBuilt(Text, [&] { done.append("text 3"); });
    QCOMPARE(done.last(), QStringLiteral("text 3"));
    parts.ensure([&] { done.append("built again"); });
    QCOMPARE(done.size(), 4);
}

QTEST_GUILESS_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
