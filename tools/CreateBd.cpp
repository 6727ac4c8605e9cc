/*
 * Builds a new database folder of SQLite table files and, on request, fills it with a ready-made
 * demo catalog. The demo data is a plain list of tables, each pairing column names with rows of
 * values by position; it is turned into INSERT statements, one transaction per table file. The
 * command reads its arguments, settles what to do with an existing target, takes the folder lock,
 * and then creates tables, demo rows and file modes in a temporary folder next to the target.
 * Moving that folder into place is the last step, so a failure before it leaves the target
 * untouched.
 */
#include "CreateBd.h"
#include "FolderSwap.h"

#include "base/AppError.h"
#include "base/FileModes.h"
#include "store/FolderLock.h"
#include "store/Schema.h"
#include "store/SqliteFile.h"
#include "store/StoredNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

namespace {

// One buffered stream shared by the whole file, built on first use. Because it buffers, callers
// flush after each message; otherwise the text could appear only when the process ends.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

} // namespace

// The list order is the order in which fillDemoCatalog() fills the tables. Within an entry the
// n-th value of a row belongs to the n-th column name, so adding, removing or moving a column
// means changing its rows in the same way.
QList<DemoTable> demoCatalog()
{
    namespace T = StoredNames::Tables;
    namespace F = StoredNames::Fields;
    QList<DemoTable> t;
    // Name, retail price per m², wholesale price per m², largest width (mm), largest area (m²),
    // mass of one m² (kg). The last one has no limits (0).
    t.append(
        {T::profile,
         {F::profileName,
          F::profileRetailPrice,
          F::profileWholesalePrice,
          F::profileMaxWidth,
          F::profileMaxArea,
          F::profileMassPerSquareMetre},
         {{QStringLiteral("Профиль алюминиевый AR/37"), 1450.0, 1300.0, 2600.0, 6.0, 3.2},
          {QStringLiteral("Профиль алюминиевый AR/39"), 1550.0, 1400.0, 3100.0, 8.0, 3.5},
          {QStringLiteral("Профиль перфорированный AR/39П"), 1680.0, 1510.0, 3000.0, 7.5, 3.4},
          {QStringLiteral("Профиль алюминиевый AR/45 усиленный"), 1790.0, 1620.0, 4000.0, 12.0, 4.1},
          {QStringLiteral("Профиль экструдированный AR/55"), 2450.0, 2250.0, 5000.0, 16.0, 5.6},
          {QStringLiteral("Профиль AR/77 для больших проёмов"), 2100.0, 1900.0, 0.0, 0.0, 6.2}}});
    // Name, price, lifting capacity in kg (0: any mass).
    t.append({T::mechanism,
              {F::mechanismName, F::mechanismPrice, F::mechanismLoad},
              {{QStringLiteral("Ленточный привод"), 650.0, 15},
               {QStringLiteral("Шнуровой привод"), 780.0, 20},
               {QStringLiteral("Пружинно-инерционный механизм"), 1200.0, 35},
               {QStringLiteral("Ручной редуктор (воротковый)"), 1850.0, 60},
               {QStringLiteral("Электропривод 10 Нм"), 4900.0, 20},
               {QStringLiteral("Электропривод 20 Нм"), 5900.0, 45},
               {QStringLiteral("Электропривод 50 Нм"), 8400.0, 110},
               {QStringLiteral("Электропривод с аварийным ручным подъёмом"), 11200.0, 0}}});
    // Name, price, comment. The entry for no lock is an ordinary row with price 0, so it can be
    // picked like the others and adds nothing to the sum.
    t.append({T::lock,
              {F::lockName, F::lockPrice, F::lockComment},
              {{QStringLiteral("Ригельный замок"),
                450.0,
                QStringLiteral("Ставится в нижнюю ламель, открывается ключом снаружи и изнутри.")},
               {QStringLiteral("Замок с цилиндровой личинкой"),
                890.0,
                QStringLiteral("Цилиндровый механизм, три ключа в комплекте.")},
               {QStringLiteral("Пружинный засов"),
                320.0,
                QStringLiteral("Фиксирует полотно автоматически при закрытии.")},
               {QStringLiteral("Без замка"),
                0.0,
                QStringLiteral("Для ставен с электроприводом: полотно удерживает привод.")}}});
    // Name, amount (or percentage), comment, percentage flag.
    t.append(
        {T::attribute,
         {F::attributeName, F::attributePrice, F::attributeComment, F::attributeIsPercent},
         {{QStringLiteral("Уголок декоративный"),
           180.0,
           QStringLiteral("Закрывает зазор между коробом и стеной."),
           0},
          {QStringLiteral("Угловый панправляющие"),
           250.0,
           QStringLiteral("Направляющие для установки в угол проёма."),
           0},
          {QStringLiteral("Покраска в цвет RAL"),
           10.0,
           QStringLiteral("Профиль, короб и направляющие окрашиваются в цвет по каталогу RAL."),
           1},
          {QStringLiteral("Москитная сетка"),
           950.0,
           QStringLiteral("Встраивается в направляющие, снимается на зиму."),
           0},
          {QStringLiteral("Кнопочный выключатель"),
           650.0,
           QStringLiteral("Настенный выключатель для электропривода."),
           0},
          {QStringLiteral("Пульт дистанционного управления"),
           1450.0,
           QStringLiteral("Одноканальный пульт с приёмником."),
           0}}});
    // How each demo profile is built (mm): profile, slat pitch, end slat, slat shorter than the
    // opening by, guide width, shaft shorter than the opening by, curtain rolled in the box.
    const QString ar37 = QStringLiteral("Профиль алюминиевый AR/37");
    // These strings link the geometry and box rows below to the profile rows above, by name alone.
    // They must match the spelling in the profile table letter for letter; renaming a profile in
    // one place only would leave it without geometry or box sizes.
    const QString ar39 = QStringLiteral("Профиль алюминиевый AR/39");
    const QString ar39p = QStringLiteral("Профиль перфорированный AR/39П");
    const QString ar45 = QStringLiteral("Профиль алюминиевый AR/45 усиленный");
    const QString ar55 = QStringLiteral("Профиль экструдированный AR/55");
    const QString ar77 = QStringLiteral("Профиль AR/77 для больших проёмов");
    // Worked example for AR/39 and an opening 1500 mm wide: the slat is 1500 - 40 = 1460 mm and
    // the shaft 1500 - 10 = 1490 mm. The perforated AR/39П repeats the numbers of AR/39 here and
    // in the box sizes, so a change to one profile's dimensions does not reach the other.
    t.append({T::profileGeometry,
              {F::geometryProfile,
               F::geometrySlatHeight,
               F::geometryEndSlatHeight,
               F::geometryWidthDeduction,
               F::geometryGuideWidth,
               F::geometryShaftDeduction,
               F::geometryRollIn},
              {{ar37, 37, 45, 38, 45, 10, 250},
               {ar39, 39, 42, 40, 53, 10, 250},
               {ar39p, 39, 42, 40, 53, 10, 250},
               {ar45, 45, 50, 44, 60, 12, 300},
               {ar55, 55, 60, 50, 76, 14, 350},
               {ar77, 77, 80, 60, 90, 16, 400}}});
    // Each profile's box by the shutter's height: up to this height (mm), this box (mm).
    t.append({T::boxSize,
              {F::boxProfile, F::boxUpToHeight, F::boxBox},
              {{ar37, 1400, 137},
               {ar37, 1900, 150},
               {ar37, 2400, 165},
               {ar39, 1700, 165},
               {ar39, 2100, 180},
               {ar39, 3000, 205},
               {ar39p, 1700, 165},
               {ar39p, 2100, 180},
               {ar39p, 3000, 205},
               {ar45, 2000, 180},
               {ar45, 2800, 205},
               {ar45, 3600, 250},
               {ar55, 2400, 205},
               {ar55, 3400, 250},
               {ar55, 4500, 300},
               {ar77, 3000, 250},
               {ar77, 4200, 300},
               {ar77, 6000, 360}}});
    // Colours and their surcharge in per cent; the first is what the profile page offers first.
    t.append({T::color,
              {F::colorName, F::colorSurcharge},
              {{QStringLiteral("белый"), 0.0},
               {QStringLiteral("коричневый"), 5.0},
               {QStringLiteral("серый"), 5.0},
               {QStringLiteral("под дерево (золотой дуб)"), 10.0}}});
    return t;
}

namespace {

// Inserts the rows of one table into its file, all or none. A failure is first kept as text in
// `error` and thrown only after the inner scope has ended, when the query, the connection handle
// and the file object are gone.
void fillTable(const QString &path, const DemoTable &demo)
{
    QString error;
    {
        SqliteFile file(path);
        if (!file.isOpen()) {
            error = file.openError().text();
        } else {
            QSqlDatabase db = file.db();
            // One quoted name and one "?" per column, so the two lists stay equal in length. For
            // the attribute table's four columns the statement ends in VALUES (?, ?, ?, ?).
            QStringList cols, marks;
            for (const QString &c : demo.columns) {
                cols.append(Schema::quoted(c));
                marks.append(QStringLiteral("?"));
            }
            // A single transaction spares SQLite a separate commit for each row and lets a failed
            // row undo the ones before it.
            db.transaction();
            {
                // The query has its own block so that it is destroyed before the commit below.
                QSqlQuery q(db);
                // Table and column names cannot be bound as parameters, so they go into the text
                // quoted; the values are bound. The three-argument arg() replaces all markers in
                // one pass, so a percent sign inside a name is not taken for a marker.
                q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(Schema::quoted(demo.table),
                                   cols.join(QStringLiteral(", ")),
                                   marks.join(QStringLiteral(", "))));
                for (const QVariantList &row : demo.rows) {
                    // Positions start at 0 and the statement is reused for each row, so a row
                    // needs exactly as many values as there are columns.
                    for (int i = 0; i < row.size(); ++i)
                        q.bindValue(i, row.at(i));
                    if (!q.exec()) {
                        error = q.lastError().text();
                        break;
                    }
                }
            }
            // After a failed insert the commit is skipped and the first error text is kept.
            if (error.isEmpty() && !db.commit())
                error = db.lastError().text();
            // Leaving the scope rolls back what was not committed.
        }
    }
    if (!error.isEmpty())
        throw AppError(QStringLiteral("Cannot fill the table file \"%1\": %2").arg(path, error));
}

int usage()
{
    err() << "usage: dbtool create [--demo] [--force] [--if-missing] <folder>\n";
    err().flush();
    return 2;
}

} // namespace

// Only inserts, so the tables must already exist and be empty; a second run would add the rows
// again or fail. Each table commits on its own: if a later one fails, the earlier ones stay
// filled, and it is the caller who discards the folder.
void fillDemoCatalog(const QString &folder)
{
    const QDir dir(folder);
    for (const DemoTable &demo : demoCatalog())
        fillTable(dir.filePath(Schema::table(demo.table).file), demo);
}

int runCreate(const QStringList &args)
{
    bool demo = false, force = false, ifMissing = false;
    QString target;
    // Options may stand before or after the folder. An unknown word beginning with "--" or a
    // second folder name ends in the usage text; an empty name counts as no folder.
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (a == QLatin1String("--force"))
            force = true;
        else if (a == QLatin1String("--if-missing"))
            ifMissing = true;
        else if (a.startsWith(QLatin1String("--")) || !target.isEmpty())
            return usage();
        else
            target = a;
    }
    if (target.isEmpty())
        return usage();

    const QFileInfo info(target);
    const QString path = info.absoluteFilePath();
    // exists() follows a symbolic link and is false for one that points nowhere, so links are
    // asked about separately.
    if (info.exists() || info.isSymLink()) {
        // Tested before --force: with both options given, whatever already has this name stays and
        // the command succeeds silently.
        if (ifMissing)
            return 0;
        // Even --force replaces only folders; a plain file or a link to nothing is refused.
        if (!force || !info.isDir()) {
            err() << QStringLiteral("dbtool: \"%1\" already exists; nothing was changed (use "
                                    "--force to replace it)\n")
                         .arg(QDir::toNativeSeparators(path));
            err().flush();
            return 1;
        }
    }

    FolderLock lock; // a folder a program has open is not replaced under it
    try {
        lock.holdToReplace(path);
        // The folder is built beside its final place and renamed at the end, so that it appears
        // whole or not at all.
        const QString parent = info.absolutePath();
        // The folder that is to hold the new one must be there: a mistyped path makes nothing.
        if (!QFileInfo(parent).isDir())
            throw AppError(
                QStringLiteral(
                    "Папки «%1», в которой должна лежать новая папка BD, нет; ничего не создано")
                    .arg(QDir::toNativeSeparators(parent)));
        // Placed in the target's own parent so that the final rename stays within one file system.
        // For a target BD the name looks like .BD.new-a1B2c3, with the last six characters chosen
        // by Qt.
        QTemporaryDir temp(parent + QStringLiteral("/.") + info.fileName()
                           + QStringLiteral(".new-XXXXXX"));
        // QTemporaryDir does not throw when it cannot create the folder; it only reports itself
        // invalid.
        if (!temp.isValid())
            throw AppError(QStringLiteral("Cannot create a temporary folder in \"%1\": %2")
                               .arg(parent, temp.errorString()));
        Schema::createTables(temp.path());
        if (demo)
            fillDemoCatalog(temp.path());
        // The modes of the user's umask, as for any folder the user makes.
        giveUmaskModes(temp.path());

        putFolderInPlace(temp.path(), path);
        // By now the built folder has its final name, so there is nothing left to remove under the
        // temporary one. Until this line automatic removal stays on, and any exception deletes the
        // half-built folder.
        temp.setAutoRemove(false);
    } catch (const AppError &e) {
        // `temp` lives inside the try block, so its folder has been cleaned up before this message
        // is printed.
        err() << "dbtool: " << e.text() << "\n";
        err().flush();
        return 1;
    }
    out() << QStringLiteral("Created \"%1\"%2\n")
                 .arg(QDir::toNativeSeparators(path),
                      demo ? QStringLiteral(" with the demo catalog") : QString());
    out().flush();
    return 0;
}
