/*
 * Lets the user pick an image file and returns its raw bytes, with a critical box when the file
 * cannot be opened or decoded.
 */
#include "choosePicture.h"

#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>

namespace KestrinLab {

QByteArray choosePicture(QWidget *parent)
{
    const QString fileName
            = QFileDialog::getOpenFileName(parent, QStringLiteral("Add image"), QString(),
                                           QStringLiteral("Images (*.bmp *.jpg *.jpeg *.png)"));
    if (fileName.isEmpty())
        return QByteArray();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(parent, QStringLiteral("Cannot open file"),
                              QStringLiteral("Unable to open the file."), QMessageBox::Cancel);
        return QByteArray();
    }
    // An empty file reads as no bytes, which fails to decode and is refused below.
    const QByteArray bytes = file.readAll();
    file.close();
    // Decoding is only a check: the bytes returned are the file's own, not a re-encoded image, and
    // anything QImage cannot load is refused.
    if (QImage::fromData(bytes).isNull()) {
        QMessageBox::critical(parent, QStringLiteral("Cannot understand file"),
                              QStringLiteral("Unable to understand the format of the image file."),
                              QMessageBox::Cancel);
        return QByteArray();
    }
    return bytes;
}

} // namespace KestrinLab
