/*
 * Defines the logging category that the expression code writes its messages under.
 */
#include "ExpressionLogging.h"

namespace KestrinLab {

Q_LOGGING_CATEGORY(lcExpression, "tarvel.expression")

} // namespace KestrinLab
