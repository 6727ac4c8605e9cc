#pragma once

#include "DataControl.h"

#include <QCheckBox>

// Data-bound check box for a boolean field: ticked when the field is true (no value shows
// unticked); a click writes true or false at once.
class DBCheckBox : public QCheckBox, public DataControl
{
    Q_OBJECT
public:
    explicit DBCheckBox(const QString &text, QWidget *parent = nullptr);

    void reload() override;
    bool hasPendingText() const override { return false; }
    QWidget *widget() override { return this; }

protected:
    void nextCheckState() override;
};
