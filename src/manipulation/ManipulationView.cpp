/*
 * Shows one manipulation as a single ManipulationItem, built from scratch whenever the
 * manipulation is set or updated, and sets the notice to what that item left out. Clearing the
 * scene deletes the old item, so manipulationItem is reset before build() makes a new one and no
 * stale pointer is framed or read.
 */
#include "ManipulationView.h"

#include "Manipulation.h"
#include "ManipulationItem.h"
#include "ViewNotice.h"

namespace KestrinLab {

ManipulationView::ManipulationView(QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
    , notice(new ViewNotice(this))
{
    notice->setObjectName(QStringLiteral("geometryNotice"));
}

void ManipulationView::setManipulation(Manipulation *manipulation)
{
    scene()->clear();
    manipulationItem = nullptr;
    this->manipulation = manipulation;
    build();
    // Only a newly set manipulation is fitted; updateManipulation leaves the zoom as it was.
    fitView();
}

void ManipulationView::updateManipulation()
{
    scene()->clear();
    manipulationItem = nullptr;
    build();
}

void ManipulationView::clear()
{
    scene()->clear();
    manipulation = nullptr;
    manipulationItem = nullptr;
    updateNotice();
}

QRectF ManipulationView::framedRect() const
{
    // With nothing shown, the base class decides the frame.
    if (!manipulationItem)
        return ZoomGraphicsView::framedRect();
    return manipulationItem->sceneBoundingRect();
}

void ManipulationView::build()
{
    if (manipulation) {
        manipulationItem = new ManipulationItem(manipulation->rootAction(), nullptr);
        scene()->addItem(manipulationItem);
    }
    updateNotice();
}

void ManipulationView::updateNotice()
{
    // An empty string when nothing is shown clears the notice.
    notice->setNotice(manipulationItem ? manipulationItem->leftOut().notDrawn() : QString());
}

} // namespace KestrinLab
