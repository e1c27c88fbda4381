/*
 * Adapts the shared area designer to irradiation actions. The constructor hands it the irradiation
 * colour, two menu labels and a callback for moved points, and each change the designer reports
 * comes back out as irradiationChanged.
 */
#include "IrradiationDesigner.h"

#include "IrradiationAction.h"

#include <QAction>

namespace KestrinLab {

IrradiationDesigner::IrradiationDesigner(QWidget *parent)
    : AreaDesigner(parent, false, irradiationColor(),
                   {tr("Create &square irradiation"), tr("Remove points")},
                   [this] { irradiationAreaPointChanged(); })
{
    connect(squareEntry(), &QAction::triggered, this,
            &IrradiationDesigner::createSquareIrradiation);
}

const QColor &IrradiationDesigner::irradiationColor()
{
    // A function-local static is built once, so every caller gets the same colour; its fourth
    // value is an alpha of 150 out of 255, so the fill is partly transparent.
    static const QColor color(255, 254, 2, 150);
    return color;
}
void IrradiationDesigner::setIrradiationAction(IrradiationAction *irradiationAction)
{
    setArea(irradiationAction);
}

void IrradiationDesigner::createSquareIrradiation()
{
    createSquare();
}

void IrradiationDesigner::irradiationAreaPointChanged()
{
    handleMoved();
}

void IrradiationDesigner::emitChanged()
{
    emit irradiationChanged();
}

} // namespace KestrinLab
