#include "commitWhole.h"

#include <QCoreApplication>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace KestrinLab {

namespace {

void setReason(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

// Some file systems (network ones, those with quotas) tell a full disk only
// when the data is synced; commit() syncs too, but ignores what it hears.
QString syncFailure(QSaveFile &file)
{
#ifdef Q_OS_UNIX
    const int handle = file.handle();
    if (handle == -1)
        return QString();
    int result;
    do {
        result = ::fsync(handle);
    } while (result != 0 && errno == EINTR);
    // Devices and pipes that cannot be synced hold nothing to lose.
    if (result != 0 && errno != EINVAL && errno != ENOTSUP)
        return qt_error_string(errno);
#else
    Q_UNUSED(file)
#endif
    return QString();
}

} // namespace

bool commitWhole(QSaveFile &file, QString *reason)
{
    if (!file.isOpen()) {
        setReason(reason, file.errorString());
        return false;
    }
    // A write that failed inside QSaveFile keeps its error; one of a flush
    // made from outside (a text stream's) is told by error() alone.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        setReason(reason, discardWriting(file));
        return false;
    }
    const QString unsynced = syncFailure(file);
    if (!unsynced.isEmpty()) {
        discardWriting(file);
        setReason(reason, unsynced);
        return false;
    }
    if (!file.commit()) {
        setReason(reason, file.errorString());
        return false;
    }
    return true;
}

QString discardWriting(QSaveFile &file)
{
    const QString general
            = QCoreApplication::translate("commitWhole", "The file could not be written whole.");
    if (!file.isOpen())
        return general;
    // A write cut short by a full disk gives no reason; writing the rest of
    // the buffer, or a byte more, does. The file is dropped in any case.
    if (file.error() == QFileDevice::NoError)
        file.putChar('\n');
    file.flush();
    const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : general;
    file.cancelWriting();
    // Cancelled, commit() removes the temporary file and renames nothing.
    file.commit();
    return reason;
}

bool writeWhole(QSaveFile &file, const QByteArray &bytes, QString *reason)
{
    if (file.write(bytes) == bytes.size() && file.error() == QFileDevice::NoError)
        return true;
    setReason(reason, discardWriting(file));
    return false;
}

} // namespace KestrinLab
