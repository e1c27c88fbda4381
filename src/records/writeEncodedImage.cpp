#include "writeEncodedImage.h"

#include "commitWhole.h"

#include <QBuffer>
#include <QCoreApplication>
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
            const QString why = writer.errorString();
            discardWriting(file);
            if (reason)
                *reason = why;
            return false;
        }
    }
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        const QString why = discardWriting(file);
        if (reason) {
            *reason = why.isEmpty() ? QCoreApplication::translate(
                              "writeEncodedImage", "The picture could not be written whole.")
                                    : why;
        }
        return false;
    }
    return true;
}

} // namespace KestrinLab
