#pragma once

#include <QMap>

#include <functional>
#include <utility>

// Parts made when they are first needed instead of with their owner: the controls of a page or
// window that many sessions never open, and that would cost the program's start-up. The owner
// holds a FirstUse and calls ensure() with its building wherever the parts are needed (a page
// entered, a window shown, a list asked for): the building runs once, on the first call; what
// is given for the parts before then (whenBuilt) is applied right after it. Until then the
// owner's pointers to its parts are null: a member that reads them either builds them
// (ensure) or answers for parts not built yet (isBuilt). A member rather than a base class,
// so that it adds no virtual table to the windows.
class FirstUse
{
public:
    bool isBuilt() const { return m_built; }

    // Runs `build` unless it ran before, then what whenBuilt() kept; later calls do nothing.
    // The parts count as built while `build` runs.
    template<class Build>
    void ensure(Build &&build)
    {
        if (m_built)
            return;
        m_built = true;
        build();
        const QMap<int, std::function<void()>> given = std::exchange(m_given, {});
        for (const std::function<void()> &apply : given)
            apply();
    }

    // Runs `apply` on the built parts: now, or right after they are built. Until then the last
    // `apply` given under a `slot` replaces the earlier ones; slots run in their order.
    void whenBuilt(int slot, std::function<void()> apply)
    {
        if (m_built)
            apply();
        else
            m_given.insert(slot, std::move(apply));
    }

private:
    bool m_built = false;
    QMap<int, std::function<void()>> m_given;
};
