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

// The colour catalog (table Color through DataSource16): each colour's name and its surcharge
// in per cent of the price; the profile page offers them, the first one first.
class TfmColor : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmColor(TData *data, QWidget *parent = nullptr);
    // Opens the table where it is closed and shows the editor modally; an error opening it is
    // shown instead.
    void edit();

private:
    TData *m_data;
};
