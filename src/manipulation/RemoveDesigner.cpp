/*
 * Area designer for removal actions. It gives AreaDesigner a white translucent fill and the
 * square-cut and remove-points entries. Its own slots pass through to the base's square creation
 * and handle moves, and the base's emitChanged hook becomes removeChanged.
 */
#include "RemoveDesigner.h"

#include "RemoveAction.h"

#include <QAction>

namespace KestrinLab {

RemoveDesigner::RemoveDesigner(QWidget *parent)
    : AreaDesigner(parent, false, QColor(255, 255, 255, 200),
                   {tr("Create &square cut"), tr("&Remove points")},
                   [this] { removeAreaPointChanged(); })
{
    connect(squareEntry(), &QAction::triggered, this, &RemoveDesigner::createSquareRemove);
}

void RemoveDesigner::setRemoveAction(RemoveAction *removeAction)
{
    setArea(removeAction);
}

void RemoveDesigner::createSquareRemove()
{
    createSquare();
}

void RemoveDesigner::removeAreaPointChanged()
{
    handleMoved();
}

void RemoveDesigner::emitChanged()
{
    emit removeChanged();
}

} // namespace KestrinLab
