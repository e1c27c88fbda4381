#pragma once

#include "AreaDesigner.h"

namespace KestrinLab {

class IrradiationAction;

class IrradiationDesigner : public AreaDesigner
{
    Q_OBJECT

public:
    explicit IrradiationDesigner(QWidget *parent);

    // The film of irradiated parts, here and in the drawing of a manipulation.
    static const QColor &irradiationColor();
signals:
    void irradiationChanged();

public slots:
    void setIrradiationAction(IrradiationAction *irradiationAction);
    void createSquareIrradiation();
    void irradiationAreaPointChanged();

protected:
    void emitChanged() override;
};

} // namespace KestrinLab
