/*
 * Writes a list of sheet tables into one XLSX workbook through libxlsxwriter, one worksheet per
 * table. Each title first goes through sheetName, which makes it fit for a sheet and distinct from
 * the names already given. The workbook is built under a temporary name beside the target and
 * renamed over it only after it has closed without an error, so a failure before the rename leaves
 * an existing target as it was. The failures checked here remove the temporary file and are thrown
 * as AppError.
 */
#include "XlsxFile.h"

#include "base/AppError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace XlsxFile {

// Characters that spreadsheets refuse in a sheet name become spaces, runs of spaces shrink to one
// and outer apostrophes go, so "A/B: C" gives "A B C". A title with nothing left gets a default
// name.
QString sheetName(const QString &title, const QStringList &taken)
{
    QString base;
    for (const QChar c : title)
        base += QStringView(u"[]:*?/\\").contains(c) || c.category() == QChar::Other_Control
                    ? QLatin1Char(' ')
                    : c;
    base = base.simplified();
    while (base.startsWith(QLatin1Char('\'')))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('\'')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Лист");
    const auto free = [&](const QString &name) {
        // Case is ignored because a workbook treats names differing only in case as the same
        // sheet.
        return std::none_of(taken.cbegin(), taken.cend(), [&](const QString &t) {
            return t.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    QString name = base.left(31);
    for (int n = 2; !free(name); ++n) {
        // The base is cut to make room for the suffix within the 31 characters a sheet name may
        // have: " (2)" takes 4 and leaves 27, " (10)" takes 5 and leaves 26.
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = base.left(31 - suffix.size()) + suffix;
    }
    return name;
}

void write(const QString &path, const QList<SheetTable> &tables)
{
    const QString what
        = QStringLiteral("Не удалось записать файл «%1»").arg(QDir::toNativeSeparators(path));
    const QFileInfo target(path);
    // The same directory as the target keeps the later rename within one file system, and the
    // random tail keeps parallel writes from sharing a temporary file.
    const QString part = target.absolutePath() + QStringLiteral("/.") + target.fileName()
                         + QStringLiteral(".part-")
                         + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QByteArray partName = QFile::encodeName(part);

    lxw_workbook_options options{};
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book)
        throw AppError(what + QStringLiteral(": нет памяти"));
    // The formats belong to the workbook and are released with it by workbook_close, so they must
    // not be used after that call.
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");

    QStringList names;
    for (const SheetTable &t : tables) {
        const QString name = sheetName(t.title, names);
        names.append(name);
        lxw_worksheet *sheet = workbook_add_worksheet(book, name.toUtf8().constData());
        if (!sheet) {
            // Closing is what frees the workbook, and it may also write the file, so the removal
            // comes after it.
            workbook_close(book);
            QFile::remove(part);
            throw AppError(what + QStringLiteral(": лист «%1» не создан").arg(name));
        }
        for (int c = 0; c < t.columns.size(); ++c) {
            const SheetColumn &col = t.columns.at(c);
            worksheet_write_string(sheet, 0, lxw_col_t(c), col.heading.toUtf8().constData(), bold);
            int width = int(col.heading.size());
            for (const QVariantList &row : t.rows)
                if (c < row.size())
                    width = std::max(width, int(row.at(c).toString().size()));
            // Width is the longest text in characters plus 2, held between 8 and 60: a longest
            // text of 5 gives 8, one of 20 gives 22, one of 100 gives 60.
            worksheet_set_column(sheet,
                                 lxw_col_t(c),
                                 lxw_col_t(c),
                                 std::clamp(width + 2, 8, 60),
                                 nullptr);
        }
        for (int r = 0; r < t.rows.size(); ++r) {
            const QVariantList &row = t.rows.at(r);
            // Row 0 holds the headings, so table row 0 lands on sheet row 1.
            const lxw_row_t at = lxw_row_t(r + 1);
            for (int c = 0; c < t.columns.size() && c < row.size(); ++c) {
                const QVariant &v = row.at(c);
                // An empty value is skipped, leaving the cell unwritten instead of holding a zero
                // or an empty string.
                if (!v.isValid() || v.isNull())
                    continue;
                switch (t.columns.at(c).kind) {
                case SheetColumn::Kind::Text:
                    worksheet_write_string(sheet,
                                           at,
                                           lxw_col_t(c),
                                           v.toString().toUtf8().constData(),
                                           nullptr);
                    break;
                case SheetColumn::Kind::Integer:
                case SheetColumn::Kind::Number:
                    // Numbers are stored as numeric cells, so the decimal separator is left to the
                    // program that opens the file.
                    worksheet_write_number(sheet, at, lxw_col_t(c), v.toDouble(), nullptr);
                    break;
                case SheetColumn::Kind::Money:
                    worksheet_write_number(sheet, at, lxw_col_t(c), v.toDouble(), money);
                    break;
                case SheetColumn::Kind::Date: {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, at, lxw_col_t(c), &dt, date);
                    break;
                }
                }
            }
        }
    }
    // The file is assembled and written here, so disk errors show up at this call; the workbook is
    // freed even when it fails.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        QFile::remove(part);
        throw AppError(what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(closed)));
    }
    std::error_code ec;
    // The rename replaces an existing file at the target path; with ec passed, a failure is
    // reported there and not thrown as a filesystem exception.
    std::filesystem::rename(std::filesystem::path(partName.toStdString()),
                            std::filesystem::path(QFile::encodeName(path).toStdString()),
                            ec);
    if (ec) {
        QFile::remove(part);
        throw AppError(what + QStringLiteral(": ") + QString::fromLocal8Bit(ec.message()));
    }
}

} // namespace XlsxFile
