#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The Russian text of what a failed QCommandLineParser::parse() found wrong in `arguments`
// (an unknown option as it was typed, or an option given without its value).
QString commandLineErrorText(const QCommandLineParser &parser, const QStringList &arguments);
