/*
 * Shows one expression pattern's worm as a MorphologyItem in a zoomable scene and lays a drawing
 * item over it, clipped to the worm's outline. It also keeps a word-wrapped notice label over the
 * view that gathers every reason something is not drawn or stamped. The constructor builds the
 * worm item and records the pattern's organs whose organ expression shares a name with one in the
 * registry's list. setDrawingItem then positions the drawing and its clip on that worm.
 * morphologyChanged rebuilds the worm and re-clips the same drawing, and organMenuTriggered adds
 * or removes organs in both the pattern and the drawing. Each of these ends in updateNotice, and
 * clear, also run by the destructor, empties the scene and drops every pointer.
 */
#include "ExpressionPatternView.h"

#include "ClipPathItem.h"
#include "ExpressionLogging.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternOrgan.h"
#include "MorphologyItem.h"
#include "OrganExpression.h"
#include "TypeRegistry.h"
#include "elidedText.h"

#include <QAction>
#include <QGraphicsScene>
#include <QLabel>

namespace KestrinLab {

ExpressionPatternView::ExpressionPatternView(ExpressionPattern *pattern, QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
    , organExpressions(TypeRegistry::instance()->organExpressions())
    , pattern(pattern)
{
    // The warning only logs; the view still gets its notice label and stays usable with an empty
    // scene.
    if (!pattern || !pattern->morphology())
        qCWarning(lcExpression) << "a pattern view without a pattern on a morphology";
    if (pattern && pattern->morphology())
        m_morphologyItem = new MorphologyItem(pattern->morphology(), nullptr, false, false);
    setCursor(Qt::CrossCursor);
    // m_morphologyItem stays null whenever the pattern has no morphology, so no organs are tracked
    // and setDrawingItem later only stores the item.
    if (pattern && m_morphologyItem) {
        scene()->addItem(m_morphologyItem);
        m_morphologyItem->setPos(0, 0);
        centerOn(0, 0);
        // Only organs whose organ expression name matches a registry entry are tracked, which lets
        // unchecking an organ find them by name; the break keeps each organ to one entry even if
        // two registry entries share a name.
        const QList<ExpressionPatternOrgan *> organs = pattern->organs();
        for (ExpressionPatternOrgan *organ : organs) {
            if (!organ->organExpression())
                continue;
            const QString name = organ->organExpression()->name();
            for (OrganExpression *known : qAsConst(organExpressions)) {
                if (known->name() == name) {
                    patternOrgans << organ;
                    break;
                }
            }
        }
    }

    // The label is a child widget of the view, not a scene item, so it stays fixed over the
    // viewport while the scene zooms and scrolls.
    notice = new QLabel(this);
    notice->setObjectName(QStringLiteral("drawingNotice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral(
            "QLabel { background: #fff3c4; color: #7a0000; border: 1px solid #c08000; "
            "padding: 4px; }"));
    notice->hide();
    updateNotice();
}

ExpressionPatternView::~ExpressionPatternView()
{
    clear();
}

void ExpressionPatternView::setDrawingItem(ExpressionPatternDrawingItem *item)
{
    m_drawingItem = item;
    if (!item || !m_morphologyItem)
        return;
    // The drawing's origin goes to the scene position of the outline's bounding-box top-left, and
    // the clip uses the same outline mapped into scene coordinates, so the clip and the drawing
    // line up.
    const QPainterPath outline = m_morphologyItem->shape();
    item->setPos(m_morphologyItem->mapToScene(outline.boundingRect().topLeft()));
    clipItem = new ClipPathItem(m_morphologyItem->mapToScene(outline), item, nullptr);
    scene()->addItem(clipItem);
    updateNotice();
}

void ExpressionPatternView::updateNotice()
{
    QStringList lines;
    // Only one of the drawing's two messages shows, and a refused canvas outranks an unreadable
    // stored drawing; the organ refusal and the left-out count follow, one per line.
    if (m_drawingItem && m_drawingItem->canvasRefused())
        lines << tr("This worm is too large to draw on. The stored drawing is kept; the "
                    "pattern's other parts can still be edited.");
    else if (m_drawingItem && m_drawingItem->storedDrawingUnreadable())
        lines << tr("The stored drawing of this pattern cannot be read. "
                    "It is kept unless you paint, stamp an organ or clear.");
    if (!organRefusal.isEmpty())
        lines << organRefusal;
    if (m_morphologyItem && m_morphologyItem->leftOut() > 0)
        lines << tr("Parts of this worm (%1) hold values that cannot be drawn; they are left "
                    "out and their stored values are kept.")
                         .arg(m_morphologyItem->leftOut());
    const bool show = !lines.isEmpty();
    notice->setText(lines.join(QLatin1Char('\n')));
    // The notice is placed before it is shown so its first appearance already has the right size,
    // and it is raised above the view's other child widgets.
    if (show) {
        placeNotice();
        notice->raise();
    }
    notice->setVisible(show);
}

void ExpressionPatternView::placeNotice()
{
    // Example: a frame width of 1 and a view 400 px wide give a margin of 5 and a notice width of
    // 390, with the height the wrapped text needs at 390 px; qMax keeps the width at least 1 in a
    // very narrow view.
    const int margin = frameWidth() + 4;
    const int noticeWidth = qMax(1, width() - 2 * margin);
    notice->setGeometry(margin, margin, noticeWidth, notice->heightForWidth(noticeWidth));
}

void ExpressionPatternView::resizeEvent(QResizeEvent *event)
{
    ZoomGraphicsView::resizeEvent(event);
    // notice is null until the constructor has made it, and a resize can arrive before that.
    if (notice)
        placeNotice();
}

void ExpressionPatternView::morphologyChanged()
{
    // A cleared view has no pattern and ignores the change.
    if (!pattern || !pattern->morphology())
        return;
    // clipItem exists only when setDrawingItem ran with both a drawing item and a worm item; the
    // drawing is detached first so deleting the clip leaves it alive.
    if (clipItem && m_drawingItem) {
        // The drawing item lives on; only its old clip goes.
        m_drawingItem->setParentItem(nullptr);
        scene()->removeItem(m_drawingItem);
        delete clipItem;
        clipItem = nullptr;
    }
    delete m_morphologyItem;
    m_morphologyItem = new MorphologyItem(pattern->morphology(), nullptr, false, false);
    // A Z value of -1 keeps the rebuilt worm behind items added at the default Z of 0.
    m_morphologyItem->setZValue(-1);
    scene()->addItem(m_morphologyItem);
    if (m_drawingItem) {
        // The drawing item is given the new worm first, then setDrawingItem repositions it and
        // builds a fresh clip from the new outline.
        m_drawingItem->morphologyChanged(m_morphologyItem);
        setDrawingItem(m_drawingItem);
    }
    updateNotice();
    fitView();
}

void ExpressionPatternView::organMenuTriggered(QAction *action)
{
    if (!action || !pattern)
        return;
    // The action's data is an index into the registry list taken in the constructor; an index
    // outside that list does nothing.
    const int index = action->data().toInt();
    if (index < 0 || index >= organExpressions.size())
        return;
    OrganExpression *organExpression = organExpressions.at(index);
    // A refused organ picture stamps nothing: its red placeholder is no mask.
    QString refusal;
    const QPixmap organPicture = organExpression->pixmap(&refusal);
    // organRefusal is replaced on every trigger, so the notice shows only the latest refusal, and
    // an accepted picture clears it.
    organRefusal = refusal.isEmpty() ? QString()
                                     : tr("The organ picture \"%1\" is not stamped. %2")
                                               .arg(elidedText(organExpression->name()), refusal);
    if (action->isChecked()) {
        if (m_drawingItem && refusal.isEmpty())
            m_drawingItem->drawOrgan(organPicture, true);
        // The organ is added to the pattern and tracked even when its picture was refused; only
        // the stamp is skipped.
        patternOrgans << pattern->addOrgan(organExpression);
    } else {
        const QString name = organExpression->name();
        // Every tracked organ with this name is removed, walking backwards so removeAt does not
        // shift entries not yet visited.
        for (int i = patternOrgans.size() - 1; i >= 0; --i) {
            ExpressionPatternOrgan *organ = patternOrgans.at(i);
            if (organ->organExpression() && organ->organExpression()->name() == name) {
                pattern->removeOrgan(organ);
                patternOrgans.removeAt(i);
            }
        }
        if (m_drawingItem && refusal.isEmpty())
            m_drawingItem->drawOrgan(organPicture, false);
    }
    updateNotice();
}

void ExpressionPatternView::clearDrawing()
{
    // The whole bounding rectangle of the drawing is cleared.
    if (m_drawingItem)
        m_drawingItem->clearDrawing(m_drawingItem->boundingRect());
    updateNotice();
}

void ExpressionPatternView::undoDrawing()
{
    if (m_drawingItem)
        m_drawingItem->undo();
}

void ExpressionPatternView::clear()
{
    // scene()->clear() deletes every item, the worm, drawing and clip included, so their pointers
    // are nulled here; with pattern null, most slots return early afterwards.
    scene()->clear();
    pattern = nullptr;
    m_morphologyItem = nullptr;
    m_drawingItem = nullptr;
    clipItem = nullptr;
    patternOrgans.clear();
    if (notice)
        notice->hide();
}

void ExpressionPatternView::mousePressEvent(QMouseEvent *event)
{
    // This goes straight to QGraphicsView's handler, so any press handling in ZoomGraphicsView is
    // passed over.
    QGraphicsView::mousePressEvent(event);
}

} // namespace KestrinLab
