/*
 * Turns stored bytes into a pixmap through readImageWithin; on failure it returns a red
 * placeholder square and fills reason.
 */
#include "decodePicture.h"

#include "readImageWithin.h"

#include <QCoreApplication>
#include <QImage>

namespace KestrinLab {

QPixmap decodePicture(const QByteArray &bytes, QString *reason)
{
    QString why;
    // Empty bytes skip the reader entirely.
    const QImage decoded = bytes.isEmpty() ? QImage() : readImageWithin(bytes, &why);
    if (!decoded.isNull()) {
        // Cleared so that no text from an earlier call is left behind.
        if (reason)
            reason->clear();
        return QPixmap::fromImage(decoded);
    }
    // The reader never ran, so why is still empty.
    if (bytes.isEmpty())
        why = QCoreApplication::translate("decodePicture", "it holds no bytes");
    if (reason)
        *reason = QCoreApplication::translate("decodePicture", "Picture not shown: %1").arg(why);
    QPixmap placeholder(100, 100);
    placeholder.fill(Qt::red);
    return placeholder;
}

} // namespace KestrinLab
