#include "ZoomGraphicsView.h"

#include "ImageSaver.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QWheelEvent>

namespace KestrinLab {

namespace {

const qreal zoomStep = 1.15;

} // namespace

ZoomGraphicsView::ZoomGraphicsView(QWidget *parent, bool autoFit, bool flipY)
    : QGraphicsView(parent)
    , autoFit(autoFit)
    , flipY(flipY)
    , ctrlPressed(false)
    , fitting(false)
{
    auto *scene = new QGraphicsScene(this);
    scene->setSceneRect(1, 1, 1, 1);
    setScene(scene);

    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                   | QPainter::SmoothPixmapTransform);
    if (flipY)
        scale(1, -1);

    saveImageAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/picture_save.png")),
                                  tr("Save image..."), this);
    connect(saveImageAction, &QAction::triggered, this,
            QOverload<>::of(&ZoomGraphicsView::saveImage));
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(saveImageAction);
}

ZoomGraphicsView::~ZoomGraphicsView()
{
    // Before the base destructor: the items of subclasses may still call into
    // the view. The scene in use goes, even one a subclass set.
    delete scene();
}

void ZoomGraphicsView::fitView()
{
    if (fitting)
        return;
    fitting = true;

    resetTransform();
    if (flipY)
        scale(1, -1);
    const QRectF items = framedRect();
    scene()->setSceneRect(items);
    // Only ever shrink: a drawing that fits is shown at scale 1.
    if (autoFit) {
        const QRectF own(rect());
        if (items.width() > own.width() || items.height() > own.height())
            fitInView(items, Qt::KeepAspectRatio);
    }

    fitting = false;
}

QRectF ZoomGraphicsView::framedRect() const
{
    return scene()->itemsBoundingRect();
}

void ZoomGraphicsView::saveImage()
{
    ImageSaver::saveScene(scene(), flipY, parentWidget());
}

bool ZoomGraphicsView::saveImage(const QString &filename)
{
    return ImageSaver::saveSceneToFile(scene(), filename, flipY);
}

void ZoomGraphicsView::wheelEvent(QWheelEvent *event)
{
    // The tracked key, not the event's modifiers: the view must have the focus.
    if (!ctrlPressed) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const qreal factor = delta > 0 ? zoomStep : 1 / zoomStep;
    scale(factor, factor);
    event->accept();
}

void ZoomGraphicsView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        ctrlPressed = true;
}

void ZoomGraphicsView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        ctrlPressed = false;
}

void ZoomGraphicsView::focusOutEvent(QFocusEvent *)
{
    ctrlPressed = false;
}

void ZoomGraphicsView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // A resize while zooming keeps the zoom.
    if (!fitting && !ctrlPressed)
        fitView();
}

} // namespace KestrinLab
