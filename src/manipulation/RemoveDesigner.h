/*
 * The removal area designer: AreaDesigner's editing behind slots named for removals, with
 * removeChanged emitted through emitChanged.
 */
#pragma once

#include "AreaDesigner.h"

namespace KestrinLab {

class RemoveAction;

class RemoveDesigner : public AreaDesigner
{
    Q_OBJECT

public:
    explicit RemoveDesigner(QWidget *parent);

signals:
    void removeChanged();

public slots:
    void setRemoveAction(RemoveAction *removeAction);
    void createSquareRemove();
    void removeAreaPointChanged();

protected:
    void emitChanged() override;
};

} // namespace KestrinLab
