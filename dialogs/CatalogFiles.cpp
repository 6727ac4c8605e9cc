/*
 * Moves a catalog between the database and a file the user picks. An export asks for the name
 * first, then reads the catalog into a sheet and writes it out. An import reads the chosen file
 * whole, turns it into a plan against the current catalog, shows that plan in the dialog and
 * applies it only after confirmation. The dialog only displays the plan, so the database write
 * stays in importCatalog. A cancelled file choice ends either path with false, while failed file
 * access throws AppError.
 */
#include "CatalogFiles.h"

#include "base/AppError.h"
#include "catalogs/CatalogPrices.h"
#include "sheet/Csv.h"
#ifdef SHUTTER_XLSX
#include "sheet/xlsx/XlsxFile.h"
#endif

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shared by export and import. An empty result means the user gave no file, and both callers stop
// on it before touching the database.
QString askFile(QWidget *parent,
                bool save,
                const QString &name,
                const QString &caption,
                const QString &filter,
                const QString &suffix,
                const QString &suggested)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may report no documents folder, or one that does not exist on disk; the home folder
    // replaces it in both cases.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QFileDialog dialog(parent, caption);
    dialog.setObjectName(name);
    // Qt's own dialog is used so that the labels set below are shown; a native dialog may ignore
    // them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({filter, QStringLiteral("Все файлы (*)")});
    // Completes a name typed without an extension, so "prices" becomes "prices.csv" in a CSV
    // export.
    dialog.setDefaultSuffix(suffix);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
    dialog.setLabelText(QFileDialog::Accept,
                        save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    dialog.setDirectory(folder);
    // The extension is added by hand because the suggested name ends in a date: its last part,
    // after the dot, would pass for a suffix and keep the default one from being added.
    if (!suggested.isEmpty())
        dialog.selectFile(suggested + QLatin1Char('.') + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

} // namespace

namespace CatalogFiles {

bool exportCatalog(Database &db, const QString &table, bool xlsx, QWidget *parent)
{
    const CatalogDef &def = CatalogDef::of(table);
    const QString suggested = QStringLiteral("Каталог %1 %2")
                                  .arg(def.title,
                                       QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    const QString file = xlsx ? askFile(parent,
                                        true,
                                        QStringLiteral("exportFileDialog"),
                                        QStringLiteral("Экспорт каталога в XLSX"),
                                        QStringLiteral("Книги Excel (*.xlsx)"),
                                        QStringLiteral("xlsx"),
                                        suggested)
                              : askFile(parent,
                                        true,
                                        QStringLiteral("exportFileDialog"),
                                        QStringLiteral("Экспорт каталога в CSV"),
                                        QStringLiteral("Файлы CSV (*.csv)"),
                                        QStringLiteral("csv"),
                                        suggested);
    if (file.isEmpty())
        return false;
    // The catalog is read only after a file was chosen, so cancelling costs no database work.
    const SheetTable sheet = CatalogFile::table(db, table);
#ifdef SHUTTER_XLSX
    if (xlsx) {
        XlsxFile::write(file, {sheet});
        return true;
    }
#endif
    // QSaveFile writes to a temporary file and puts it in place on commit. If any of the three
    // steps fails, an existing file of that name keeps its old content.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(Csv::write(sheet)) < 0 || !out.commit())
        throw AppError(QStringLiteral("Не удалось записать файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(file), out.errorString()));
    return true;
}

bool importCatalog(Database &db, const QString &table, QWidget *parent)
{
    const QString file = askFile(parent,
                                 false,
                                 QStringLiteral("importFileDialog"),
                                 QStringLiteral("Импорт каталога из CSV"),
                                 QStringLiteral("Файлы CSV (*.csv *.txt)"),
                                 QStringLiteral("csv"),
                                 QString());
    if (file.isEmpty())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось открыть файл «%1»: %2")
                           .arg(QDir::toNativeSeparators(file), in.errorString()));
    // The plan is built once and the same object is shown and then applied, so what gets written
    // is what the user confirmed.
    const CatalogFile::Plan plan = CatalogFile::plan(db, table, in.readAll());
    CatalogImportDialog dialog(table, file, plan, parent);
    // Acceptance alone is not enough: the plan is asked again, so one that cannot be applied is
    // never passed to apply, however the dialog was closed.
    if (dialog.exec() != QDialog::Accepted || !plan.canApply())
        return false;
    CatalogFile::apply(db, table, plan);
    return true;
}

} // namespace CatalogFiles

// Fills all widgets from the plan during construction and keeps no reference to it. The child
// widgets belong to the dialog through their parent.
CatalogImportDialog::CatalogImportDialog(const QString &table,
                                         const QString &file,
                                         const CatalogFile::Plan &plan,
                                         QWidget *parent)
    : QDialog(parent)
{
    const CatalogDef &def = CatalogDef::of(table);
    setObjectName(QStringLiteral("fmCatalogImport"));
    setWindowTitle(QStringLiteral("Импорт каталога «%1»").arg(def.title));
    resize(700, 460);
    auto *layout = new QVBoxLayout(this);
    lbSummary = new QLabel(this);
    lbSummary->setObjectName(QStringLiteral("lbSummary"));
    lbSummary->setWordWrap(true);
    lbSummary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QString summary = QStringLiteral("Файл «%1».\n").arg(QDir::toNativeSeparators(file));
    // Errors and row counts exclude each other: one bad line stops the whole import, so counts
    // would promise changes that will not happen.
    if (!plan.errors.isEmpty())
        summary += QStringLiteral(
            "Файл не загружен, в каталоге ничего не изменено: исправьте строки с ошибками.");
    else
        summary += QStringLiteral("Добавится строк: %1, изменится: %2, без изменений: %3. Строки "
                                  "каталога, которых нет в "
                                  "файле, останутся как есть. Ничего ещё не записано.")
                       .arg(plan.add.size())
                       .arg(plan.change.size())
                       .arg(plan.same.size());
    // Warnings follow either text, since they do not stop the import by themselves.
    for (const QString &w : plan.warnings)
        summary += QStringLiteral("\nВнимание: ") + w;
    lbSummary->setText(summary);
    layout->addWidget(lbSummary);

    tbPlan = new QTableWidget(0, 3, this);
    tbPlan->setObjectName(QStringLiteral("tbPlan"));
    tbPlan->setAccessibleName(QStringLiteral("Что сделает импорт"));
    tbPlan->setHorizontalHeaderLabels(
        {QStringLiteral("Строка"), QStringLiteral("Наименование"), QStringLiteral("Что будет")});
    tbPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the table for the next control instead of walking through its cells.
    tbPlan->setTabKeyNavigation(false);
    tbPlan->verticalHeader()->hide();
    tbPlan->horizontalHeader()->setStretchLastSection(true);
    // Appends one row; the old row count is the index of the new row. The table takes ownership of
    // the items.
    const auto add = [&](const QString &line, const QString &name, const QString &what) {
        const int r = tbPlan->rowCount();
        tbPlan->insertRow(r);
        tbPlan->setItem(r, 0, new QTableWidgetItem(line));
        tbPlan->setItem(r, 1, new QTableWidgetItem(name));
        tbPlan->setItem(r, 2, new QTableWidgetItem(what));
    };
    if (!plan.errors.isEmpty()) {
        // Error texts go to the last, stretched column, with the line and name columns left blank.
        for (const QString &e : plan.errors)
            add(QString(), QString(), e);
    } else {
        // Each entry is a line number with its name and outcome. The three lists of the plan are
        // merged here so that they can be put in file order.
        QList<std::pair<int, std::pair<QString, QString>>> rows;
        for (const CatalogFile::Change &c : plan.add)
            rows.append({c.line, {c.name, QStringLiteral("добавится")}});
        for (const CatalogFile::Change &c : plan.change) {
            QStringList parts;
            // The three lists run in parallel by index: a changed column, its old value and its
            // new one, shown for example as "Price: «10» → «12»". Several changes of a row are
            // joined with semicolons.
            for (int i = 0; i < c.changed.size(); ++i)
                parts.append(QStringLiteral("%1: «%2» → «%3»")
                                 .arg(c.changed.at(i), c.before.value(i), c.after.value(i)));
            rows.append(
                {c.line,
                 {c.name, QStringLiteral("изменится: ") + parts.join(QStringLiteral("; "))}});
        }
        for (const CatalogFile::Change &c : plan.same)
            rows.append({c.line, {c.name, QStringLiteral("без изменений")}});
        // Only line numbers are compared, so rows from different lists interleave as they stand in
        // the file.
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
            return a.first < b.first;
        });
        for (const auto &r : rows)
            add(QString::number(r.first), r.second.first, r.second.second);
    }
    // Has to come after the rows are filled, because the widths are taken from their content.
    tbPlan->resizeColumnsToContents();
    layout->addWidget(tbPlan, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnLoad = new QPushButton(QStringLiteral("&Загрузить"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnLoad->setAccessibleName(QStringLiteral("Записать строки файла в каталог"));
    // The button can be visible yet disabled: visibility depends on errors alone, while enabling
    // follows the same canApply test that importCatalog repeats.
    btnLoad->setEnabled(plan.canApply());
    btnLoad->setVisible(plan.errors.isEmpty());
    btnCancel = new QPushButton(QStringLiteral("&Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Ничего не загружать"));
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnLoad, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
