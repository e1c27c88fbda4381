#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <QString>
#include <QtGlobal>

namespace KestrinLab {
namespace Testing {

// While it lives, no file of the process grows past the given size: a write
// beyond it fails with EFBIG (SIGXFSZ ignored), as one fails on a full disk,
// and writes below it succeed. Needs no privilege. Keep it around the write
// under test alone: the test log, out.log and the settings are files too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }
    // What a failed write past the limit gives as its reason ("File too large").
    static QString reason();

private:
    struct rlimit m_previous;
    struct sigaction m_previousAction;
    bool m_set = false;
};

} // namespace Testing
} // namespace KestrinLab
