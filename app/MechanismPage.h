#pragma once

#include "KWizard.h"

#include "dbwidgets/DatasetModel.h"

class Dataset;
class DbGrid;
class QCheckBox;
class QLabel;

// The wizard's second page: the mechanism catalog over a strip with the shutter's mass and
// the box that shows every mechanism. Its controls are built when the page is first needed;
// the binding and the mass given before that are kept for them.
class MechanismPage : public KWizardPage
{
    Q_OBJECT
public:
    explicit MechanismPage(QWidget *parent = nullptr);

    void bind(Dataset *mechanisms, const QList<GridColumn> &columns);

    bool showAll() const;
    void setMassText(const QString &text);

signals:
    void showAllClicked();

protected:
    void buildContents() override;

private:
    enum GivenBeforeBuilt { Binding, Mass };
    QWidget *Panel2 = nullptr; // the strip under the grid: the curtain's mass, «show all»
    QLabel *Label7 = nullptr;  // «Масса тамбены:», the caption of lbMass
    QLabel *lbMass = nullptr;
    QCheckBox *cbAllMex = nullptr;
    DbGrid *dbgMexanizm = nullptr;
};
