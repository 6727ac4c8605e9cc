/*
 * Reads and writes the user's settings through short-lived QSettings objects; between calls the
 * store keeps only the INI path, so no value is cached. Plain getters use settings(), which
 * creates nothing, while load() and the writing methods use open(), which first creates a missing
 * INI file. Text passes through readText() and writeText(), which turn a wrong type or a failed
 * write into an AppError. load() and save() move the dialog's fields in the order of one table,
 * and load() also hands the currency on to CurrencyString().
 */
#include "SettingsStore.h"

#include "base/AppError.h"
#include "store/PgServerConnection.h"
#include "store/StoredNames.h"
#include "text/NumText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <array>

namespace Stored = StoredNames::Settings;

namespace {

// Ties a stored value to its dialog field, so that load() and save() walk the same pairs. A new
// row also needs the array's size raised.
struct TextValue
{
    StoredNames::Name name;
    SettingsField field;
};

// The stored values in the order in which they are read and written; the logo file last.
constexpr std::array<TextValue, 5> kTextValues{{
    {Stored::firmName, SettingsField::FirmName},
    {Stored::firmAddress, SettingsField::FirmAddress},
    {Stored::firmTelephone, SettingsField::FirmTelephone},
    {Stored::wholesaleThreshold, SettingsField::Opt},
    {Stored::currency, SettingsField::Money},
}};
// Kept out of the table because the logo has no SettingsField and load() must also load its
// picture.
constexpr StoredNames::Name kLogoValue = Stored::logoFile;

// A value of the key as text: empty when absent, an error when stored with another type.
// An INI file keeps no types, but hand-written values can still read back as a list
// (an unquoted comma) or as a @Variant/@ByteArray.
QString readText(const QSettings &settings, StoredNames::Name name)
{
    const QVariant value = settings.value(name);
    // Tested before the type: an invalid variant is not a QString either, so an absent value would
    // otherwise throw.
    if (!value.isValid())
        return QString();
    if (value.typeId() != QMetaType::QString)
        throw AppError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value.toString();
}

void writeText(QSettings &settings, StoredNames::Name name, const QString &text)
{
    settings.setValue(name, text);
    // setValue() may only hold the change in memory; sync() forces it out, so a failed write is
    // noticed here and the error can name this value.
    settings.sync();
    if (settings.status() == QSettings::AccessError || !settings.isWritable())
        throw AppError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

} // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(const QString &iniFile)
    : m_iniFile(iniFile)
{}

SettingsStore::~SettingsStore() = default;

// Builds a new object on each call, owned by the caller. A given INI path wins on every platform;
// the user's own location is used only without one.
std::unique_ptr<QSettings> SettingsStore::settings() const
{
    std::unique_ptr<QSettings> settings;
    if (!m_iniFile.isEmpty()) {
        settings = std::make_unique<QSettings>(m_iniFile, QSettings::IniFormat);
    } else {
#ifdef Q_OS_WIN
        settings = std::make_unique<QSettings>(QString(Stored::registryKey),
                                               QSettings::NativeFormat);
#else
        settings = std::make_unique<QSettings>(QSettings::IniFormat,
                                               QSettings::UserScope,
                                               QString(Stored::organization),
                                               QString(Stored::application));
#endif
    }
    return settings;
}

std::unique_ptr<QSettings> SettingsStore::open() const
{
    auto settings = this->settings();
    // Opening creates the key: for an INI file, an empty file (QSettings itself writes
    // nothing until a value is set). Should that fail, saving reports it.
    if (settings->format() == QSettings::IniFormat) {
        const QFileInfo info(settings->fileName());
        // WriteOnly truncates, so the exists() test is what keeps an existing file's settings from
        // being emptied. mkpath() also succeeds when the folder is already there.
        if (!info.exists() && QDir().mkpath(info.absolutePath())) {
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::WriteOnly))
                file.close();
        }
    }
    return settings;
}

QString SettingsStore::location() const
{
    return settings()->fileName();
}

void SettingsStore::load(ISettingsFields &fields)
{
    auto settings = open();
    // The firm name is the first value save() writes, so its absence means that save() has stored
    // nothing here yet. The other fields then keep what they already hold.
    if (!settings->contains(Stored::firmName)) {
        fields.setFieldText(SettingsField::Money, CurrencyString());
        return;
    }
    for (const TextValue &v : kTextValues)
        fields.setFieldText(v.field, readText(*settings, v.name));
    const QString logo = readText(*settings, kLogoValue);
    // Set before the picture is loaded, so the name stays in the fields even when loadLogo()
    // throws.
    fields.setLogoFileName(logo);
    if (!logo.isEmpty())
        fields.loadLogo(logo);
    settings.reset();
    // Reached only when nothing above has thrown, which is what keeps the old currency after a
    // failure.
    CurrencyString() = fields.fieldText(SettingsField::Money);
}

void SettingsStore::save(const ISettingsFields &fields)
{
    auto settings = open();
    // The firm name goes first and marks the settings as saved for load(). Values written before a
    // failure stay stored; nothing is rolled back.
    for (const TextValue &v : kTextValues)
        writeText(*settings, v.name, fields.fieldText(v.field));
    writeText(*settings, kLogoValue, fields.logoFileName());
}

std::optional<WindowPlacement> SettingsStore::loadWindowPlacement() const
{
    auto settings = this->settings();
    const QVariant geometry = settings->value(Stored::windowGeometry);
    // An absent value or plain text has another type, and a rectangle with zero width or height is
    // empty; both give no placement.
    if (geometry.typeId() != QMetaType::QRect || geometry.toRect().isEmpty())
        return std::nullopt;
    // When absent, the variant is invalid and toBool() gives false: a normal window.
    const QVariant maximized = settings->value(Stored::windowMaximized);
    return WindowPlacement{geometry.toRect(), maximized.toBool()};
}

void SettingsStore::saveWindowPlacement(const WindowPlacement &placement)
{
    auto settings = open();
    for (const auto &[name, value] :
         {std::pair{Stored::windowGeometry, QVariant(placement.geometry)},
          std::pair{Stored::windowMaximized, QVariant(placement.maximized)}}) {
        // Checked value by value, as in writeText(), which takes only text. A failure on the
        // geometry leaves the maximized flag unwritten.
        settings->setValue(name, value);
        settings->sync();
        if (settings->status() == QSettings::AccessError || !settings->isWritable())
            throw AppError(QStringLiteral("Failed to set data for '%1'").arg(name));
    }
}

QString firstStartThreshold(const QLocale &locale)
{
    return QLatin1Char('2') + locale.decimalPoint() + QLatin1Char('5');
}

QString SettingsStore::server() const
{
    const std::unique_ptr<QSettings> s = settings();
    return readText(*s, Stored::server).trimmed();
}

QString SettingsStore::backupFolder() const
{
    const std::unique_ptr<QSettings> s = settings();
    return readText(*s, Stored::backupFolder);
}

QDateTime SettingsStore::lastBackup() const
{
    const std::unique_ptr<QSettings> s = settings();
    QDateTime when = QDateTime::fromString(readText(*s, Stored::lastBackup), Qt::ISODate);
    // Text that does not parse gives an invalid time. A valid one is returned in UTC, whatever
    // offset the text carries.
    return when.isValid() ? when.toUTC() : QDateTime();
}

void SettingsStore::recordBackup(const QString &folder, const QDateTime &when)
{
    const std::unique_ptr<QSettings> s = open();
    writeText(*s, Stored::backupFolder, folder);
    // Written after the folder, so a failure here leaves the new folder beside the old time. The
    // ISO text keeps whole seconds; milliseconds are dropped.
    writeText(*s, Stored::lastBackup, when.toUTC().toString(Qt::ISODate));
}

void SettingsStore::setServer(const QString &connection)
{
    // Checked before the settings are opened, so a refused text leaves the stored server as it
    // was. Blank text skips the check, since it selects the folder.
    const QString value = connection.trimmed();
    if (!value.isEmpty())
        PgServerConnection::connectOptions(value); // throws when it cannot be used
    const std::unique_ptr<QSettings> s = open();
    writeText(*s, Stored::server, value);
}

QString SettingsStore::maxDiscountProblem(const QString &text, std::optional<double> *limit)
{
    // Cleared first, so that blank or refused text cannot leave an earlier number in the caller's
    // variable.
    if (limit)
        limit->reset();
    if (text.trimmed().isEmpty())
        return QString();
    double value = 0;
    // Both bounds are allowed: 0 and 100 pass, 101 is refused. The negated form also refuses NaN,
    // for which both comparisons are false.
    if (!tryDecimalInput(text.trimmed(), &value) || !(value >= 0 && value <= 100))
        return QStringLiteral("Наибольшая скидка — число процентов от 0 до 100 (пусто — без "
                              "ограничения), а не «%1».")
            .arg(text.trimmed());
    if (limit)
        *limit = value;
    return QString();
}

std::optional<double> SettingsStore::maxDiscountPercent() const
{
    const std::unique_ptr<QSettings> s = settings();
    // Stays empty for blank or refused text, so the returned message can be ignored.
    std::optional<double> limit;
    // A value spoilt by hand limits nothing rather than stopping every print.
    maxDiscountProblem(readText(*s, Stored::maxDiscount), &limit);
    return limit;
}

void SettingsStore::setMaxDiscount(const QString &percentText)
{
    const QString problem = maxDiscountProblem(percentText);
    if (!problem.isEmpty())
        throw AppError(problem);
    const std::unique_ptr<QSettings> s = open();
    // Stores the text as typed, only trimmed; maxDiscountPercent() parses it again with the same
    // check.
    writeText(*s, Stored::maxDiscount, percentText.trimmed());
}
