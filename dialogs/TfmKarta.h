#pragma once

#include <QDialog>

// The order-register window. Start-up creates it; no command of the calculator opens it.
class TfmKarta : public QDialog
{
    Q_OBJECT
public:
    explicit TfmKarta(QWidget *parent = nullptr);
};
