#pragma once

#include "base/FirstUse.h"

#include <QFlags>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;
class KWizard;

// One page of the wizard: a header band (title, subtitle, divider) across its top and a body
// below it. Children placed by absolute position are measured from the page's top left, the
// header band included; a layout set on the page stays below the band.
// A page may build its body when it is first needed instead of when it is created (FirstUse):
// it does so in buildContents(), which ensureBuilt() runs once; the wizard runs it before the
// page is entered or shown. What is given to the body before then is applied once it is built
// (whenBuilt()).
class KWizardPage : public QWidget
{
    Q_OBJECT
public:
    enum Button { Back = 0x1, Next = 0x2, Finish = 0x4, Cancel = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    static constexpr int HeaderHeight = 70;

    explicit KWizardPage(QWidget *parent = nullptr);

    // Builds the page's body if it is not built yet (once; later calls do nothing).
    void ensureBuilt();
    bool isBuilt() const { return m_body.isBuilt(); }

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);

    Buttons visibleButtons() const { return m_visible; }
    void setVisibleButtons(Buttons b);
    Buttons enabledButtons() const { return m_enabled; }
    void setEnabledButtons(Buttons b);
    bool isPageEnabled() const { return m_pageEnabled; }
    void setPageEnabled(bool on) { m_pageEnabled = on; }

    // The controls that take the focus when the page is shown, the page's main control first;
    // the first one that can take the focus gets it.
    void setFocusOrder(const QList<QWidget *> &widgets) { m_focusOrder = widgets; }
    // Where the focus goes when the page is entered.
    QWidget *firstFocusable() const;

    // Events. OnEnterPage receives the page being left (null on the first activation) and
    // returns false when it failed, which stops the page change.
    std::function<bool(KWizardPage *left)> OnEnterPage;
    std::function<void()> OnPage;
    std::function<void(bool &stop)> OnFinishButtonClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The page's body: its controls, layouts and bindings. Pages that build theirs in their
    // constructor keep this empty.
    virtual void buildContents() {}
    // Runs `apply` on the built body: now, or right after buildContents(). Until then the last
    // `apply` given under a `slot` replaces the earlier ones; slots run in their order.
    void whenBuilt(int slot, std::function<void()> apply)
    {
        m_body.whenBuilt(slot, std::move(apply));
    }

private:
    friend class KWizard;
    FirstUse m_body;
    QString m_title;
    QString m_subtitle;
    Buttons m_visible = Buttons(Back | Next | Cancel);
    Buttons m_enabled = Buttons(Back | Next | Finish | Cancel);
    bool m_pageEnabled = true;
    QList<QWidget *> m_focusOrder;
    KWizard *m_wizard = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_subtitleLabel = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KWizardPage::Buttons)

// The wizard control: ordered pages over a button bar (Back, Next or Finish, Cancel at its
// right end). Enter presses the default button (Next when shown and enabled, else Finish when
// shown and enabled); Esc presses Cancel. Controls that keep those keys accept them.
class KWizard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ButtonBarHeight = 42;

    explicit KWizard(QWidget *parent = nullptr);

    void addPage(KWizardPage *page);
    int pageCount() const { return int(m_pages.size()); }
    KWizardPage *page(int index) const { return m_pages.value(index); }
    int indexOf(KWizardPage *page) const { return int(m_pages.indexOf(page)); }
    KWizardPage *activePage() const { return m_active; }
    int activeIndex() const { return m_active ? indexOf(m_active) : -1; }

    // Moves to the nearest enabled page in the direction; nothing happens when there is none.
    void firstPage();
    void nextPage();
    void priorPage();

    // Activates a page (the page change); returns false when it did not happen.
    bool activatePage(KWizardPage *target);

    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *finishButton() const { return m_finish; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The button that Enter presses now (null: none).
    QPushButton *defaultButton() const;

    std::function<void()> OnCancelButtonClick;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class KWizardPage;
    void backClicked();
    void nextClicked();
    void finishClicked();
    void cancelClicked();
    void updateButtons();
    KWizardPage *nearestEnabled(int from, int step) const;

    QList<KWizardPage *> m_pages;
    KWizardPage *m_active = nullptr;
    QWidget *m_pageArea = nullptr;
    QStackedLayout *m_stack = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    QPushButton *m_cancel = nullptr;
};
