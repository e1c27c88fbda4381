#pragma once

#include <QMutex>

class QTextStream;

namespace KestrinLab {

// A text stream and the mutex held while one item is written to it.
struct LockedStream
{
    QMutex mutex;
    QTextStream *stream = nullptr; // not owned
};

} // namespace KestrinLab
