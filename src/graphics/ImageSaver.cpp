/*
 * Turns a graphics scene or a pixmap into a trimmed image file. A scene is drawn into an ARGB
 * image whose size sceneImageSize derives from its items' bounds. The ground is transparent for
 * .png names and white otherwise. A pixmap is refused past maxImagePixels and is trimmed of the
 * colour of its top-left pixel. Both then go through cropImage and writeImage, which checks the
 * suffix against the available writers before anything is written and encodes through a QSaveFile
 * that is committed only when encoding succeeds. The interactive pair first asks for a name
 * through askFileName, which remembers the last directory in QSettings, and shows reportFailure's
 * box when saving fails.
 */
#include "ImageSaver.h"

#include "GraphicsLogging.h"
#include "commitWhole.h"
#include "writeEncodedImage.h"

#include <cmath>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QSettings>

namespace KestrinLab {

namespace {

// QSettings group and key under which askFileName keeps the directory of the last saved image.
const char *const settingsGroup = "ImageSaver";
const char *const lastDirKey = "lastDir";
// Pixels per scene unit, before the size limits below reduce it.
const double drawScale = 2.0;
// Cap on the longer side of a drawn scene, in pixels.
const double longestSide = 25000.0;

// Lets each failure path fill in a reason only when the caller passed somewhere to put it; a null
// error drops the text.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Compares pixels from left to right inclusive, using exact QRgb equality with alpha included, so
// a nearly matching pixel stops the trimming.
bool rowIsBackground(const QImage &image, int y, int left, int right, QRgb background)
{
    for (int x = left; x <= right; ++x) {
        if (image.pixel(x, y) != background)
            return false;
    }
    return true;
}

bool columnIsBackground(const QImage &image, int x, int top, int bottom, QRgb background)
{
    for (int y = top; y <= bottom; ++y) {
        if (image.pixel(x, y) != background)
            return false;
    }
    return true;
}

} // namespace

// Shrinks the image to the smallest rectangle whose outer rows and columns are not all background.
// Rows are trimmed first, top then bottom. Columns are then tested only over the rows kept, so a
// stray pixel in a trimmed row does not hold a column back. The strict comparisons keep at least
// one row and one column: an all-background 4 by 3 image ends as its single pixel at (3, 2).
void ImageSaver::cropImage(QImage &image, QRgb background)
{
    // A null image has no pixels to test and is left as it is.
    if (image.isNull())
        return;
    int top = 0;
    int bottom = image.height() - 1;
    int left = 0;
    int right = image.width() - 1;
    while (bottom > top && rowIsBackground(image, top, left, right, background))
        ++top;
    while (bottom > top && rowIsBackground(image, bottom, left, right, background))
        --bottom;
    while (right > left && columnIsBackground(image, left, top, bottom, background))
        ++left;
    while (right > left && columnIsBackground(image, right, top, bottom, background))
        --right;

    // Built from two corners, so the right column and bottom row are included.
    const QRect kept(QPoint(left, top), QPoint(right, bottom));
    // Copying only when something was trimmed avoids a second image of the same size.
    if (kept != image.rect())
        image = image.copy(kept);
}

// For a 1000 by 500 rect, n is 1000 and s is min(2, 25) = 2, giving 2000 by 1000, which is within
// budget. For a 20000 by 20000 rect, s is 1.25, giving 25000 by 25000 = 6.25e8 pixels. Then k =
// sqrt(0.16) = 0.4 and the result is 10000 by 10000.
QSize ImageSaver::sceneImageSize(const QRectF &rect)
{
    const double width = rect.width();
    const double height = rect.height();
    // A NaN or infinite extent yields the invalid QSize, which isEmpty, so saveSceneToFile reports
    // the scene as too large.
    if (!std::isfinite(width) || !std::isfinite(height))
        return QSize();

    // When the longer side is below one unit, n is 0; the test then skips the division and keeps
    // drawScale.
    const double n = std::trunc(height > width ? height : width);
    const double s = n > 0 ? qMin(drawScale, longestSide / n) : drawScale;
    double w = width * s;
    double h = height * s;
    // Sides that come out at one pixel or less, zero included, are held at one so the image is not
    // empty.
    if (w <= 1)
        w = 1;
    if (h <= 1)
        h = 1;
    // A square scene at the longest side would need gigabytes.
    if (w * h > double(maxImagePixels)) {
        // k is applied to both sides, which keeps the aspect ratio while bringing the area down to
        // about maxImagePixels.
        const double k = std::sqrt(double(maxImagePixels) / (w * h));
        w = qMax(1.0, w * k);
        h = qMax(1.0, h * k);
    }
    // The conversion truncates toward zero, so the product stays within the budget.
    return QSize(int(w), int(h));
}

bool ImageSaver::savePixmapToFile(const QPixmap &pixmap, const QString &fileName, QString *error)
{
    // Trimming copies it: past the budget that alone would take gigabytes.
    if (qint64(pixmap.width()) * pixmap.height() > maxImagePixels) {
        // The product is taken in qint64 so that two large int sides cannot overflow before the
        // comparison.
        setError(error,
                 tr("The picture is too large to be saved (%1 x %2 pixels).")
                         .arg(pixmap.width())
                         .arg(pixmap.height()));
        return false;
    }
    // toImage gives a null image for a null pixmap, or when the memory for the copy cannot be had.
    QImage image = pixmap.toImage();
    if (image.isNull()) {
        setError(error,
                 tr("There is no picture to save, or it is too large to be held in memory."));
        return false;
    }
    // The colour of the top-left pixel is taken as the border to trim.
    cropImage(image, image.pixel(0, 0));
    return writeImage(image, fileName, error);
}

void ImageSaver::savePixmap(const QPixmap &pixmap, QWidget *parent)
{
    // An empty name means the dialog was cancelled; nothing is saved or reported.
    const QString fileName = askFileName(parent);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!savePixmapToFile(pixmap, fileName, &error))
        reportFailure(parent, fileName, error);
}

bool ImageSaver::saveSceneToFile(QGraphicsScene *scene, const QString &fileName, bool mirror,
                                 QString *error)
{
    // A null scene is logged and fails without setting error.
    if (!scene) {
        qCWarning(lcGraphics) << "saveSceneToFile without a scene";
        return false;
    }
    // The items' bounds in scene coordinates serve both as the area drawn and as the source of the
    // pixel size.
    const QRectF source = scene->itemsBoundingRect();
    const QSize size = sceneImageSize(source);
    QImage image;
    // An empty size leaves image null, so rects that cannot be drawn and failed allocations share
    // the message below.
    if (!size.isEmpty())
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        setError(error, tr("The picture is too large to be held in memory."));
        return false;
    }

    // A .png name gets a transparent ground, since that format keeps alpha; every other name gets
    // white.
    const bool png = fileName.endsWith(QLatin1String(".png"));
    image.fill(png ? Qt::transparent : Qt::white);
    // This must equal what the fill leaves, as read back by QImage::pixel, because cropImage
    // compares pixels exactly.
    const QRgb background = png ? 0x00000000u : 0xFFFFFFFFu;

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    // Maps the source onto the whole image with its aspect ratio kept; any strip the scene does
    // not reach stays background and is trimmed.
    scene->render(&painter, QRectF(image.rect()), source, Qt::KeepAspectRatio);
    // The painter must be finished before the image is cropped, copied or moved.
    painter.end();

    // Trimmed before the flip; mirrored(false, true) turns the picture upside down, not left to
    // right.
    cropImage(image, background);
    // In place: no second picture of this size.
    const QImage picture = mirror ? std::move(image).mirrored(false, true) : std::move(image);
    return writeImage(picture, fileName, error);
}

void ImageSaver::saveScene(QGraphicsScene *scene, bool mirror, QWidget *parent)
{
    const QString fileName = askFileName(parent);
    if (fileName.isEmpty())
        return;
    QString error;
    if (!saveSceneToFile(scene, fileName, mirror, &error))
        reportFailure(parent, fileName, error);
}

QString ImageSaver::askFileName(QWidget *parent)
{
    QSettings settings(QStringLiteral("Kestrin Lab"), QStringLiteral("Tarvel"));
    settings.beginGroup(QLatin1String(settingsGroup));
    const QString lastDir = settings.value(QLatin1String(lastDirKey)).toString();

    // The filter only offers these suffixes, but a typed name may carry any other, which
    // writeImage then checks.
    const QString fileName
            = QFileDialog::getSaveFileName(parent, QStringLiteral("Save image"), lastDir,
                                           QStringLiteral("Images (*.png *.jpg *.bmp)"));
    if (fileName.isEmpty())
        return QString();

    // Only the directory is kept, and it is written only when it differs from the stored one.
    const QString dir = QFileInfo(fileName).absolutePath();
    if (dir != lastDir)
        settings.setValue(QLatin1String(lastDirKey), dir);
    return fileName;
}

bool ImageSaver::writeImage(const QImage &image, const QString &fileName, QString *error)
{
    // Checked before the file is touched: a writer of an unknown format
    // would still have created or emptied it.
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    // The suffix is lower-cased, so photo.JPG is written as jpg; a name with no dot, such as
    // "picture", gives an empty format.
    if (format.isEmpty()) {
        setError(error,
                 tr("The file name has no suffix that names an image format, such as .png, "
                    ".jpg or .bmp."));
        return false;
    }
    // The list reflects the image plugins available at run time.
    if (!QImageWriter::supportedImageFormats().contains(format)) {
        setError(error,
                 tr("Images cannot be written in the format \"%1\".")
                         .arg(QString::fromLatin1(format)));
        return false;
    }

    // Written aside and renamed at the end, so a failure leaves no half file.
    QSaveFile file(fileName);
    // Opening writes to a temporary file beside the target; the target itself is untouched until
    // the commit.
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    QString reason;
    // The commit runs only after encoding succeeds. An uncommitted QSaveFile discards its
    // temporary file when destroyed, which leaves any earlier file as it was.
    if (!writeEncodedImage(file, image, format, &reason) || !commitWhole(file, &reason)) {
        setError(error, reason);
        return false;
    }
    return true;
}

// The path and the reason are HTML-escaped because the box uses rich text for its line break; an
// empty reason gives an empty second line.
void ImageSaver::reportFailure(QWidget *parent, const QString &fileName, const QString &error)
{
    QMessageBox box(
            QMessageBox::Critical, tr("Cannot save image"),
            tr("Unable to save the image file (%1).")
                            .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath())
                                         .toHtmlEscaped())
                    + QStringLiteral("<br>") + error.toHtmlEscaped(),
            QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

} // namespace KestrinLab
