#pragma once

#include <QIcon>

// The program's icon for its windows, from the PNG sizes compiled in (no image or icon plugin
// is needed to show it).
QIcon programIcon();
