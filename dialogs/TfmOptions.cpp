#include "TfmOptions.h"
#include "ui_TfmOptions.h"

#include "PictureLoader.h"

#include "base/AppError.h"
#include "base/ErrorGuard.h"
#include "fonts/DesignFonts.h"
#include "text/NumText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

// Resources of a static library are linked in only when referenced.
static void initOptionsResources()
{
    Q_INIT_RESOURCE(TfmOptions);
}

namespace {

// The logo frame: a rectangle outline drawn with a 3-pixel pen around imLogo.
constexpr QRect kLogoFrame(302, 46, 221, 131);
constexpr int kFramePen = 3;
constexpr int kOptCaptionWidth = 150;
constexpr QSize kPreviewSize(180, 180);

QStringList pictureFilters()
{
    return {
        QStringLiteral("Все рисунки (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf)"),
        QStringLiteral("Рисунки JPEG (*.jpg *.jpeg)"),
        QStringLiteral("Точечные рисунки (*.bmp)"),
        QStringLiteral("Значки (*.ico)"),
        QStringLiteral("Расширенные метафайлы (*.emf)"),
        QStringLiteral("Метафайлы (*.wmf)"),
    };
}

// The preview shows what loading would give: the picture, scaled down to fit, or the text
// of the loading error.
void showPreview(QLabel *preview, const QString &path)
{
    preview->clear();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    try {
        QPixmap picture = loadPicture(path);
        if (picture.width() > kPreviewSize.width() || picture.height() > kPreviewSize.height())
            picture = picture.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        preview->setPixmap(picture);
    } catch (const AppError &e) {
        preview->setText(e.text());
    }
}

QPixmap blankLogo()
{
    QPixmap blank(TfmOptions::kLogoBox);
    blank.fill(Qt::white);
    return blank;
}

} // namespace

QPixmap defaultLogoPicture()
{
    initOptionsResources();
    return QPixmap(QStringLiteral(":/dialogs/DefaultLogo.png"));
}

TfmOptions::TfmOptions(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_ui(std::make_unique<Ui::TfmOptions>())
{
    setFont(dialogFont()); // the dialogs' one font
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("fmOptions"));
    setFixedSize(531, 305); // the server field under the others, the panel of the buttons last

    // First-start threshold: 2.5 with this system's decimal separator, so that the price
    // calculation can read it. Loading replaces it with the stored text.
    m_ui->edOpt->setText(firstStartThreshold());

    // The threshold caption may wrap within 150 pixels; where the font needs more than one
    // line it would run into the telephone edit, so it then takes the edits' width instead.
    QLabel *optCaption = m_ui->lbOpt;
    if (optCaption->heightForWidth(kOptCaptionWidth) > optCaption->fontMetrics().height() + 1)
        optCaption->resize(m_ui->edFirmName->width(), optCaption->height());

    m_ui->BitBtn1->setDefault(true);
    // The buttons' pictures and the default logo are read when first needed (the dialog
    // shown, the logo asked for), not at start-up.

    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->BitBtn3, &QPushButton::clicked, this, &TfmOptions::BitBtn3Click);
    connect(m_ui->BitBtn4, &QPushButton::clicked, this, &TfmOptions::BitBtn4Click);

    m_ui->BitBtn1->setFocus();
}

TfmOptions::~TfmOptions() = default;

void TfmOptions::loadSettings()
{
    m_ui->edServer->setText(m_store.server());
    const std::optional<double> limit = m_store.maxDiscountPercent();
    m_ui->edMaxDiscount->setText(limit ? generalText(*limit) : QString());
    m_store.load(*this);
}

QPixmap TfmOptions::logoPicture() const
{
    if (m_defaultLogoPending) {
        m_defaultLogoPending = false;
        m_logo = defaultLogoPicture();
        m_ui->imLogo->setPixmap(m_logo);
    }
    return m_logo;
}

QString TfmOptions::logoFileName() const
{
    return m_logoFileName;
}

std::optional<double> TfmOptions::maxDiscountPercent() const
{
    std::optional<double> limit;
    SettingsStore::maxDiscountProblem(m_ui->edMaxDiscount->text(), &limit);
    return limit;
}

QString TfmOptions::wholesaleThresholdText() const
{
    return m_ui->edOpt->text();
}

FirmHeader TfmOptions::firmHeader() const
{
    return {logoPicture(),
            m_ui->edFirmName->text(),
            m_ui->edFirmAdress->text(),
            m_ui->edFirmTelephone->text()};
}

QLineEdit *TfmOptions::edit(SettingsField field) const
{
    switch (field) {
    case SettingsField::FirmName:
        return m_ui->edFirmName;
    case SettingsField::FirmAddress:
        return m_ui->edFirmAdress;
    case SettingsField::FirmTelephone:
        return m_ui->edFirmTelephone;
    case SettingsField::Opt:
        return m_ui->edOpt;
    case SettingsField::Money:
        return m_ui->edMoney;
    }
    return m_ui->edFirmName;
}

QString TfmOptions::fieldText(SettingsField field) const
{
    return edit(field)->text();
}

void TfmOptions::setFieldText(SettingsField field, const QString &text)
{
    edit(field)->setText(text);
}

void TfmOptions::setLogoFileName(const QString &file)
{
    m_logoFileName = file;
}

void TfmOptions::loadLogo(const QString &file)
{
    setLogo(loadPicture(file));
}

void TfmOptions::setLogo(const QPixmap &picture)
{
    m_defaultLogoPending = false;
    m_logo = picture;
    m_ui->imLogo->setPixmap(picture); // centred, not scaled; a larger picture is clipped
}

void TfmOptions::setPictureChooser(PictureChooser chooser)
{
    m_chooser = std::move(chooser);
}

QFileDialog *TfmOptions::pictureDialog()
{
    if (odOpen)
        return odOpen;
    odOpen = new QFileDialog(this, QStringLiteral("Открыть рисунок"));
    odOpen->setObjectName(QStringLiteral("odOpen"));
    odOpen->setOption(QFileDialog::DontUseNativeDialog);
    odOpen->setAcceptMode(QFileDialog::AcceptOpen);
    odOpen->setFileMode(QFileDialog::ExistingFile);
    odOpen->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot
                      | QDir::AllDirs); // names match case-blind
    odOpen->setNameFilters(pictureFilters());
    // The dialog speaks Russian like the rest of the program, whether or not Qt's own
    // translations are installed.
    odOpen->setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    odOpen->setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    odOpen->setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
    odOpen->setLabelText(QFileDialog::Accept, QStringLiteral("Открыть"));
    odOpen->setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));

    auto *preview = new QLabel(odOpen);
    preview->setObjectName(QStringLiteral("pictureDialogPreview"));
    preview->setAccessibleName(QStringLiteral("Просмотр рисунка"));
    preview->setFixedSize(kPreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setWordWrap(true);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto *grid = qobject_cast<QGridLayout *>(odOpen->layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);

    connect(odOpen, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
        showPreview(preview, path);
    });
    return odOpen;
}

QString TfmOptions::runPictureDialog(const QString &currentFile)
{
    QFileDialog *dialog = pictureDialog();
    if (!currentFile.isEmpty()) {
        dialog->selectFile(currentFile);
        if (auto *preview = dialog->findChild<QLabel *>(QStringLiteral("pictureDialogPreview")))
            showPreview(preview, currentFile);
    }
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath();
}

void TfmOptions::BitBtn3Click()
{
    guarded([this] {
        const QString file = m_chooser ? m_chooser(m_logoFileName)
                                       : runPictureDialog(m_logoFileName);
        if (file.isEmpty())
            return;
        // Only a picture that loads becomes the logo; a failure keeps the previous one, and
        // its file name.
        loadLogo(file);
        m_logoFileName = file;
    });
}

void TfmOptions::BitBtn4Click()
{
    guarded([this] {
        m_logoFileName.clear();
        setLogo(blankLogo());
    });
}

void TfmOptions::done(int result)
{
    if (result == QDialog::Accepted) {
        if (!guarded([this] {
                const QString server = m_ui->edServer->text().trimmed();
                const QString discountProblem = SettingsStore::maxDiscountProblem(
                    m_ui->edMaxDiscount->text());
                if (!discountProblem.isEmpty()) {
                    m_ui->edMaxDiscount->setFocus(Qt::OtherFocusReason);
                    m_ui->edMaxDiscount->selectAll();
                    throw AppError(discountProblem);
                }
                if (m_serverChange)
                    m_serverChange(server);
                m_store.save(*this);
                m_store.setServer(server);
                m_store.setMaxDiscount(m_ui->edMaxDiscount->text());
            }))
            return; // the dialog stays open
    } else {
        // "Отмена", Esc and the close box: the fields go back to what they held when the
        // dialog opened, which is what is stored; nothing is written.
        restoreShown();
    }
    QDialog::done(result);
}

void TfmOptions::rememberShown()
{
    m_shown.texts.clear();
    for (SettingsField f : {SettingsField::FirmName,
                            SettingsField::FirmAddress,
                            SettingsField::FirmTelephone,
                            SettingsField::Opt,
                            SettingsField::Money})
        m_shown.texts.append(fieldText(f));
    m_shown.server = m_ui->edServer->text();
    m_shown.maxDiscount = m_ui->edMaxDiscount->text();
    m_shown.logoFileName = m_logoFileName;
    m_shown.logo = m_logo;
    m_shown.valid = true;
}

void TfmOptions::restoreShown()
{
    if (!m_shown.valid)
        return;
    int i = 0;
    for (SettingsField f : {SettingsField::FirmName,
                            SettingsField::FirmAddress,
                            SettingsField::FirmTelephone,
                            SettingsField::Opt,
                            SettingsField::Money})
        setFieldText(f, m_shown.texts.value(i++));
    m_ui->edServer->setText(m_shown.server);
    m_ui->edMaxDiscount->setText(m_shown.maxDiscount);
    m_logoFileName = m_shown.logoFileName;
    setLogo(m_shown.logo);
}

void TfmOptions::showEvent(QShowEvent *event)
{
    // Centred on the main window at every showing.
    QWidget *mainWindow = parentWidget() ? parentWidget()->window() : nullptr;
    if (!mainWindow) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget *w : tops) {
            if (w != this && w->isVisible() && qobject_cast<QMainWindow *>(w)) {
                mainWindow = w;
                break;
            }
        }
    }
    if (mainWindow) {
        QRect frame = frameGeometry();
        frame.moveCenter(mainWindow->frameGeometry().center());
        move(frame.topLeft());
    }
    if (m_ui->BitBtn1->icon().isNull()) {
        m_ui->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        m_ui->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    }
    logoPicture(); // the default logo shown, before what is shown is remembered
    if (!event->spontaneous())
        rememberShown();
    QDialog::showEvent(event);
}

void TfmOptions::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    QPen pen(palette().color(QPalette::WindowText), kFramePen);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The outline lies inside the frame's rectangle, like a shape's pen.
    const qreal half = kFramePen / 2.0;
    painter.drawRect(QRectF(kLogoFrame).adjusted(half, half, -half, -half));
}
