#pragma once

#include "CatalogEditor.h"

class TData;

// The attribute catalog editor (table Atributs through DataSource4).
class TfmAtributs : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmAtributs(TData *data, QWidget *parent = nullptr);
};
