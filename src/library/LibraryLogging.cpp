/*
 * Defines the logging category for programming errors in the library classes.
 */
#include "LibraryLogging.h"

namespace KestrinLab {

Q_LOGGING_CATEGORY(lcLibrary, "tarvel.library")

} // namespace KestrinLab
