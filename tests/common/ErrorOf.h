#pragma once

#include "base/AppError.h"

#include <QString>

// Runs `f` and returns the text of the AppError it throws ("" when it throws none).
template<class F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const AppError &e) {
        return e.text();
    }
    return {};
}
