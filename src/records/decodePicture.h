#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace KestrinLab {

// Stored picture bytes decoded within the pixel budget. A picture that is
// refused or does not decode gives a red 100 x 100 square and, in `reason`,
// the sentence the views show on it; the bytes are never changed.
QPixmap decodePicture(const QByteArray &bytes, QString *reason);

} // namespace KestrinLab
