#pragma once

#include "DataControl.h"

#include <QLabel>

// Data-bound read-only text: the field's display text (the record number of a panel).
class DBText : public QLabel, public DataControl
{
    Q_OBJECT
public:
    explicit DBText(QWidget *parent = nullptr);

    void reload() override;
    bool hasPendingText() const override { return false; }
    QWidget *widget() override { return this; }
};
