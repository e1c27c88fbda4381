/*
 * Defines the lcRecords Qt logging category for the records code.
 */
#include "RecordsLogging.h"

namespace KestrinLab {

Q_LOGGING_CATEGORY(lcRecords, "tarvel.records")

} // namespace KestrinLab
