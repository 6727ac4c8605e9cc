#pragma once

#include <QList>
#include <QString>

class Database;

// The colours a shutter can be ordered in, as the profile page offers them: the colour
// catalog's rows in their order (by key), each with its surcharge in per cent of the price.
namespace ColorCatalog {

struct Choice
{
    QString name;
    double surcharge = 0.0; // per cent
};

// «белый», 0 %: what a catalog without colours offers.
Choice defaultChoice();

// The catalog's colours; the default alone where the catalog holds none, or the store lacks
// the table (a folder that cannot be written, made before the colours were added). Throws
// AppError when the store cannot be read.
QList<Choice> choices(Database &db);

} // namespace ColorCatalog
