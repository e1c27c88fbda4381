/*
 * Defines the logging category through which graphics code such as ImageSaver writes its warnings.
 */
#include "GraphicsLogging.h"

namespace KestrinLab {

Q_LOGGING_CATEGORY(lcGraphics, "tarvel.graphics")

} // namespace KestrinLab
