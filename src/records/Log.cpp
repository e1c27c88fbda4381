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
    delete lockedStream;
    delete stream;
    delete file;
}

void Log::setFile(const QString &name)
{
    if (!log) {
        log = new Log;
    } else {
        delete log->lockedStream;
        delete log->stream;
        delete log->file;
        log->lockedStream = nullptr;
        log->stream = nullptr;
    }
    log->file = new QFile(name);
}

QString Log::timePrefix()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ : "));
}

void Log::open()
{
    // When the file cannot be opened the line goes nowhere; the next write
    // tries again.
    file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    // A stream that failed to write while the file was closed stays failed:
    // start a new one on the opened file.
    if (stream && file->isOpen() && stream->status() != QTextStream::Ok) {
        delete stream;
        stream = nullptr;
    }
    if (!stream)
        stream = new QTextStream(file);
    if (!lockedStream)
        lockedStream = new LockedStream;
    lockedStream->stream = stream;
    if (file->isOpen()) {
        item(lockedStream, timePrefix());
        item(lockedStream, QStringLiteral("###################### LOG START ########################"));
        endLine(lockedStream);
    }
}

LockedStream *Log::write()
{
    if (!log)
        setFile(QStringLiteral("out.log"));
    if (!log->file->isOpen())
        log->open();
    item(log->lockedStream, timePrefix());
    return log->lockedStream;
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
