/*
 * Defines the lcWidgets logging category under the name tarvel.widgets.
 */
#include "WidgetsLogging.h"

namespace KestrinLab {

Q_LOGGING_CATEGORY(lcWidgets, "tarvel.widgets")

} // namespace KestrinLab
