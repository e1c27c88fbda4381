#pragma once

#include <QStringList>
#include <QtGlobal>

namespace KestrinLab {
namespace Testing {

// Collects the warnings of the program's logging categories ("tarvel.*")
// while it lives, each as "category: message", instead of passing them to
// the test log.
class WarningLog
{
public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;

    QStringList lines() const { return m_lines; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
    static WarningLog *s_current;
};

} // namespace Testing
} // namespace KestrinLab
