#pragma once

#include <QLoggingCategory>

namespace KestrinLab {

// Programming errors of this floor (a rule of its classes broken by a
// caller); the curator's log is out.log.
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)

} // namespace KestrinLab
