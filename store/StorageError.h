#pragma once

#include <QString>

class QSqlError;

// What a failed statement of either store (the table files of a folder, a PostgreSQL server)
// means to the user: each known cause in a Russian sentence, the driver's own text kept only
// as a detail line after it.
namespace StorageError {

// The cause of `error` as a Russian sentence without a final stop; empty when the cause is
// not one of those known.
QString reason(const QSqlError &error);

// "<reason>\nТекст ошибки: <driver's text>" for a known cause, the driver's text alone
// otherwise.
QString describe(const QSqlError &error);

} // namespace StorageError
