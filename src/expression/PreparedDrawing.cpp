/*
 * Decodes a stored drawing and colours it on a thread-pool worker, while the taking thread can do
 * the same work itself. State is shared between the handle and the queued task, and the atomic
 * claimed flag decides which of the two runs work(). The worker skips when it loses the claim;
 * take either does the work in place or waits on doneChanged until the worker sets done. callOff
 * only claims, so work not yet begun never starts, while the task's own shared copy keeps State
 * alive.
 */
#include "PreparedDrawing.h"

#include "ExpressionPatternDrawingItem.h"
#include "readImageWithin.h"

#include <atomic>

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QWaitCondition>

namespace KestrinLab {

struct PreparedDrawing::State
{
    QByteArray bytes;
    QColor color;
    // Filled by start on the GUI thread before the task is queued; work only reads them.
    QRgb levels[256];
    // Whoever claims first, the worker or the taker, does the work.
    std::atomic_bool claimed {false};
    QMutex mutex;
    QWaitCondition doneChanged;
    bool done = false;
    QImage image;
    QString reason;

    void work()
    {
        const QImage stored = readImageWithin(bytes, &reason);
        if (!stored.isNull())
            image = ExpressionPatternDrawingItem::storedDrawingImage(
                    stored.convertToFormat(QImage::Format_Grayscale8), levels);
    }
};

PreparedDrawing &PreparedDrawing::operator=(PreparedDrawing &&other) noexcept
{
    if (this != &other) {
        // The state being replaced is called off first, so its queued work does not run for
        // nothing.
        callOff();
        d = std::move(other.d);
    }
    return *this;
}

PreparedDrawing::~PreparedDrawing()
{
    callOff();
}

void PreparedDrawing::callOff()
{
    if (d)
        d->claimed.exchange(true);
    d.reset();
}

PreparedDrawing PreparedDrawing::start(const QByteArray &bytes, const QColor &color)
{
    PreparedDrawing prepared;
    if (bytes.isEmpty())
        return prepared;
    auto state = std::make_shared<State>();
    // The levels go through a pixmap: they are found here, on the GUI thread.
    if (!ExpressionPatternDrawingItem::storedDrawingLevels(color, state->levels))
        return prepared;
    state->bytes = bytes;
    state->color = color;
    QThreadPool::globalInstance()->start([state] {
        // Already claimed by take or callOff, so there is nothing to do.
        if (state->claimed.exchange(true))
            return;
        state->work();
        QMutexLocker locker(&state->mutex);
        state->done = true;
        state->doneChanged.wakeAll();
    });
    prepared.d = std::move(state);
    return prepared;
}

bool PreparedDrawing::isFor(const QByteArray &bytes, const QColor &color) const
{
    return d && d->color == color && d->bytes == bytes;
}

QImage PreparedDrawing::take(QString *reason)
{
    if (!d)
        return QImage();
    if (!d->claimed.exchange(true)) {
        d->work();
    } else {
        QMutexLocker locker(&d->mutex);
        while (!d->done)
            d->doneChanged.wait(&d->mutex);
    }
    QImage image = std::move(d->image);
    if (reason)
        *reason = d->reason;
    // Dropping the state makes isFor false and makes a second take return a null image.
    d.reset();
    return image;
}

} // namespace KestrinLab
