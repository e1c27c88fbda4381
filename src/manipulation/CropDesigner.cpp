/*
 * Adapts AreaDesigner to crop areas. The constructor hands the base a translucent white colour,
 * two menu labels and a callback. Each crop slot forwards to one base method, and emitChanged
 * re-emits the base's change notice as cropChanged.
 */
#include "CropDesigner.h"

#include "CropAction.h"

#include <QAction>

namespace KestrinLab {

CropDesigner::CropDesigner(QWidget *parent)
    : AreaDesigner(parent, true, QColor(255, 255, 255, 200),
                   {tr("Create &square crop"), tr("Remove points")},
                   [this] { cropAreaPointChanged(); })
{
    connect(squareEntry(), &QAction::triggered, this, &CropDesigner::createSquareCrop);
}

void CropDesigner::setCropAction(CropAction *cropAction)
{
    setArea(cropAction);
}

void CropDesigner::createSquareCrop()
{
    createSquare();
}

void CropDesigner::cropAreaPointChanged()
{
    handleMoved();
}

void CropDesigner::emitChanged()
{
    emit cropChanged();
}

} // namespace KestrinLab
