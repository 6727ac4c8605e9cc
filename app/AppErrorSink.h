#pragma once

class QString;

// The application's default error handler: a critical message box captioned with the
// application's title. Installed once at start-up.
void showErrorBox(const QString &text);
void installAppErrorSink();
// Start-up settings of the application object: its title, the font substitutions and Qt's own
// texts in Russian whatever the locale.
void setUpApplication();
