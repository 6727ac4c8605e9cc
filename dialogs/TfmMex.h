#pragma once

#include "CatalogEditor.h"

class TData;

// The lifting-mechanism catalog editor (table Mexanizm through DataSource2).
class TfmMex : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmMex(TData *data, QWidget *parent = nullptr);
};
