#pragma once

#include "ZoomGraphicsView.h"

#include <QPixmap>
#include <QString>

class QAction;

namespace KestrinLab {

class ExpressionImage;

// The upright, zoomable picture of one pattern image, which can be saved at
// its own size.
class ExpressionImageWidget : public ZoomGraphicsView
{
    Q_OBJECT

public:
    ExpressionImageWidget(ExpressionImage *image, QWidget *parent);

    QPixmap pixmap() const { return picture; }
    // Why the picture is not shown; empty when it is.
    QString refusal() const { return m_refusal; }

signals:
    void deleted();

public slots:
    void saveImage();
    void deleteImage();

private:
    ExpressionImage *image;
    QPixmap picture;
    QString m_refusal;
    QAction *savePictureAction;
    QAction *deleteImageAction;
};

} // namespace KestrinLab
