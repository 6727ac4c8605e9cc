#pragma once

// The shared parts of the settings tests: a settings location of their own in a temporary
// folder (the user's own settings are never touched) and files written there. On Windows the
// location is the program's registry key, in the test's own HKEY_CURRENT_USER
// (tests/common/PrivateRegistry.cpp).

#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "data/SettingsStore.h"
#include "text/NumText.h"

#include "common/UserSettings.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Records what the store does to the fields, in order.
class FakeFields : public ISettingsFields
{
public:
    QString fieldText(SettingsField field) const override { return texts[int(field)]; }
    void setFieldText(SettingsField field, const QString &text) override
    {
        texts[int(field)] = text;
        log << names[int(field)] + QLatin1Char('=') + text;
    }
    QString logoFileName() const override { return logo; }
    void setLogoFileName(const QString &file) override
    {
        logo = file;
        log << QStringLiteral("logo=") + file;
    }
    void loadLogo(const QString &file) override
    {
        log << QStringLiteral("loadLogo=") + file;
        if (file.contains(QLatin1String("bad")))
            throw AppError(QStringLiteral("logo failed"));
    }

    QString texts[5];
    QString logo;
    QStringList log;
    const QString names[5] = {QStringLiteral("FirmName"),
                              QStringLiteral("FirmAdres"),
                              QStringLiteral("Telephone"),
                              QStringLiteral("Optom"),
                              QStringLiteral("Money")};
};

// The system's reason for a file that is not there, in Qt's words ("No such file or directory"
// on Linux; Windows words it otherwise).
inline QString missingFileReason()
{
    QFile file(QDir::temp().filePath(QStringLiteral("no such file here.bmp")));
    file.open(QIODevice::ReadOnly);
    return file.errorString();
}

// A path as the program's messages show it (with Windows's backslashes there).
inline QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// The base of the settings test classes: their settings location and the messages shown.
class SettingsTestBase : public QObject
{
protected:
    // Once per test class: the user-scope INI location is the temporary folder, and shown
    // errors are collected.
    void setUpPlace()
    {
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QCOMPARE(SettingsStore().location(), place());
        setErrorSink([this](const QString &text) { m_errors << text; });
    }
    // Before each test: no stored settings, a Russian locale, a known currency text.
    void resetPlace()
    {
        removeSettings();
        QDir().mkpath(m_dir.filePath(QStringLiteral("SoftWare")));
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        CurrencyString() = QStringLiteral("¤old");
        m_errors.clear();
    }
    // After each test.
    static void restoreLocale()
    {
        QLocale::setDefault(QLocale::system());
        resetCurrencyString();
    }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("SoftWare/Davirid.ini")); }
    // Where the program keeps the settings: the INI file; on Windows the registry key.
    QString place() const
    {
#ifdef Q_OS_WIN
        return QStringLiteral("\\HKEY_CURRENT_USER\\SoftWare\\Davirid");
#else
        return iniPath();
#endif
    }
    // Whether the settings' place exists (the INI file, the registry key).
    bool settingsExist() const
    {
#ifdef Q_OS_WIN
        return QSettings(QStringLiteral("HKEY_CURRENT_USER\\SoftWare"), QSettings::NativeFormat)
            .childGroups()
            .contains(QStringLiteral("Davirid"));
#else
        return QFileInfo::exists(iniPath());
#endif
    }
    void removeSettings() const
    {
#ifdef Q_OS_WIN
        QSettings(QStringLiteral("HKEY_CURRENT_USER\\SoftWare"), QSettings::NativeFormat)
            .remove(QStringLiteral("Davirid"));
#else
        QFile::remove(iniPath());
        QDir().rmdir(iniPath());
#endif
    }
    QStringList storedKeys() const
    {
        return QSettings(place(), kUserSettingsFormat).allKeys();
    }
    // Everything stored, to see that nothing was written: the INI file's bytes; on Windows the
    // key's values with their types.
    QByteArray storedState() const
    {
#ifdef Q_OS_WIN
        QByteArray state;
        QDataStream out(&state, QIODevice::WriteOnly);
        const QSettings settings(place(), kUserSettingsFormat);
        for (const QString &key : settings.allKeys())
            out << key << settings.value(key);
        return state;
#else
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
#endif
    }
    QString fixture(const QString &name) const
    {
        return m_dir.filePath(name);
    }
    // The stored settings as a text. QSettings keeps a file it has read and reads it again
    // only when its size or modification time changed, so two texts of one size written
    // within one tick of the file clock would be read as the first: each write gets a
    // modification time of its own.
    // On Windows the same values go into the registry key, each as the registry type Qt gives
    // it (a list as REG_MULTI_SZ, a number as REG_DWORD, other values as REG_SZ), as they would
    // stand there when written by hand or by another program.
    void writeIni(const QByteArray &text)
    {
#ifdef Q_OS_WIN
        const QString ini = fixture(QStringLiteral("settings-as-ini.ini"));
        writeFile(ini, text);
        const QSettings from(ini, QSettings::IniFormat);
        removeSettings();
        QSettings to(place(), kUserSettingsFormat);
        for (const QString &key : from.allKeys())
            to.setValue(key, from.value(key));
        to.sync();
        QCOMPARE(to.status(), QSettings::NoError);
        QFile::remove(ini);
        return;
#endif
        writeFile(iniPath(), text);
        static qint64 writes = 0;
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++writes),
                                 QFileDevice::FileModificationTime));
    }
    QVariant stored(const char *name) const
    {
        return QSettings(place(), kUserSettingsFormat).value(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    QStringList m_errors;
};
