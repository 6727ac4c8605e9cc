/*
 * Shows one page at a time above a row of buttons and moves between pages. Button clicks and the
 * Enter and Esc keys end in the same slots; Back and Next look for the nearest enabled page and
 * hand it to activatePage(), which carries out the whole change: build, enter event, show,
 * buttons, shown event, focus. The pages hold the flags for the buttons and the callbacks, while
 * the wizard holds the active page and derives the state of the bar from it in updateButtons().
 */
#include "KWizard.h"

#include "dbwidgets/PixelFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QPushButton *makeButton(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedSize(75, 25);
    // A focused wizard button takes Enter itself.
    b->setAutoDefault(true);
    return b;
}

// Draws a dark line with a light one right under it, which looks engraved; it takes the pixel rows
// y and y + 1.
void drawDivider(QWidget *w, int y)
{
    QPainter p(w);
    const QPalette &pal = w->palette();
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(0, y, w->width(), y);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(0, y + 1, w->width(), y + 1);
}

// The strip along the bottom of the wizard, with a divider line along its top.
class ButtonBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { drawDivider(this, 0); }
};

} // namespace

KWizardPage::KWizardPage(QWidget *parent)
    : QWidget(parent)
{
    setContentsMargins(0, HeaderHeight, 0, 0);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("headerTitle"));
    m_titleLabel->setFont(pixelFont(font(), 16, true));
    m_titleLabel->setGeometry(16, 12, 600, 22);
    m_subtitleLabel = new QLabel(this);
    m_subtitleLabel->setObjectName(QStringLiteral("headerSubtitle"));
    m_subtitleLabel->setFont(pixelFont(font(), 11, false));
    m_subtitleLabel->setGeometry(32, 38, 600, 18);
}

void KWizardPage::ensureBuilt()
{
    m_body.ensure([this] { buildContents(); });
}

void KWizardPage::setTitle(const QString &title)
{
    m_title = title;
    m_titleLabel->setText(title);
}

void KWizardPage::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    m_subtitleLabel->setText(subtitle);
}

void KWizardPage::setVisibleButtons(Buttons b)
{
    m_visible = b;
    // Another page's flags are only stored. That includes a page still in its OnEnterPage, which
    // is not active yet: activatePage() applies its flags once it is.
    if (m_wizard && m_wizard->activePage() == this)
        m_wizard->updateButtons();
}

void KWizardPage::setEnabledButtons(Buttons b)
{
    m_enabled = b;
    if (m_wizard && m_wizard->activePage() == this)
        m_wizard->updateButtons();
}

QWidget *KWizardPage::firstFocusable() const
{
    for (QWidget *w : m_focusOrder) {
        // isVisibleTo() asks whether the control would show if the page did, so the answer does
        // not depend on the page or its window being on screen.
        if (w && w->focusPolicy() != Qt::NoFocus && w->isEnabled()
            && w->isVisibleTo(const_cast<KWizardPage *>(this)))
            return w;
    }
    return nullptr;
}

void KWizardPage::paintEvent(QPaintEvent *)
{
    // With a band of 70 the divider takes rows 68 and 69, the last two above the body.
    drawDivider(this, HeaderHeight - 2);
}

KWizard::KWizard(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    m_stack = new QStackedLayout(m_pageArea);
    m_stack->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pageArea, 1);

    auto *bar = new ButtonBar(this);
    bar->setObjectName(QStringLiteral("buttonBar"));
    bar->setFixedHeight(ButtonBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 9, 8, 8);
    row->setSpacing(0);
    row->addStretch(1);
    m_back = makeButton(QStringLiteral("< &Назад"), bar, QStringLiteral("btnBack"));
    m_next = makeButton(QStringLiteral("&Дальше >"), bar, QStringLiteral("btnNext"));
    m_finish = makeButton(QStringLiteral("&Готово"), bar, QStringLiteral("btnFinish"));
    m_cancel = makeButton(QStringLiteral("Отмена"), bar, QStringLiteral("btnCancel"));
    row->addWidget(m_back);
    row->addWidget(m_next);
    row->addWidget(m_finish);
    row->addSpacing(8);
    row->addWidget(m_cancel);
    outer->addWidget(bar);

    connect(m_back, &QPushButton::clicked, this, &KWizard::backClicked);
    connect(m_next, &QPushButton::clicked, this, &KWizard::nextClicked);
    connect(m_finish, &QPushButton::clicked, this, &KWizard::finishClicked);
    connect(m_cancel, &QPushButton::clicked, this, &KWizard::cancelClicked);
    // No page is active yet, so this hides all four buttons.
    updateButtons();
}

void KWizard::addPage(KWizardPage *page)
{
    page->m_wizard = this;
    m_pages.append(page);
    m_stack->addWidget(page);
    // The stacked layout makes its first widget current by itself. Hiding the page and setting the
    // active one again keep an added page out of sight until activatePage() shows it.
    page->hide();
    if (m_active)
        m_stack->setCurrentWidget(m_active);
}

KWizardPage *KWizard::nearestEnabled(int from, int step) const
{
    // The search starts beside `from`, never at it: with page 2 disabled, going forward from 1
    // gives 3. Running off either end gives null, which activatePage() refuses.
    for (int i = from + step; i >= 0 && i < m_pages.size(); i += step) {
        if (m_pages[i]->isPageEnabled())
            return m_pages[i];
    }
    return nullptr;
}

void KWizard::firstPage()
{
    // From -1 with step 1 the search begins at page 0.
    activatePage(nearestEnabled(-1, 1));
}

void KWizard::nextPage()
{
    activatePage(nearestEnabled(activeIndex(), 1));
}

void KWizard::priorPage()
{
    if (m_active)
        activatePage(nearestEnabled(activeIndex(), -1));
}

bool KWizard::activatePage(KWizardPage *target)
{
    // Nothing to do for the active page itself.
    if (!target || target == m_active)
        return false;
    KWizardPage *left = m_active;
    // A page that builds its body when first needed has it before its enter event.
    target->ensureBuilt();
    // Take the focus onto the page being left, then hide it.
    QPointer<QWidget> focusInLeft;
    if (left) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && left->isAncestorOf(focus)) {
            focusInLeft = focus;
            // The control loses the focus while its page is still shown, so what it does on
            // focus-out happens before the target's OnEnterPage.
            left->setFocus();
        }
        left->hide();
    }
    // The target's enter event; a failure stops the change, the page being left stays
    // the active page and is shown again, the focus back where it was (hiding the page
    // moved it on to a button of the bar, which Enter would then press).
    if (target->isPageEnabled() && target->OnEnterPage && !target->OnEnterPage(left)) {
        if (left) {
            m_stack->setCurrentWidget(left);
            left->show();
            if (focusInLeft && focusInLeft->isVisible() && focusInLeft->isEnabled())
                focusInLeft->setFocus();
        }
        // m_active and the buttons have not been touched yet, so there is nothing else to undo.
        return false;
    }
    // Bring the target to the front and focus it.
    m_stack->setCurrentWidget(target);
    target->show();
    target->raise();
    target->setFocus();
    // It is the active page now.
    m_active = target;
    // The button bar and the default button.
    updateButtons();
    // The shown event, then the focus to the page's first focusable control.
    if (target->isPageEnabled() && target->OnPage)
        target->OnPage();
    // OnPage may itself have changed the page; the focus then belongs to the page it went to and
    // must not be pulled back here.
    if (m_active == target) {
        if (QWidget *w = target->firstFocusable())
            w->setFocus();
    }
    return true;
}

void KWizard::updateButtons()
{
    using B = KWizardPage;
    const B::Buttons visible = m_active ? m_active->visibleButtons() : B::Buttons();
    B::Buttons enabled = m_active ? m_active->enabledButtons() : B::Buttons();
    // Back goes grey when no enabled page lies before this one, whatever the page asks for. Only
    // the local copy changes: on the first page the default flags 15 become 14, and the page still
    // holds 15.
    if (m_active && !nearestEnabled(activeIndex(), -1))
        enabled &= ~B::Buttons(B::Back);
    const struct
    {
        QPushButton *button;
        B::Button flag;
    } buttons[]
        = {{m_back, B::Back}, {m_next, B::Next}, {m_finish, B::Finish}, {m_cancel, B::Cancel}};
    for (const auto &b : buttons) {
        b.button->setVisible(visible.testFlag(b.flag));
        b.button->setEnabled(enabled.testFlag(b.flag));
    }
    // Has to come after the loop, since defaultButton() reads the state just given to the buttons.
    QPushButton *def = defaultButton();
    m_next->setDefault(def == m_next);
    m_finish->setDefault(def == m_finish);
}

QPushButton *KWizard::defaultButton() const
{
    if (!m_active)
        return nullptr;
    // isHidden() tells only whether the button itself was hidden. isVisible() would be false for
    // all of them until the window is shown, and no default would be set.
    auto usable = [](QPushButton *b) { return !b->isHidden() && b->isEnabled(); };
    if (usable(m_next))
        return m_next;
    if (usable(m_finish))
        return m_finish;
    return nullptr;
}

void KWizard::backClicked()
{
    priorPage();
}

void KWizard::nextClicked()
{
    // Without an active page nextPage() would open the first enabled one; a click on Next does not
    // start the wizard.
    if (m_active)
        nextPage();
}

void KWizard::finishClicked()
{
    // A disabled page can still be the active one; its finish event is then not raised.
    if (!m_active || !m_active->isPageEnabled())
        return;
    bool stop = false;
    if (m_active->OnFinishButtonClick)
        m_active->OnFinishButtonClick(stop);
}

void KWizard::cancelClicked()
{
    // The wizard closes nothing itself: what cancelling means is up to the owner's callback.
    if (OnCancelButtonClick)
        OnCancelButtonClick();
}

void KWizard::keyPressEvent(QKeyEvent *event)
{
    // Enter on the number pad comes with the keypad modifier, which must not count as a key held
    // down. With Ctrl, Shift or Alt the key is left to QWidget.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (QPushButton *b = defaultButton())
                b->click();
            // Accepted even when no button could be pressed, so that the key does not travel on to
            // a parent, where a dialog would press its own default button or, on Esc, close.
            event->accept();
            return;
        case Qt::Key_Escape:
            if (!m_cancel->isHidden() && m_cancel->isEnabled())
                m_cancel->click();
            event->accept();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}
