#pragma once

#include <QString>

class QFile;
class QTextStream;

namespace KestrinLab {

struct LockedStream;

// The log file "out.log" in the working directory, opened on the first line
// of a run, appended to and never truncated.
class Log
{
public:
    // Writes the time prefix of a new line and returns the stream to write
    // the line's items to; end the line with Log::endLine.
    static LockedStream *write();
    static void setFile(const QString &name);

    // Writes one item under the lock.
    static void item(LockedStream *out, const QString &text);
    // Ends the line and flushes it.
    static void endLine(LockedStream *out);
    // One whole line: the prefix, each item in turn, the end of line.
    static void line(const QStringList &items);

    static QString timePrefix();

private:
    Log() = default;
    ~Log();
    void open();

    static Log *log;
    QFile *m_file = nullptr;
    QTextStream *m_stream = nullptr;
    LockedStream *m_lockedStream = nullptr;
};

} // namespace KestrinLab
