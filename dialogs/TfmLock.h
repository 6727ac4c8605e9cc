#pragma once

#include "CatalogEditor.h"

class TData;

// The locking-mechanism catalog editor (table Lock through DataSource3).
class TfmLock : public CatalogEditor
{
    Q_OBJECT
public:
    explicit TfmLock(TData *data, QWidget *parent = nullptr);
};
