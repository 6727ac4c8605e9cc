#pragma once

class QString;

// The application's default error handler: a critical message box captioned with the
// application's title. Installed once at start-up.
void showErrorBox(const QString &text);
void installAppErrorSink();
// Start-up settings of the application object: its title and the font substitutions.
void setUpApplication();
