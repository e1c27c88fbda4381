/*
 * Declares the crop-area designer: slots that forward to AreaDesigner and a cropChanged signal
 * raised by the emitChanged override.
 */
#pragma once

#include "AreaDesigner.h"

namespace KestrinLab {

class CropAction;

class CropDesigner : public AreaDesigner
{
    Q_OBJECT

public:
    explicit CropDesigner(QWidget *parent);

signals:
    void cropChanged();

public slots:
    void setCropAction(CropAction *cropAction);
    void createSquareCrop();
    void cropAreaPointChanged();

protected:
    void emitChanged() override;
};

} // namespace KestrinLab
