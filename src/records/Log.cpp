/*
 * Implements a process-wide log in one instance created on first use. setFile chooses or changes
 * the file, write() opens the file when needed and writes the time prefix, and item and endLine
 * write their pieces under the LockedStream's mutex. The mutex is taken for each item separately,
 * not for a whole line.
 */
#include "Log.h"

#include "LockedStream.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QStringList>
#include <QTextStream>

namespace KestrinLab {

Log *Log::log = nullptr;

Log::~Log()
{
    delete m_lockedStream;
    delete m_stream;
    delete m_file;
}

void Log::setFile(const QString &name)
{
    if (!log) {
        // Later calls drop the stream and its wrapper so that open() builds new ones on the new
        // file.
        log = new Log;
    } else {
        delete log->m_lockedStream;
        delete log->m_stream;
        delete log->m_file;
        log->m_lockedStream = nullptr;
        log->m_stream = nullptr;
    }
    log->m_file = new QFile(name);
}

QString Log::timePrefix()
{
    // UTC time with milliseconds, followed by "Z : ".
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ : "));
}

void Log::open()
{
    // When the file cannot be opened the line goes nowhere; the next write
    // tries again.
    m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    // A stream that failed to write while the file was closed stays failed:
    // start a new one on the opened file.
    if (m_stream && m_file->isOpen() && m_stream->status() != QTextStream::Ok) {
        delete m_stream;
        m_stream = nullptr;
    }
    if (!m_stream)
        m_stream = new QTextStream(m_file);
    if (!m_lockedStream)
        m_lockedStream = new LockedStream;
    m_lockedStream->stream = m_stream;
    if (m_file->isOpen()) {
        // The start banner is written only when the open succeeded.
        item(m_lockedStream, timePrefix());
        item(m_lockedStream,
             QStringLiteral("###################### LOG START ########################"));
        endLine(m_lockedStream);
    }
}

LockedStream *Log::write()
{
    // Without an earlier setFile the log goes to out.log.
    if (!log)
        setFile(QStringLiteral("out.log"));
    // Opening is tried again on every write while the file stays closed.
    if (!log->m_file->isOpen())
        log->open();
    item(log->m_lockedStream, timePrefix());
    return log->m_lockedStream;
}

void Log::item(LockedStream *out, const QString &text)
{
    QMutexLocker locker(&out->mutex);
    *out->stream << text;
}

void Log::endLine(LockedStream *out)
{
    QMutexLocker locker(&out->mutex);
    *out->stream << Qt::endl;
}

void Log::line(const QStringList &items)
{
    LockedStream *out = write();
    for (const QString &text : items)
        item(out, text);
    endLine(out);
}

} // namespace KestrinLab
