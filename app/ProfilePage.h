#pragma once

#include "KWizard.h"

#include "dbwidgets/DatasetModel.h"
#include "pricing/ColorCatalog.h"

class Dataset;
class DbGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class SpinField;

// The wizard's first page: the profile catalog over the dimension strip (width, height, the
// area worked out, the colour, show all profiles).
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
    // The colours offered (cbColor); the one chosen stays chosen where it is still offered,
    // else the first is.
    void setColors(const QList<ColorCatalog::Choice> &colors);
    ColorCatalog::Choice color() const; // the first offered while none is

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
    QLabel *lbColor = nullptr;
    QComboBox *cbColor = nullptr;
    QList<ColorCatalog::Choice> m_colors{ColorCatalog::defaultChoice()};
};
