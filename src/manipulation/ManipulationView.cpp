#include "ManipulationView.h"

#include "Manipulation.h"
#include "ManipulationItem.h"

namespace KestrinLab {

ManipulationView::ManipulationView(QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
{ }

void ManipulationView::setManipulation(Manipulation *manipulation)
{
    scene()->clear();
    manipulationItem = nullptr;
    this->manipulation = manipulation;
    build();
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
}

QRectF ManipulationView::framedRect() const
{
    if (!manipulationItem)
        return ZoomGraphicsView::framedRect();
    return manipulationItem->sceneBoundingRect();
}

void ManipulationView::build()
{
    if (!manipulation)
        return;
    manipulationItem = new ManipulationItem(manipulation->rootAction(), nullptr);
    scene()->addItem(manipulationItem);
}

} // namespace KestrinLab
