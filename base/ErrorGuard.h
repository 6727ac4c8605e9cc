#pragma once

#include "AppError.h"

#include <functional>

// The application's default error handler, as every layer reaches it. The application
// installs the sink that shows the text (a critical message box captioned with the
// application's title); tests install one that records it.
using ErrorSink = std::function<void(const QString &text)>;

void setErrorSink(ErrorSink sink);
// Shows an error's text through the sink, a final "." added when the text lacks one.
void showError(const QString &text);
// The text as shown: a final "." added when missing.
QString errorDisplayText(const QString &text);

// Runs a handler body; an error it raises is shown and the handler is abandoned.
// Returns true when the body ran to its end.
template<typename F>
bool guarded(F &&body)
{
    try {
        body();
        return true;
    } catch (const AppError &e) {
        showError(e.text());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}
