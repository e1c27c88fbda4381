/*
 * Reads the size the header declares before decoding any pixels. An image that would exceed the
 * budget is therefore refused without being expanded.
 */
#include "readImageWithin.h"

#include <cmath>

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

namespace KestrinLab {

bool fitsPixelBudget(double width, double height, qint64 budget)
{
    // The negated comparisons also reject NaN, because every comparison with NaN is false.
    if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
        return false;
    // Compared as doubles: the product of two huge sides does not fit an int.
    return width * height <= double(budget);
}

QImage readImageWithin(const QByteArray &bytes, QString *reason, qint64 budget)
{
    // QBuffer needs a non-const array; the buffer is only read, so Qt's implicit sharing keeps
    // this cheap.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // An invalid size means the format was not recognised or its header could not be read.
    if (!size.isValid()) {
        if (reason)
            *reason = QCoreApplication::translate("readImageWithin", "it cannot be read: %1")
                              .arg(reader.errorString());
        return QImage();
    }
    if (!fitsPixelBudget(size.width(), size.height(), budget)) {
        if (reason)
            *reason = QCoreApplication::translate("readImageWithin",
                                                  "it declares %1 x %2 pixels, more than this "
                                                  "program reads")
                              .arg(size.width())
                              .arg(size.height());
        return QImage();
    }
    QImage image;
    // Decoding can still fail after the header passed, for example on truncated data.
    if (!reader.read(&image)) {
        if (reason)
            *reason = QCoreApplication::translate("readImageWithin", "it cannot be read: %1")
                              .arg(reader.errorString());
        return QImage();
    }
    return image;
}

} // namespace KestrinLab
