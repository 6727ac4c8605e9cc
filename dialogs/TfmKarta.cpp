#include "TfmKarta.h"

TfmKarta::TfmKarta(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmKarta"));
    setWindowTitle(QStringLiteral("Заказы"));
}
