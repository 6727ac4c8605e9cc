#pragma once

#include <QString>

// The database tool as the user can run it: the build's own `…/tools/dbtool` for a program
// started from its build folder, else the installed `shutter-dbtool`. For messages that tell
// the user which command to run.
QString dbtoolCommand();
