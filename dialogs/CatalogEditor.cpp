/*
 * Runs a modal-style window that edits one catalog table through a grid of record panels, a
 * navigator and a row of buttons. The constructor sets only window properties and field captions;
 * the child widgets come later, when the window is first made visible, so code that may run
 * earlier checks m_parts or the widget pointer. Storing follows one order throughout: typed text
 * moves from the controls into the row, then a modified row is posted, then the file work, price
 * change or closing goes ahead. An error on the way ends that sequence, and its text is used to
 * focus the field it names.
 */
#include "CatalogEditor.h"
#include "CatalogFiles.h"
#include "PriceChangeDialog.h"

#include "data/SettingsStore.h"
#include "dataset/Table.h"

#include "dbwidgets/DBNavigator.h"
#include "dbwidgets/DataControl.h"
#include "dbwidgets/GuardedText.h"

#include "dataset/DataSource.h"
#include "dataset/Dataset.h"
#include "fonts/DesignFonts.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

// Height of the area below the grid, measured up from the window's bottom edge. With a client
// height of 400 the strip starts at y = 400 - 73 = 327.
constexpr int kStripHeight = 73;

// The glyphs of the OK and cancel buttons: a green check mark and a red cross.
QIcon buttonGlyph(bool ok)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the antialiased strokes are
    // blended onto it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (ok) {
        p.setPen(QPen(QColor(0, 128, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The 2.4-wide pen adds 1.2 on each side of the line, so the rightmost point, 13.5,
        // reaches 14.7 and stays inside the 16 pixels.
        p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6, 12.5), QPointF(13.5, 3.5)}));
    } else {
        p.setPen(QPen(QColor(192, 0, 0), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
    // Painting must end before the pixmap is copied into the icon, because the painter is still
    // active on it until then.
    p.end();
    return QIcon(pm);
}

} // namespace

// The list is built on the first call, and later calls return a reference to the same object.
const QStringList &CatalogEditor::russianNavigatorHints()
{
    static const QStringList hints = {QStringLiteral("Первая запись"),
                                      QStringLiteral("Предедущая запись"),
                                      QStringLiteral("Следующая запись"),
                                      QStringLiteral("Последняя запись"),
                                      QStringLiteral("Вставить запись"),
                                      QStringLiteral("Удалить запись"),
                                      QStringLiteral("Редактировать запись"),
                                      QStringLiteral("Отправить запись"),
                                      QStringLiteral("Отменить редактирование"),
                                      QStringLiteral("Обновить данные")};
    return hints;
}

// The layout is copied because buildContents() reads it long after the constructor returns. Only
// the pointer to the source is kept, so the source has to outlive the window's use of it.
CatalogEditor::CatalogEditor(DataSource *source, const CatalogEditorLayout &layout, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_source(source)
    , m_layout(layout)
{
    setObjectName(layout.objectName);
    setWindowTitle(layout.caption);
    setFont(dialogFont()); // "MS Sans Serif", height -11 (8 pt at 96 dpi)
    setFixedSize(layout.clientSize);
    // Messages about a field name it as the window's caption does («Цена», not PPrice).
    if (Dataset *ds = source ? source->dataSet() : nullptr) {
        for (const PanelControlDef &c : layout.controls) {
            // Trimming comes first so that a colon followed by spaces is still found at the end:
            // "Цена: " becomes "Цена:" and then "Цена".
            QString caption = c.caption.trimmed();
            if (caption.endsWith(QLatin1Char(':')))
                caption.chop(1);
            ds->setFieldCaption(c.field, caption);
        }
    }
}

void CatalogEditor::setVisible(bool visible)
{
    // Hiding builds nothing. On showing, the parts must exist before QDialog::setVisible(), since
    // a child created under an already visible parent stays hidden until it is shown itself.
    if (visible)
        m_parts.ensure([this] { buildContents(); });
    QDialog::setVisible(visible);
}

// The window's parts are made before it is first shown: a catalog is edited now and then, and
// the four windows are made at start-up.
void CatalogEditor::buildContents()
{
    const CatalogEditorLayout &layout = m_layout;
    DataSource *source = m_source;
    DBCtrlGrid1 = new RecordPanelGrid(this);
    DBCtrlGrid1->setPanelSize(layout.panelSize);
    DBCtrlGrid1->setControls(layout.controls);
    DBCtrlGrid1->setGeometry(0, 0, layout.clientSize.width(), layout.gridHeight);
    DBCtrlGrid1->setDataSource(source);

    // Top of the strip in window coordinates; the positions below are offsets from it. For a
    // client height of 400 it is 327, so the navigator covers y 327 to 351 and a button at strip +
    // 40 covers 367 to 391.
    const int strip = layout.clientSize.height() - kStripHeight;
    DBNavigator1 = new DBNavigator(this);
    DBNavigator1->setGeometry(0, strip, layout.clientSize.width(), 25);
    DBNavigator1->setHints(layout.navigatorHints);
    DBNavigator1->setDataSource(source);
    connect(DBNavigator1,
            &DBNavigator::commandFailed,
            DBCtrlGrid1,
            &RecordPanelGrid::focusErrorField);

    BitBtn1 = new QPushButton(buttonGlyph(true), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(QRect(layout.okPos + QPoint(0, strip), QSize(75, 25)));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &CatalogEditor::accept);

    BitBtn2 = new QPushButton(buttonGlyph(false), QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(QRect(layout.cancelPos + QPoint(0, strip), QSize(75, 25)));
    connect(BitBtn2, &QPushButton::clicked, this, &CatalogEditor::reject);

    // The bulk price change, left of OK, where a catalog table is edited.
    if (dynamic_cast<Table *>(source ? source->dataSet() : nullptr)) {
        // The cast yields null both for a missing source and for a dataset that is not a Table;
        // the two buttons are then not made and their pointers stay null.
        btnPrices = new QPushButton(QStringLiteral("&Цены…"), this);
        btnPrices->setObjectName(QStringLiteral("btnPrices"));
        btnPrices->setAccessibleName(QStringLiteral("Изменить цены каталога"));
        btnPrices->setToolTip(
            QStringLiteral("Изменить цены: на процент или на сумму, с просмотром и отменой"));
        btnPrices->setGeometry(QRect(QPoint(8, strip + 40), QSize(80, 25)));
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // take Enter away from OK.
        btnPrices->setAutoDefault(false);
        connect(btnPrices, &QPushButton::clicked, this, &CatalogEditor::changePrices);

        btnFile = new QPushButton(QStringLiteral("&Файл"), this);
        btnFile->setObjectName(QStringLiteral("btnFile"));
        btnFile->setAccessibleName(QStringLiteral("Экспорт и импорт каталога"));
        btnFile->setGeometry(QRect(QPoint(92, strip + 40), QSize(60, 25)));
        btnFile->setAutoDefault(false);
        auto *menu = new QMenu(btnFile);
        menu->setObjectName(QStringLiteral("mnCatalogFile"));
        // The helper may capture by reference because it is used only inside this function. The
        // slot outlives the call, so it takes its code by value: 0 exports CSV, 1 exports XLSX, 2
        // imports CSV.
        const auto item = [&](const QString &name, const QString &text, int what) {
            QAction *a = menu->addAction(text);
            a->setObjectName(name);
            connect(a, &QAction::triggered, this, [this, what] { catalogFile(what); });
        };
        item(QStringLiteral("acExportCsv"), QStringLiteral("Экспорт каталога в CSV…"), 0);
#ifdef SHUTTER_XLSX
        item(QStringLiteral("acExportXlsx"), QStringLiteral("Экспорт каталога в XLSX…"), 1);
#endif
        item(QStringLiteral("acImportCsv"), QStringLiteral("Импорт каталога из CSV…"), 2);
        btnFile->setMenu(menu);
    }
}

// Serves all the file menu's actions, with the code in what choosing the work. Everything that can
// throw runs inside the guard, so a failed post skips the export or import.
void CatalogEditor::catalogFile(int what)
{
    auto *table = dynamic_cast<Table *>(m_source ? m_source->dataSet() : nullptr);
    if (!table || !table->database())
        return;
    QString failure;
    guardedKeepingText(failure, [&] {
        // The row's typed changes are stored first, so that the file holds what is shown.
        if (table->isActive()) {
            // This must come before the state is read: until the typed text is in the row,
            // isModified() cannot account for it.
            DataControl::updateRecord(table);
            const DatasetState st = table->state();
            if ((st == DatasetState::Edit || st == DatasetState::Insert) && table->isModified())
                table->post();
        }
        if (what == 2) {
            // The grid's table is reread only after an import that returned true, and only if the
            // table is still active.
            if (CatalogFiles::importCatalog(*table->database(), table->tableName(), this)
                && table->isActive())
                table->refresh();
        } else {
            CatalogFiles::exportCatalog(*table->database(), table->tableName(), what == 1, this);
        }
    });
    if (!failure.isEmpty() && DBCtrlGrid1)
        DBCtrlGrid1->focusErrorField(failure);
}

void CatalogEditor::changePrices()
{
    auto *table = dynamic_cast<Table *>(m_source ? m_source->dataSet() : nullptr);
    if (!table || !table->database())
        return;
    QString failure;
    guardedKeepingText(failure, [&] {
        // The row's typed changes are stored first, so that the change reads what is shown.
        if (table->isActive()) {
            DataControl::updateRecord(table);
            const DatasetState st = table->state();
            if ((st == DatasetState::Edit || st == DatasetState::Insert) && table->isModified())
                table->post();
        }
        // The dialog is made on first use and then kept, so its undo survives closing. Its backup
        // destination is therefore worked out once, at that first use.
        if (!m_priceChange) {
            Database &db = *table->database();
            const QString destination
                = CatalogPrices::defaultBackupDestination(db.folder(),
                                                          SettingsStore().backupFolder());
            m_priceChange = new PriceChangeDialog(
                db,
                table->tableName(),
                destination,
                [table] {
                    // The callback runs later than this function, so it holds the table pointer by
                    // value and checks at that time whether the table is active.
                    if (table->isActive())
                        table->refresh();
                },
                this);
        }
        m_priceChange->exec();
    });
    if (!failure.isEmpty() && DBCtrlGrid1)
        DBCtrlGrid1->focusErrorField(failure);
}

void CatalogEditor::accept()
{
    // The row's typed changes are stored before the window closes; when they cannot be, the
    // error is shown and the window stays open on the row.
    if (!m_parts.isBuilt()) {
        // Without built parts there is no grid to read and nothing can have been typed, so the
        // dialog simply closes.
        QDialog::accept();
        return;
    }
    Dataset *ds = DBCtrlGrid1->dataset();
    QString failure;
    const bool ok = guardedKeepingText(failure, [&] {
        // This leaves only the lambda, without an error, so a missing or inactive dataset does not
        // stop the window from closing.
        if (!ds || !ds->isActive())
            return;
        DataControl::updateRecord(ds);
        const DatasetState st = ds->state();
        if ((st == DatasetState::Edit || st == DatasetState::Insert) && ds->isModified())
            ds->post();
    });
    if (!ok) {
        DBCtrlGrid1->focusErrorField(failure);
        return;
    }
    QDialog::accept();
}

// Esc and the close box also arrive here, as QDialog routes both to reject().
void CatalogEditor::reject()
{
    // Closing neither stores nor drops: typed text goes into the row, which stays in editing.
    // Text the field refuses stays in its control.
    if (Dataset *ds = m_parts.isBuilt() ? DBCtrlGrid1->dataset() : nullptr; ds && ds->isActive()) {
        // Only AppError is swallowed, so text that a field refuses cannot keep the window open.
        // Nothing is posted here, unlike in accept().
        try {
            DataControl::updateRecord(ds);
        } catch (const AppError &) {
        }
    }
    QDialog::reject();
}

void CatalogEditor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; centring again would undo the user's own placement.
    if (e->spontaneous())
        return;
    QRect area;
    if (QWidget *p = parentWidget())
        area = p->window()->frameGeometry();
    else if (QScreen *s = screen())
        area = s->availableGeometry();
    // The area stays invalid when there is neither a parent nor a screen, and the window is then
    // not moved. Half the frame size, title bar included, is taken from the centre: a centre of
    // (599, 449) and a 400 by 300 frame give (399, 299).
    if (area.isValid())
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}
