/*
 * Encodes the image into memory first and hands the bytes to writeWhole, so every failure ends in
 * discardWriting.
 */
#include "writeEncodedImage.h"

#include "commitWhole.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace KestrinLab {

bool writeEncodedImage(QSaveFile &file, const QImage &image, const QByteArray &format,
                       QString *reason)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(image)) {
            // The encoder's reason is kept, and the file is discarded even though nothing reached
            // it.
            const QString why = writer.errorString();
            discardWriting(file);
            if (reason)
                *reason = why;
            return false;
        }
    }
    return writeWhole(file, bytes, reason);
}

} // namespace KestrinLab
