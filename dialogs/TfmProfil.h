#pragma once

#include "CatalogEditor.h"

class QPushButton;
class TData;
class TfmProfilBox;
class TfmProfilGeom;

// The profile catalog editor (table Profil through DataSource1). Two buttons beside OK and
// «Отмена» open the workshop's catalogs of the profiles: «Размеры…» (btnGeometry, each
// profile's geometry) and «Короба…» (btnBoxSizes, the box by the shutter's height).
class TfmProfil : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmProfil(TData *data, QWidget *parent = nullptr);

    void setVisible(bool visible) override;

    // Opens the table and shows its editor modally; an error opening it is shown instead.
    void editGeometry();
    void editBoxSizes();

private:
    TData *m_data;
    QPushButton *btnGeometry = nullptr;
    QPushButton *btnBoxSizes = nullptr;
    TfmProfilGeom *m_geometry = nullptr;
    TfmProfilBox *m_boxes = nullptr;
};
