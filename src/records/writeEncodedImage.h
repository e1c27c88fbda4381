#pragma once

#include <QByteArray>
#include <QString>

class QImage;
class QSaveFile;

namespace KestrinLab {

// Encodes the image in memory, then writes the bytes to the file
// (writeWhole). An encoder writing straight into a file that fails
// (a full disk) may lose bytes without telling, and Qt's PNG writer then
// leaks its copy of the image. False, with the reason, when the image could
// not be encoded or written; the writing is then discarded (discardWriting).
// A file written whole still needs commitWhole.
bool writeEncodedImage(QSaveFile &file, const QImage &image, const QByteArray &format,
                       QString *reason = nullptr);

} // namespace KestrinLab
