#pragma once

// The shared parts of the settings tests: a settings location of their own in a temporary
// folder (the user's own settings are never touched) and files written there.

#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "text/NumText.h"
#include "data/SettingsStore.h"

#include <QDir>
#include <QFile>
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
    const QString names[5] = {QStringLiteral("FirmName"), QStringLiteral("FirmAdres"),
                              QStringLiteral("Telephone"), QStringLiteral("Optom"),
                              QStringLiteral("Money")};
};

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
        QCOMPARE(SettingsStore().location(), iniPath());
        setErrorSink([this](const QString &text) { m_errors << text; });
    }
    // Before each test: no stored settings, a Russian locale, a known currency text.
    void resetPlace()
    {
        QFile::remove(iniPath());
        QDir().rmdir(iniPath());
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
    QString fixture(const QString &name) const { return m_dir.filePath(name); }
    // The stored settings as a text. QSettings keeps a file it has read and reads it again
    // only when its size or modification time changed, so two texts of one size written
    // within one tick of the file clock would be read as the first: each write gets a
    // modification time of its own.
    void writeIni(const QByteArray &text)
    {
        writeFile(iniPath(), text);
        static qint64 writes = 0;
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(++writes), QFileDevice::FileModificationTime));
    }
    QVariant stored(const char *name) const
    {
        return QSettings(iniPath(), QSettings::IniFormat).value(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    QStringList m_errors;
};
