/*
 * Draws a list of morphologies into one scene, one row per morphology, going toward negative y.
 * Each row has a numbered title, the graph moved over from a temporary MorphoGraphView, a worm
 * item to its right, and the pictures scaled to the row's height. Text and pixmaps are flipped
 * with scale(1, -1) so they stand upright like the rest of the row.
 */
#include "MorphologyListView.h"

#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyImage.h"
#include "MorphologyItem.h"
#include "elidedText.h"
#include "longTexts.h"

#include <QFont>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtMath>

namespace KestrinLab {

namespace {

// Scene units between the graph, the worm and each picture in a row.
const qreal gap = 40;

} // namespace

MorphologyListView::MorphologyListView(QWidget *parent)
    : ZoomGraphicsView(parent, false, true)
{ }

MorphologyListView::~MorphologyListView()
{
    clear();
}

void MorphologyListView::clear()
{
    // Deletes the scene's items but not the morphologies, which belong to the caller.
    scene()->clear();
    m_morphologies.clear();
}

QRectF MorphologyListView::addGraph(Morphology *morphology, qreal y)
{
    // The stack-built view exists only to build a scene; its top-level items move into this scene
    // before the view is destroyed, and child items travel with their parents.
    MorphoGraphView graph(morphology, nullptr);
    QGraphicsScene *graphScene = graph.scene();
    const QRectF r = graphScene->itemsBoundingRect();
    const QPointF c = r.center();
    const QList<QGraphicsItem *> items = graphScene->items();
    // Without flags first: the items no longer report moves or selection
    // to the view, which goes at the end of this function.
    for (QGraphicsItem *item : items)
        item->setFlags(QGraphicsItem::GraphicsItemFlags());
    for (QGraphicsItem *item : items) {
        if (item->parentItem())
            continue;
        graphScene->removeItem(item);
        scene()->addItem(item);
        // Shifts the rectangle's centre to (width/2, y - height/2). With r at (10, 20) of size 100
        // by 60 and y = -50, the centre (60, 50) moves to (50, -80), so the left edge lands on 0.
        item->moveBy(r.width() / 2 - c.x(), y - r.height() / 2 - c.y());
    }
    return r;
}

void MorphologyListView::setMorphologyList(QList<Morphology *> morphologies)
{
    scene()->clear();
    m_morphologies = morphologies;

    QFont titleFont(QStringLiteral("Arial"), 16);
    titleFont.setBold(true);
    qreal y = 0;
    for (int i = 0; i < m_morphologies.size(); ++i) {
        Morphology *morphology = m_morphologies.at(i);
        // A text item lays out its whole text: a name of megabytes is elided,
        // more of it in the tool tip.
        const QString name = morphology->name();
        const QString shown = elidedText(name);
        auto *title = scene()->addText(QStringLiteral("%1. ").arg(i + 1) + shown, titleFont);
        if (shown != name)
            title->setToolTip(elidedToolTip(name));
        title->setTransform(QTransform::fromScale(1, -1));
        title->setPos(0, y);
        // Each row spends 50 units on its title, its content height h, and 60 more before the next
        // row.
        y -= 50;

        const QRectF r = addGraph(morphology, y);

        auto *worm = new MorphologyItem(morphology, nullptr, false, false);
        worm->centerOnBoundingRect();
        const QRectF b = worm->boundingRect();
        scene()->addItem(worm);
        // The worm's centre is placed half its width past the graph and the gap, level with the
        // graph's centre.
        worm->setPos(r.width() + gap + b.width() / 2, y - r.height() / 2);

        const qreal h = qMax(b.height(), r.height());
        qreal x = r.width() + gap + b.width();
        const int nImages = morphology->nImages();
        // Pictures are drawn only when the row is at least one unit tall, since each one is scaled
        // to that height.
        for (int k = 0; k < nImages && h >= 1; ++k) {
            QString refusal;
            const QPixmap pixmap = morphology->image(k)->pixmap(&refusal).scaledToHeight(
                    int(h), Qt::FastTransformation);
            auto *picture = scene()->addPixmap(pixmap);
            // Drawn upwards from its position, so it stands in the row.
            picture->setOffset(0, -pixmap.height());
            picture->setTransform(QTransform::fromScale(1, -1));
            picture->setPos(x + gap, y - h);
            if (!refusal.isEmpty()) {
                // The red placeholder says why, upright like the picture.
                auto *reason = new QGraphicsTextItem(refusal, picture);
                reason->setDefaultTextColor(Qt::white);
                reason->setTextWidth(pixmap.width());
                reason->setPos(0, -pixmap.height());
                reason->setToolTip(refusal);
            }
            // The next picture starts one gap after this one's right edge.
            x += gap + pixmap.width();
        }
        y -= h + 60;
    }
    fitView();
}

} // namespace KestrinLab
