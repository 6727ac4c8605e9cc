#pragma once

#include "CatalogEditor.h"

class TData;

// The profile catalog editor (table Profil through DataSource1).
class TfmProfil : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmProfil(TData *data, QWidget *parent = nullptr);
};
