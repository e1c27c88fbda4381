#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QSize>
#include <QString>

class QGraphicsScene;
class QPixmap;
class QRectF;
class QWidget;

namespace KestrinLab {

// Saving pictures of scenes and pixmaps as image files, trimmed of their
// uniform border. The operations with a parent ask for the file name and
// tell the user when the file could not be written; the ...ToFile ones do
// neither and give the reason through error instead.
class ImageSaver
{
    Q_DECLARE_TR_FUNCTIONS(KestrinLab::ImageSaver)

public:
    ImageSaver() = delete;

    static void cropImage(QImage &image, QRgb background);

    static bool savePixmapToFile(const QPixmap &pixmap, const QString &fileName,
                                 QString *error = nullptr);
    static void savePixmap(const QPixmap &pixmap, QWidget *parent);

    static bool saveSceneToFile(QGraphicsScene *scene, const QString &fileName, bool mirror,
                                QString *error = nullptr);
    static void saveScene(QGraphicsScene *scene, bool mirror, QWidget *parent);

    // The pixel size a scene whose items span rect is drawn at: twice its
    // size, the longer side at most about 25000 pixels and the whole within
    // maxImagePixels. Empty when rect cannot be drawn at all.
    static QSize sceneImageSize(const QRectF &rect);

    // About 400 MB of ARGB pixels, and trimming may need as much again.
    // Scenes are drawn smaller to stay within it; larger pixmaps are refused.
    static constexpr qint64 maxImagePixels = 100000000;

private:
    static QString askFileName(QWidget *parent);
    static bool writeImage(const QImage &image, const QString &fileName, QString *error);
    static void reportFailure(QWidget *parent, const QString &fileName, const QString &error);
};

} // namespace KestrinLab
