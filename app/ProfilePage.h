#pragma once

#include "KWizard.h"

#include "dbwidgets/DatasetModel.h"

class Dataset;
class DbGrid;
class QCheckBox;
class QLabel;
class SpinField;

// The wizard's first page: the profile catalog over the dimension strip (width, height, the
// area worked out, show all profiles).
class ProfilePage : public KWizardPage
{
    Q_OBJECT
public:
    explicit ProfilePage(QWidget *parent = nullptr);

    void bind(Dataset *profiles, const QList<GridColumn> &columns);

    QString widthText() const;
    QString heightText() const;
    bool showAll() const;
    void setAreaText(const QString &text);

signals:
    // The width or the height was changed.
    void dimensionChanged();
    void showAllClicked();

private:
    DbGrid *dbgProfil = nullptr;
    QWidget *Panel3 = nullptr; // the strip under the grid: sizes, area, «show all»
    QLabel *Label1 = nullptr;  // «Ширина (мм)»
    SpinField *seWidth = nullptr;
    QLabel *Label2 = nullptr; // «Высота (мм)»
    SpinField *seHeight = nullptr;
    QLabel *Label5 = nullptr; // «Площадь», the caption of lbSqr
    QLabel *lbSqr = nullptr;
    QCheckBox *cbAll = nullptr;
};
