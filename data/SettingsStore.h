#pragma once

#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The five text settings, as the settings dialog holds them in its edits.
enum class SettingsField { FirmName, FirmAddress, FirmTelephone, Opt, Money };

// What the settings store reads and fills: the settings dialog implements it; tests use a
// plain fake.
class ISettingsFields
{
public:
    virtual ~ISettingsFields() = default;

    virtual QString fieldText(SettingsField field) const = 0;
    virtual void setFieldText(SettingsField field, const QString &text) = 0;

    // The logo file name (empty when no logo file is chosen).
    virtual QString logoFileName() const = 0;
    virtual void setLogoFileName(const QString &file) = 0;
    // Loads the logo picture from the file; throws AppError when it cannot be loaded.
    virtual void loadLogo(const QString &file) = 0;
};

// Where the main window was when it was last closed.
struct WindowPlacement
{
    QRect geometry; // the normal (not maximized) geometry of the client area
    bool maximized = false;

    bool operator==(const WindowPlacement &) const = default;
};

// The six user settings, kept under "SoftWare\Davirid" of the current user: the registry on
// Windows, an INI file elsewhere (~/.config/SoftWare/Davirid.ini). Every value is a string.
class SettingsStore
{
public:
    // The user's own settings location.
    SettingsStore();
    // An INI file of the caller's choice (tests).
    explicit SettingsStore(const QString &iniFile);
    ~SettingsStore();

    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // Fills the fields from the stored settings and sets CurrencyString() from "Money".
    // With no "FirmName" stored only the currency field is set (to CurrencyString()).
    // Throws AppError ("Invalid data type for '%s'", or the logo's loading error); the values
    // read before the failure stay in the fields and CurrencyString() is left unchanged.
    void load(ISettingsFields &fields);

    // Writes all six values in order. Throws "Failed to set data for '%s'" at the first value
    // that cannot be written; the values after it are not written.
    void save(const ISettingsFields &fields);

    // The main window's last place; none when nothing usable is stored.
    std::optional<WindowPlacement> loadWindowPlacement() const;
    // Throws "Failed to set data for '%s'" when it cannot be written.
    void saveWindowPlacement(const WindowPlacement &placement);

    // The database server's connection string ("Server"; empty: the BD folder beside the
    // program). Setting one checks it first: a text that libpq could not use, or one that holds
    // a password, throws AppError and stores nothing; so does a value that cannot be written.
    QString server() const;
    void setServer(const QString &connection);

    // The last backup made by the program or by the database tool: where the dated copies go
    // and when the last one was made (an invalid time when none is recorded). Recording one
    // throws "Failed to set data for '%s'" when it cannot be written.
    QString backupFolder() const;
    QDateTime lastBackup() const;
    void recordBackup(const QString &folder, const QDateTime &when);

    // The largest discount a salesperson may give, in per cent of the items' sum ("MaxDiscount";
    // none: no limit). Setting one checks it first: anything but empty or a number from 0 to 100
    // throws AppError with a Russian text and stores nothing.
    std::optional<double> maxDiscountPercent() const;
    void setMaxDiscount(const QString &percentText);
    // What is wrong with a limit typed as `text` (empty: nothing), and the limit it gives.
    static QString maxDiscountProblem(const QString &text, std::optional<double> *limit = nullptr);

    // Where the settings live (the INI file's path, or the registry key's name).
    QString location() const;

private:
    std::unique_ptr<QSettings> settings() const;
    // The settings, their key created when missing.
    std::unique_ptr<QSettings> open() const;

    QString m_iniFile; // empty: the user's own location
};

// The wholesale threshold offered at first start: 2.5 written with the locale's decimal
// separator ("2,5" on comma systems, "2.5" on point systems).
QString firstStartThreshold(const QLocale &locale = QLocale());
