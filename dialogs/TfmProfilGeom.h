#pragma once

#include "CatalogEditor.h"

class TData;

// The workshop's catalogs of the profiles, edited as the other catalogs are and opened from the
// profile editor: how each profile is built (table ProfilGeom through DataSource14) and which
// box each profile takes by the shutter's height (table ProfilBox through DataSource15). Both
// name the profile as the profile catalog does.
class TfmProfilGeom : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmProfilGeom(TData *data, QWidget *parent = nullptr);
};

class TfmProfilBox : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmProfilBox(TData *data, QWidget *parent = nullptr);
};
