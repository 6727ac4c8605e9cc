#pragma once

#include "base/ErrorGuard.h"

// Runs a handler body like guarded(), the error shown and the handler abandoned; the text of
// an AppError it raised is also left in `failure`, so that the caller can put the focus on the
// field the text names.
template<typename F>
bool guardedKeepingText(QString &failure, F &&body)
{
    return guarded([&] {
        try {
            body();
        } catch (const AppError &e) {
            failure = e.text();
            throw;
        }
    });
}
