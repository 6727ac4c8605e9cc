#pragma once

// The user's settings as the program keeps them (data/SettingsStore.h), for the tests to read
// and write with QSettings: an INI file in the test's own configuration folder; on Windows the
// registry key, in the test's own HKEY_CURRENT_USER (PrivateRegistry.cpp).

#include <QSettings>

constexpr QSettings::Format kUserSettingsFormat =
#ifdef Q_OS_WIN
    QSettings::NativeFormat;
#else
    QSettings::IniFormat;
#endif
