#include "ExpressionImageWidget.h"

#include "ExpressionImage.h"
#include "ImageSaver.h"
#include "ViewNotice.h"

#include <QAction>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QIcon>

namespace KestrinLab {

ExpressionImageWidget::ExpressionImageWidget(ExpressionImage *image, QWidget *parent)
    : ZoomGraphicsView(parent, true, false)
    , image(image)
{
    // Decoded once: a picture that is refused or does not decode shows the
    // record's red square with the reason over it.
    picture = image->pixmap(&m_refusal);
    // The card's fields and buttons come first in a short strip; the picture
    // takes the height left.
    setMinimumHeight(40);
    scene()->addPixmap(picture)->setPos(0, 0);
    fitView();
    if (!m_refusal.isEmpty()) {
        auto *notice = new ViewNotice(this);
        notice->setObjectName(QStringLiteral("pictureRefusal"));
        notice->setNotice(m_refusal);
    }

    savePictureAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/picture_save.png")),
                                    tr("Save image..."), this);
    connect(savePictureAction, &QAction::triggered, this, &ExpressionImageWidget::saveImage);
    deleteImageAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/picture_delete.png")),
                                    tr("Delete image"), this);
    connect(deleteImageAction, &QAction::triggered, this, &ExpressionImageWidget::deleteImage);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The card's "Remove" already takes an image out with its card.
    addAction(savePictureAction);
}

void ExpressionImageWidget::saveImage()
{
    ImageSaver::savePixmap(picture, this);
}

void ExpressionImageWidget::deleteImage()
{
    image->detach();
    hide();
    emit deleted();
}

} // namespace KestrinLab
