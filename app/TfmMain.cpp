#include "TfmMain.h"

#include "dbwidgets/PixelFont.h"
#include "PrinterIcon.h"
#include "TfmAbout.h"
#include "WindowPlace.h"
#include "dialogs/TfmKarta.h"

#include "data/DbFolder.h"
#include "data/ErrorGuard.h"
#include "dialogs/TfmAtributs.h"
#include "dialogs/TfmLock.h"
#include "dialogs/TfmMex.h"
#include "dialogs/TfmOptions.h"
#include "dialogs/TfmProfil.h"
#include "data/Connection.h"
#include "pricing/Calculator.h"
#include "report/view/QRPreview.h"
#include "report/view/QRPreviewBar.h"
#include "report/view/TfmIn.h"
#include "data/NumText.h"
#include "data/StoredNames.h"
#include "data/SettingsStore.h"
#include "data/TableBackup.h"
#include "report/view/StoredOrder.h"
#include "report/view/TfmPrint.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QColor kCatalogGridColor(192, 220, 192);
const QColor kOrderGridColor(166, 202, 240);
constexpr int kAttributeRowHeight = 16; // both attribute lists, so that their rows line up

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, int x, int y,
                  int pixels = 0, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    if (pixels > 0)
        l->setFont(pixelFont(l->font(), pixels, bold));
    l->move(x, y);
    l->adjustSize();
    return l;
}

// A value label that other code writes into: wide enough for its longest text.
QLabel *makeValueLabel(QWidget *parent, const QString &name, const QString &text, int x, int y,
                       int width, int pixels, const QString &accessible)
{
    QLabel *l = makeLabel(parent, name, text, x, y, pixels, true);
    l->resize(width, l->sizeHint().height());
    l->setAccessibleName(accessible);
    return l;
}

QWidget *makeStrip(QWidget *parent, const QString &name, int height)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setFixedHeight(height);
    return w;
}

// A check box whose text stands left of the box.
QCheckBox *makeLeftTextCheckBox(QWidget *parent, const QString &name, const QString &text, int x, int y, int width)
{
    auto *cb = new QCheckBox(text, parent);
    cb->setObjectName(name);
    cb->setLayoutDirection(Qt::RightToLeft);
    cb->setGeometry(x, y, width, 17);
    // Opaque and in front, so that a long value label to its left runs under it instead of
    // through its text.
    cb->setAutoFillBackground(true);
    cb->raise();
    return cb;
}

SpinField *makeDimensionField(QWidget *parent, const QString &name, int x, int y, const QString &accessible)
{
    auto *se = new SpinField(parent);
    se->setObjectName(name);
    se->setRange(0, 100000000);
    se->setSingleStep(10);
    se->setValue(1000);
    se->setGeometry(x, y, 73, 22);
    se->setAccessibleName(accessible);
    return se;
}

DbGrid *makeGrid(QWidget *parent, const QString &name, const QColor &color, const QString &accessible)
{
    auto *g = new DbGrid(parent);
    g->setObjectName(name);
    g->setBackgroundColor(color);
    g->setAccessibleName(accessible);
    return g;
}

QListWidget *makeFaceList(QWidget *parent, const QString &name, const QRect &geometry, const QString &accessible)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setAccessibleName(accessible);
    // Long names end in an ellipsis instead of a scroll bar; the two lists keep equal rows.
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setTextElideMode(Qt::ElideRight);
    l->setUniformItemSizes(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    l->setPalette(p);
    return l;
}

void setTabChain(const QList<QWidget *> &widgets)
{
    for (int i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

} // namespace

TfmMain::TfmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Защитные Тамбены"));
    setWindowIcon(QIcon(QStringLiteral(":/app/shutter-calc.svg")));

    KWizard1 = new KWizard(this);
    KWizard1->setObjectName(QStringLiteral("KWizard1"));
    setCentralWidget(KWizard1);

    auto makePage = [this](const QString &name, const QString &title, const QString &subtitle) {
        auto *p = new KWizardPage(KWizard1);
        p->setObjectName(name);
        p->setTitle(title);
        p->setSubtitle(subtitle);
        KWizard1->addPage(p);
        return p;
    };
    KWizardInteriorPage1 = makePage(QStringLiteral("KWizardInteriorPage1"), QStringLiteral("Профиль "),
                                    QStringLiteral("Введите размеры и выберете профиль"));
    KWizardInteriorPage2 = makePage(QStringLiteral("KWizardInteriorPage2"), QStringLiteral("Механизмы управления "),
                                    QStringLiteral("Выберете механизм управления"));
    KWizardInteriorPage3 = makePage(QStringLiteral("KWizardInteriorPage3"), QStringLiteral("Запорный механизм и аксессуары"),
                                    QStringLiteral("Выберете запорный механизи и аксессуары"));
    KWizardInteriorPage5 = makePage(QStringLiteral("KWizardInteriorPage5"), QStringLiteral("Заказ № 1"),
                                    QStringLiteral("Список тамбен в заказе (Чтобы изменить цену щелкните два раза по нужной тамбене)"));
    KWizardInteriorPage4 = makePage(QStringLiteral("KWizardInteriorPage4"), QStringLiteral("Результат"),
                                    QStringLiteral("цена и распечатка"));

    using B = KWizardPage;
    KWizardInteriorPage3->setVisibleButtons(B::Back | B::Finish | B::Cancel);
    KWizardInteriorPage5->setEnabledButtons(B::Next | B::Finish | B::Cancel);
    KWizardInteriorPage4->setEnabledButtons(B::Back | B::Finish | B::Cancel);

    buildProfilPage();
    buildMexanizmPage();
    buildLockPage();
    buildOrderPage();
    buildResultPage();
    buildMenus();

    // Page events; every handler runs under the default error handler.
    KWizardInteriorPage1->OnEnterPage = [this](KWizardPage *) { return KWizardInteriorPage1EnterPage(); };
    KWizardInteriorPage2->OnEnterPage = [this](KWizardPage *) { return KWizardInteriorPage2EnterPage(); };
    KWizardInteriorPage3->OnFinishButtonClick = [this](bool &stop) { KWizardInteriorPage3FinishButtonClick(stop); };
    KWizardInteriorPage5->OnEnterPage = [this](KWizardPage *) { return KWizardInteriorPage5EnterPage(); };
    KWizardInteriorPage4->OnPage = [this] { KWizardInteriorPage4Page(); };
    KWizard1->OnCancelButtonClick = [this] { KWizard1CancelButtonClick(); };

    // The client area holds the wizard at 637 x 448; the window opens centred and resizable,
    // never smaller than that: the pages' strips are laid out for it. A size and place of its
    // last run are put back when it is shown.
    resize(637, 448 + menuBar()->sizeHint().height());
    setMinimumSize(size().expandedTo(minimumSizeHint()));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }

    // Building the window ends with the wizard activating its first page.
    KWizard1->firstPage();
}

TfmMain::~TfmMain() = default;

void TfmMain::buildProfilPage()
{
    QWidget *page = KWizardInteriorPage1;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    dbgProfil = makeGrid(page, QStringLiteral("dbgProfil"), kCatalogGridColor, QStringLiteral("Профили"));
    dbgProfil->setSelectionVisibleWithoutFocus(true);
    layout->addWidget(dbgProfil, 1);

    Panel3 = makeStrip(page, QStringLiteral("Panel3"), 70);
    layout->addWidget(Panel3);
    Label1 = makeLabel(Panel3, QStringLiteral("Label1"), QStringLiteral("Ширина (мм)"), 40, 12);
    seWidth = makeDimensionField(Panel3, QStringLiteral("seWidth"), 112, 8, QStringLiteral("Ширина (мм)"));
    Label1->setBuddy(seWidth);
    Label2 = makeLabel(Panel3, QStringLiteral("Label2"), QStringLiteral("Высота (мм)"), 40, 44);
    seHeight = makeDimensionField(Panel3, QStringLiteral("seHeight"), 112, 40, QStringLiteral("Высота (мм)"));
    Label2->setBuddy(seHeight);
    Label5 = makeLabel(Panel3, QStringLiteral("Label5"), QStringLiteral("Площадь"), 264, 26, 16, true);
    lbSqr = makeValueLabel(Panel3, QStringLiteral("lbSqr"), QStringLiteral("---"), 350, 26, 96, 16,
                           QStringLiteral("Площадь"));
    cbAll = makeLeftTextCheckBox(Panel3, QStringLiteral("cbAll"), QStringLiteral("Показать все виды профиля"), 448, 29, 169);

    connect(seWidth, &SpinField::changed, this, &TfmMain::seWidthChange);
    connect(seHeight, &SpinField::changed, this, &TfmMain::seWidthChange);
    connect(cbAll, &QCheckBox::clicked, this, &TfmMain::cbAllClick);

    const QList<QWidget *> order{dbgProfil, seWidth, seHeight, cbAll};
    setTabChain(order);
    KWizardInteriorPage1->setFocusOrder(order);
    KWizardInteriorPage1->setMainWidget(dbgProfil);
}

void TfmMain::buildMexanizmPage()
{
    QWidget *page = KWizardInteriorPage2;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    dbgMexanizm = makeGrid(page, QStringLiteral("dbgMexanizm"), kCatalogGridColor, QStringLiteral("Механизмы управления"));
    dbgMexanizm->setSelectionVisibleWithoutFocus(true);
    layout->addWidget(dbgMexanizm, 1);

    Panel2 = makeStrip(page, QStringLiteral("Panel2"), 70);
    layout->addWidget(Panel2);
    Label7 = makeLabel(Panel2, QStringLiteral("Label7"), QStringLiteral("Масса тамбены:"), 40, 26, 16, true);
    // The value keeps a gap after its caption where the caption's font runs wider.
    lbMass = makeValueLabel(Panel2, QStringLiteral("lbMass"), QStringLiteral("--"),
                            qMax(168, Label7->geometry().right() + 8), 26, 220, 16, QStringLiteral("Масса тамбены"));
    cbAllMex = makeLeftTextCheckBox(Panel2, QStringLiteral("cbAllMex"), QStringLiteral("Показать все механизмы управления"),
                                    400, 29, 217);
    connect(cbAllMex, &QCheckBox::clicked, this, &TfmMain::cbAllMexClick);

    const QList<QWidget *> order{cbAllMex, dbgMexanizm};
    setTabChain(order);
    KWizardInteriorPage2->setFocusOrder(order);
    KWizardInteriorPage2->setMainWidget(dbgMexanizm);
}

void TfmMain::buildLockPage()
{
    QWidget *page = KWizardInteriorPage3;

    dbgLock = makeGrid(page, QStringLiteral("dbgLock"), kCatalogGridColor, QStringLiteral("Запорные механизмы"));
    dbgLock->setSelectionVisibleWithoutFocus(true);
    dbgLock->setGeometry(16, 91, 297, 187);

    dbmLock = new DbMemo(page);
    dbmLock->setObjectName(QStringLiteral("dbmLock"));
    dbmLock->setReadOnly(true);
    dbmLock->setGeometry(16, 288, 297, 90);
    dbmLock->setAccessibleName(QStringLiteral("Описание запорного механизма"));

    dbmAtributs = new DbMemo(page);
    dbmAtributs->setObjectName(QStringLiteral("dbmAtributs"));
    dbmAtributs->setGeometry(328, 288, 289, 90);
    dbmAtributs->setAccessibleName(QStringLiteral("Описание аксессуара"));

    clbAtributs = makeFaceList(page, QStringLiteral("clbAtributs"), QRect(328, 96, 185, 185), QStringLiteral("Аксессуары"));
    clbPrice = makeFaceList(page, QStringLiteral("clbPrice"), QRect(512, 96, 105, 185), QStringLiteral("Цены аксессуаров"));

    // A click (or a keyboard move) in either list, once the row is selected.
    connect(clbAtributs, &QListWidget::itemSelectionChanged, this, &TfmMain::clbAtributsClick);
    connect(clbAtributs, &QListWidget::itemClicked, this, &TfmMain::clbAtributsClick);
    connect(clbPrice, &QListWidget::itemSelectionChanged, this, &TfmMain::clbPriceClick);
    connect(clbPrice, &QListWidget::itemClicked, this, &TfmMain::clbPriceClick);
    // A click on a tick box ticks without selecting; the row ticked becomes the current one,
    // so that the comment shown is the one of the attribute ticked.
    connect(clbAtributs, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (item && clbAtributs->currentItem() != item)
            clbAtributs->setCurrentItem(item);
    });

    const QList<QWidget *> order{dbgLock, dbmLock, dbmAtributs, clbAtributs, clbPrice};
    setTabChain(order);
    KWizardInteriorPage3->setFocusOrder(order);
    KWizardInteriorPage3->setMainWidget(dbgLock);
}

void TfmMain::buildOrderPage()
{
    QWidget *page = KWizardInteriorPage5;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    DBGrid1 = makeGrid(page, QStringLiteral("DBGrid1"), kOrderGridColor, QStringLiteral("Тамбены в заказе"));
    DBGrid1->setSelectionVisibleWithoutFocus(false);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(DBGrid1, 1);

    Panel4 = makeStrip(page, QStringLiteral("Panel4"), 62);
    layout->addWidget(Panel4);
    auto makeButton = [this](const QString &name, const QString &text, const QRect &g) {
        auto *b = new QPushButton(text, Panel4);
        b->setObjectName(name);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setGeometry(g);
        return b;
    };
    SpeedButton2 = makeButton(QStringLiteral("SpeedButton2"), QStringLiteral("Добавить тамбен"), QRect(16, 16, 105, 33));
    SpeedButton3 = makeButton(QStringLiteral("SpeedButton3"), QStringLiteral("Удалить тамбен"), QRect(136, 16, 113, 33));
    Label4 = makeLabel(Panel4, QStringLiteral("Label4"), QStringLiteral("Общая стоимость:"), 313, 12, 19, true);
    lbAllSum = makeValueLabel(Panel4, QStringLiteral("lbAllSum"), QStringLiteral("--"), 502, 12, 135, 19,
                              QStringLiteral("Общая стоимость"));

    connect(SpeedButton2, &QPushButton::clicked, this, &TfmMain::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TfmMain::SpeedButton3Click);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TfmMain::DBGrid1DblClick);

    const QList<QWidget *> order{DBGrid1, SpeedButton2, SpeedButton3};
    setTabChain(order);
    KWizardInteriorPage5->setFocusOrder(order);
    KWizardInteriorPage5->setMainWidget(DBGrid1);
}

void TfmMain::buildResultPage()
{
    QWidget *page = KWizardInteriorPage4;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QRPreview1 = new QRPreview(page);
    QRPreview1->setObjectName(QStringLiteral("QRPreview1"));
    QRPreview1->setAccessibleName(QStringLiteral("Бланк заказа"));
    layout->addWidget(QRPreview1, 1);

    Panel1 = makeStrip(page, QStringLiteral("Panel1"), 41);
    layout->addWidget(Panel1);
    SpeedButton1 = new QPushButton(printerIcon(), QStringLiteral("Распечатать"), Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setIconSize(QSize(16, 16));
    QFont f = SpeedButton1->font();
    f.setBold(true);
    SpeedButton1->setFont(f);
    SpeedButton1->setFixedSize(137, 30);
    // A flat button draws no frame, so it shows the keyboard focus with one of its own.
    SpeedButton1->setStyleSheet(QStringLiteral("QPushButton:focus { border: 1px dotted palette(highlight); }"));
    connect(SpeedButton1, &QPushButton::clicked, this, &TfmMain::SpeedButton1Click);
    // The print button where it always was; the preview's zoom and pages on the right.
    auto *strip = new QHBoxLayout(Panel1);
    strip->setContentsMargins(16, 3, 8, 8);
    strip->addWidget(SpeedButton1);
    strip->addStretch(1);
    auto *previewBar = new QRPreviewBar(QRPreview1, Panel1);
    strip->addWidget(previewBar);

    QList<QWidget *> order{QRPreview1, SpeedButton1};
    order += previewBar->focusChain();
    setTabChain(order);
    KWizardInteriorPage4->setFocusOrder(order);
    KWizardInteriorPage4->setMainWidget(QRPreview1);
}

void TfmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    N1 = bar->addMenu(QStringLiteral("Настройки"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->menuAction()->setObjectName(QStringLiteral("N1"));
    auto addItem = [this](QMenu *menu, const QString &name, const QString &text, void (TfmMain::*handler)()) {
        QAction *a = menu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    N6 = addItem(N1, QStringLiteral("N6"), QStringLiteral("Добавить/изменить профиль"), &TfmMain::N6Click);
    N8 = addItem(N1, QStringLiteral("N8"), QStringLiteral("Добавить/изменить механизм управления "), &TfmMain::N8Click);
    N9 = addItem(N1, QStringLiteral("N9"), QStringLiteral("Добавить/изменить запорный механизм"), &TfmMain::N9Click);
    N10 = addItem(N1, QStringLiteral("N10"), QStringLiteral("Добавить/изменить атрибут"), &TfmMain::N10Click);
    N11 = addItem(N1, QStringLiteral("N11"), QStringLiteral("Параметры"), &TfmMain::N11Click);
    N7 = addItem(N1, QStringLiteral("N7"), QStringLiteral("Настройка принтера"), &TfmMain::N7Click);
    mnOrders = bar->addMenu(QStringLiteral("Заказы"));
    mnOrders->setObjectName(QStringLiteral("mnOrders"));
    mnOrders->menuAction()->setObjectName(QStringLiteral("mnOrders"));
    acOrders = addItem(mnOrders, QStringLiteral("acOrders"), QStringLiteral("Заказы…"), &TfmMain::OrdersClick);
    acOrders->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    addAction(acOrders); // the key works wherever the focus is in the window
    acBackup = addItem(mnOrders, QStringLiteral("acBackup"), QStringLiteral("Резервная копия базы…"),
                       &TfmMain::BackupClick);
    N2 = bar->addAction(QStringLiteral("О Программе"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N2, &QAction::triggered, this, &TfmMain::N2Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N14 = addItem(PopupMenu1, QStringLiteral("N14"), QStringLiteral("Изменить цену"), &TfmMain::N14Click);
    N12 = addItem(PopupMenu1, QStringLiteral("N12"), QStringLiteral("Удалить"), &TfmMain::SpeedButton3Click);
    N13 = addItem(PopupMenu1, QStringLiteral("N13"), QStringLiteral("Добавть"), &TfmMain::SpeedButton2Click);
    // The right mouse button and the context-menu key.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
    });
}

void TfmMain::attach(const Parts &parts)
{
    m_parts = parts;
    TData *data = parts.Data;
    if (!data)
        return;
    m_calc = std::make_unique<Calculator>(*data, *this);
    m_calc->ItemPending = m_itemPendingAtStart;
    data->setAttributeLists(this);

    namespace F = StoredNames::Fields;
    dbgProfil->bind(&data->QProfil, {{F::profileName, QStringLiteral("Наименование"), 296},
                                     {F::profileRetailPrice, QStringLiteral("Цена"), 0},
                                     {F::profileWholesalePrice, QStringLiteral("Цена (опт)"), 0},
                                     {F::profileMaxWidth, QStringLiteral("Макс. ширина"), 83},
                                     {F::profileMaxArea, QStringLiteral("Макс. площадь"), 87}});
    dbgMexanizm->bind(&data->QMexanizm, {{F::mechanismName, QStringLiteral("Наименование"), 386},
                                         {F::mechanismPrice, QStringLiteral("Цена"), 69},
                                         {F::mechanismLoad, QStringLiteral("Грузоподемность"), 111}});
    dbgLock->bind(&data->QLock, {{F::lockName, QStringLiteral("Наименование"), 217},
                                 {F::lockPrice, QStringLiteral("Цена"), 61}});
    DBGrid1->bind(&data->QDavirid, {{F::itemWidth, QStringLiteral("Ширина"), 57},
                                    {F::itemHeight, QStringLiteral("Высота"), 58},
                                    {F::itemProfile, QStringLiteral("Профиль"), 130},
                                    {F::itemMechanism, QStringLiteral("Механизм управ."), 102},
                                    {F::itemLock, QStringLiteral("Запор. механ."), 80},
                                    {F::itemAttributes, QStringLiteral("Атрибуты"), 120},
                                    {F::itemPrice, QStringLiteral("Цена"), 0}});
    dbmLock->bind(&data->QLock, QStringLiteral("LComent"));
    dbmAtributs->bind(&data->Atributs, QStringLiteral("AComent"));
    if (parts.fmIn)
        parts.fmIn->setOrderState(m_calc.get());
    if (parts.fmIn)
        parts.fmIn->setDatabase(&data->Db);
    if (parts.fmKarta) {
        parts.fmKarta->setDatabase(&data->Db);
        connect(parts.fmKarta, &TfmKarta::reprintRequested, this, &TfmMain::reprintOrder);
        connect(parts.fmKarta, &TfmKarta::copiedIntoCurrent, this, [this] { refreshCurrentOrder(); });
    }
    // A printed order's items have left the current order.
    if (parts.fmPrint)
        connect(parts.fmPrint, &TfmPrint::orderStored, this, [this] { refreshCurrentOrder(); });
}

// ---- ICalcView ----

CalcValues TfmMain::calcValues() const
{
    CalcValues v;
    v.widthText = seWidth->text();
    v.heightText = seHeight->text();
    v.allProfiles = cbAll->isChecked();
    v.allMechanisms = cbAllMex->isChecked();
    const int count = clbAtributs->count();
    v.attributes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QListWidgetItem *item = clbAtributs->item(i);
        v.attributes.append({item->text(), item->checkState() == Qt::Checked});
    }
    v.thresholdText = m_parts.fmOptions ? m_parts.fmOptions->wholesaleThresholdText() : QString();
    return v;
}

namespace {
// A value label grows with a text longer than its designed width, so that it is not clipped.
// Assistive technologies hear its caption and its value ("Площадь: 1,80 кв.м.").
void setValueText(QLabel *label, const QString &caption, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(caption + QStringLiteral(": ") + text);
    if (label->sizeHint().width() > label->width())
        label->resize(label->sizeHint().width(), label->height());
}
} // namespace

void TfmMain::setAreaText(const QString &text) { setValueText(lbSqr, QStringLiteral("Площадь"), text); }
void TfmMain::setMassText(const QString &text) { setValueText(lbMass, QStringLiteral("Масса тамбены"), text); }
void TfmMain::setTotalText(const QString &text) { setValueText(lbAllSum, QStringLiteral("Общая стоимость"), text); }

QString TfmMain::inputBox(const QString &caption, const QString &prompt, const QString &text)
{
    if (m_inputBox)
        return m_inputBox(caption, prompt, text);
    QInputDialog box(this);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(text);
    // Wide enough for the whole caption in the title bar.
    if (auto *edit = box.findChild<QLineEdit *>())
        edit->setMinimumWidth(box.fontMetrics().horizontalAdvance(caption) * 2 + 100);
    return box.exec() == QDialog::Accepted ? box.textValue() : text;
}

// ---- IAttributeLists ----

void TfmMain::clearAttributeLists()
{
    const QSignalBlocker b1(clbAtributs);
    const QSignalBlocker b2(clbPrice);
    clbAtributs->clear();
    clbPrice->clear();
}

void TfmMain::appendAttributeName(const QString &name)
{
    auto *item = new QListWidgetItem(name);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setToolTip(name);
    item->setSizeHint(QSize(clbAtributs->viewport()->width(), kAttributeRowHeight));
    const QSignalBlocker b(clbAtributs);
    clbAtributs->addItem(item);
}

void TfmMain::appendAttributePrice(const QString &priceText)
{
    auto *item = new QListWidgetItem(priceText);
    item->setSizeHint(QSize(clbPrice->viewport()->width(), kAttributeRowHeight));
    const QSignalBlocker b(clbPrice);
    clbPrice->addItem(item);
}

// ---- Operations and handlers ----

void TfmMain::OpenData()
{
    if (!m_parts.Data)
        return;
    // The session's unsaved items carry its mark: 0 in a BD folder, one of its own on a server
    // that several seats share. Taken also when opening fails after connecting.
    const auto takeMark = qScopeGuard([this] {
        if (m_calc && m_parts.Data->Db.isConnected())
            m_calc->CurrentZID = m_parts.Data->Db.connection().sessionOrderMark();
    });
    m_parts.Data->OpenData();
}

void TfmMain::FormShow()
{
    guarded([this] { OpenData(); });
}

void TfmMain::showEvent(QShowEvent *event)
{
    // Only the window being shown runs FormShow; the window system's show events (a restore
    // from minimized) neither reopen the data nor move the focus.
    if (event->spontaneous()) {
        QMainWindow::showEvent(event);
        return;
    }
    if (!m_placeRestored) {
        m_placeRestored = true;
        guarded([this] { restoreWindowPlace(this, SettingsStore()); });
    }
    FormShow();
    QMainWindow::showEvent(event);
    if (KWizardPage *page = KWizard1->activePage()) {
        if (QWidget *w = page->firstFocusable())
            w->setFocus();
    }
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // The close query: the order's items are deleted and the data closed. It never refuses;
    // only a failure to delete the items keeps the window open, and not when the tables cannot
    // be written at all (then nothing can be lost).
    // A comment typed into dbmAtributs is stored before the data closes, not dropped; a change
    // left pending in a catalog editor is not stored.
    guarded([this] {
        if (m_parts.Data && dbmAtributs->hasPendingEdit())
            m_parts.Data->Atributs.post();
    });
    const bool ok = guarded([this] {
        if (m_calc)
            m_calc->FormCloseQuery();
    });
    if (ok) {
        guarded([this] {
            SettingsStore store;
            storeWindowPlace(this, store);
        });
        event->accept();
    } else {
        event->ignore();
    }
}

bool TfmMain::runCalc(void (Calculator::*handler)())
{
    return guarded([this, handler] {
        if (m_calc)
            (m_calc.get()->*handler)();
    });
}

bool TfmMain::runCalc(void (Calculator::*handler)(const CalcValues &))
{
    return guarded([this, handler] {
        if (m_calc)
            (m_calc.get()->*handler)(calcValues());
    });
}

bool TfmMain::KWizardInteriorPage1EnterPage()
{
    return guarded([this] {
        if (m_calc)
            m_calc->KWizardInteriorPage1EnterPage();
        else
            m_itemPendingAtStart = true;
    });
}

bool TfmMain::KWizardInteriorPage2EnterPage()
{
    return runCalc(&Calculator::KWizardInteriorPage2EnterPage);
}

void TfmMain::KWizardInteriorPage3FinishButtonClick(bool &)
{
    guarded([this] { KWizard1->nextPage(); });
}

bool TfmMain::KWizardInteriorPage5EnterPage()
{
    return runCalc(&Calculator::KWizardInteriorPage5EnterPage);
}

void TfmMain::KWizardInteriorPage4Page()
{
    guarded([this] {
        if (!m_parts.fmPrint)
            return;
        TfmPrint::ResultPageHeader header;
        if (TfmOptions *o = m_parts.fmOptions) {
            header.logo = o->logoPicture();
            header.firmName = o->edFirmName->text();
            header.firmAdress = o->edFirmAdress->text();
            header.firmTelephone = o->edFirmTelephone->text();
        }
        header.totalAmount = m_calc ? m_calc->ItemsTotal : 0.0;
        m_parts.fmPrint->KWizardInteriorPage4Page(header, QRPreview1);
    });
}

void TfmMain::KWizard1CancelButtonClick()
{
    guarded([this] { close(); });
}

void TfmMain::seWidthChange() { runCalc(&Calculator::seWidthChange); }

void TfmMain::cbAllClick() { runCalc(&Calculator::cbAllClick); }

void TfmMain::cbAllMexClick() { runCalc(&Calculator::cbAllMexClick); }

void TfmMain::clbAtributsClick()
{
    guarded([this] { mirrorAttributes(clbAtributs, clbPrice); });
}

void TfmMain::clbPriceClick()
{
    guarded([this] { mirrorAttributes(clbPrice, clbAtributs); });
}

void TfmMain::mirrorAttributes(QListWidget *clicked, QListWidget *other)
{
    if (!m_parts.Data)
        return;
    const int count = clicked->count();
    if (count == 0)
        return;
    Table &atributs = m_parts.Data->Atributs;
    atributs.first();
    for (int i = 0; i < count; ++i) {
        if (clicked->item(i)->isSelected()) {
            // Only the selection changes; the other list's click is not raised.
            if (i < other->count()) {
                const QSignalBlocker quiet(other);
                other->setCurrentRow(i);
            }
            return;
        }
        atributs.next();
    }
}

void TfmMain::SpeedButton1Click()
{
    guarded([this] {
        if (m_parts.fmPrint && m_calc)
            m_parts.fmPrint->SpeedButton1Click(m_parts.fmIn, *m_calc, this);
    });
}

void TfmMain::OrdersClick() { showModal(m_parts.fmKarta); }

void TfmMain::reprintOrder(qint64 number)
{
    guarded([this, number] {
        if (!m_parts.fmPrint || !m_parts.Data)
            return;
        // The firm's header as the result page writes it, then the stored order's own texts.
        TfmPrint::ResultPageHeader header;
        if (TfmOptions *o = m_parts.fmOptions) {
            header.logo = o->logoPicture();
            header.firmName = o->edFirmName->text();
            header.firmAdress = o->edFirmAdress->text();
            header.firmTelephone = o->edFirmTelephone->text();
        }
        header.totalAmount = m_calc ? m_calc->ItemsTotal : 0.0;
        m_parts.fmPrint->KWizardInteriorPage4Page(header, nullptr);
        QWidget *parent = m_parts.fmKarta && m_parts.fmKarta->isVisible() ? static_cast<QWidget *>(m_parts.fmKarta) : this;
        reprintStoredOrder(*m_parts.fmPrint, m_parts.Data->Db, number, parent);
    });
}

void TfmMain::BackupClick()
{
    guarded([this] {
        if (!m_parts.Data)
            return;
        const QString bd = m_parts.Data->Db.isConnected() ? m_parts.Data->Db.folder()
                                                          : dbFolderInUse(QCoreApplication::applicationFilePath(), userDbFolder());
        const QString dest = QFileDialog::getExistingDirectory(this, QStringLiteral("Куда сохранить резервную копию базы"),
                                                               QFileInfo(bd).absolutePath());
        if (dest.isEmpty())
            return;
        const QString made = backupTables(bd, dest);
        QMessageBox box(QMessageBox::Information, QStringLiteral("Резервная копия базы"),
                        QStringLiteral("Копия базы сохранена в папке «%1».").arg(made), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("mbBackupDone"));
        box.exec();
    });
}

void TfmMain::refreshCurrentOrder()
{
    guarded([this] {
        if (!m_parts.Data || !m_calc || !m_parts.Data->Db.isConnected())
            return;
        Query &list = m_parts.Data->QDavirid;
        list.close();
        list.paramByName(QStringLiteral("ZID")).setAsInteger(m_calc->CurrentZID);
        list.open();
        setTotalText(moneyText2(m_calc->CalcOrderTotal()));
    });
}

void TfmMain::SpeedButton2Click()
{
    guarded([this] { KWizard1->firstPage(); });
}

void TfmMain::SpeedButton3Click()
{
    // Deleting an item asks first; Enter and Esc answer «Нет».
    bool hasItem = false;
    guarded([&] { hasItem = m_calc && m_parts.Data && !m_parts.Data->QDavirid.isEmpty(); });
    if (!hasItem) {
        runCalc(&Calculator::SpeedButton3Click);
        return;
    }
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(),
                    QStringLiteral("Удалить выбранный тамбен из заказа?"), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("deleteConfirmation"));
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    if (box.clickedButton() != yes)
        return;
    runCalc(&Calculator::SpeedButton3Click);
    DBGrid1->setFocus();
}

void TfmMain::N14Click() { runCalc(&Calculator::N14Click); }

void TfmMain::DBGrid1DblClick() { runCalc(&Calculator::DBGrid1DblClick); }

template<typename Dialog>
void TfmMain::showModal(Dialog *dialog)
{
    guarded([dialog] {
        if (dialog)
            dialog->exec();
    });
}

void TfmMain::N6Click() { showModal(m_parts.fmProfil); }
void TfmMain::N8Click() { showModal(m_parts.fmMex); }
void TfmMain::N9Click() { showModal(m_parts.fmLock); }
void TfmMain::N10Click() { showModal(m_parts.fmAtributs); }
void TfmMain::N11Click() { showModal(m_parts.fmOptions); }
void TfmMain::N2Click() { showModal(m_parts.fmAbout); }

void TfmMain::N7Click()
{
    guarded([this] {
        if (m_parts.fmPrint)
            m_parts.fmPrint->N7Click(this);
    });
}
