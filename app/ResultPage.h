#pragma once

#include "KWizard.h"

#include "report/PageSet.h"

class QPushButton;
class QRPreview;

// The wizard's last page: the order form's preview over the print button, the production
// sheet's print button and the preview's zoom and page controls, built when the page is first
// needed.
class ResultPage : public KWizardPage
{
    Q_OBJECT
public:
    explicit ResultPage(QWidget *parent = nullptr);

    // The preview shows page 1 of `pages`, replacing the set shown before.
    void showPages(PageSetPtr pages);

signals:
    void printClicked();
    // The second print command: the production sheet «Заявка в цех».
    void workshopSheetClicked();

protected:
    void buildContents() override;

private:
    QRPreview *QRPreview1 = nullptr;
    QWidget *Panel1 = nullptr;           // the strip above the preview
    QPushButton *SpeedButton1 = nullptr; // «Распечатать»
    QPushButton *btnWorkshopSheet = nullptr;
};
