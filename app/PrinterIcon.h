#pragma once

#include <QIcon>

// The 16 x 16 printer picture of the print button, with its greyed form for the disabled state.
QIcon printerIcon();
QPixmap printerPixmap();
