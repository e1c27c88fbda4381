/*
 * Lowers the process's soft RLIMIT_FSIZE and ignores SIGXFSZ. The destructor restores both only
 * when the constructor managed to set the limit.
 */
#include "FileSizeLimit.h"

#include <cerrno>

namespace KestrinLab {
namespace Testing {

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // On either early return m_set stays false and the destructor changes nothing.
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGXFSZ, &ignore, &m_previousAction) != 0)
        return;
    struct rlimit limit = m_previous;
    limit.rlim_cur = rlim_t(bytes);
    // A soft limit may not exceed a finite hard limit, so it is clamped to that hard limit.
    if (m_previous.rlim_max != RLIM_INFINITY && limit.rlim_cur > m_previous.rlim_max)
        limit.rlim_cur = m_previous.rlim_max;
    m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    // The signal disposition is put back here because the destructor restores nothing when m_set
    // is false.
    if (!m_set)
        sigaction(SIGXFSZ, &m_previousAction, nullptr);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_set)
        return;
    setrlimit(RLIMIT_FSIZE, &m_previous);
    sigaction(SIGXFSZ, &m_previousAction, nullptr);
}

QString FileSizeLimit::reason()
{
    return qt_error_string(EFBIG);
}

} // namespace Testing
} // namespace KestrinLab
