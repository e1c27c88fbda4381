#include "WarningLog.h"

namespace KestrinLab {
namespace Testing {

WarningLog *WarningLog::s_current = nullptr;

WarningLog::WarningLog()
{
    s_current = this;
    m_previous = qInstallMessageHandler(handler);
}

WarningLog::~WarningLog()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

void WarningLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The program's own categories; everything else (a failed connection,
    // say) goes on to the test log.
    const bool own = context.category && qstrncmp(context.category, "tarvel.", 7) == 0;
    if (type == QtWarningMsg && own && s_current) {
        s_current->m_lines << QString::fromLatin1(context.category ? context.category : "")
                        + QStringLiteral(": ") + message;
        return;
    }
    if (s_current && s_current->m_previous)
        s_current->m_previous(type, context, message);
}

} // namespace Testing
} // namespace KestrinLab
