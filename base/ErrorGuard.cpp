/*
 * Holds the one process-wide sink for error texts and completes a text with its full stop before
 * passing it on. Until a sink is installed, texts go to Qt's warning log.
 */
#include "ErrorGuard.h"

#include <QDebug>

namespace {
ErrorSink &sink()
{
    static ErrorSink s;
    return s;
}
} // namespace

void setErrorSink(ErrorSink s)
{
    sink() = std::move(s);
}

QString errorDisplayText(const QString &text)
{
    if (text.isEmpty() || text.endsWith(QLatin1Char('.')))
        return text;
    return text + QLatin1Char('.');
}

void showError(const QString &text)
{
    const QString shown = errorDisplayText(text);
    if (sink())
        sink()(shown);
    else
        qWarning().noquote() << shown;
}
