#pragma once

#include <QString>

class QSqlError;

namespace KestrinLab {

// The reason of a library's failure as one sentence: SQLite's own message,
// followed by the driver's text after "; " only when that says more than
// the step that failed ("Unable to fetch row" and the like), or the
// driver's text alone when SQLite gave none. Empty when neither did.
QString failureReason(const QSqlError &error);

} // namespace KestrinLab
