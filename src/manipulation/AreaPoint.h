#pragma once

#include <QGraphicsEllipseItem>
#include <QObject>

namespace KestrinLab {

class ActionAreaPoint;

// The draggable handle of one area point; a move is written into the point.
// A point whose values no drawing uses is shown at a safe place until it is
// dragged.
class AreaPoint : public QObject, public QGraphicsEllipseItem
{
    Q_OBJECT

public:
    explicit AreaPoint(ActionAreaPoint *point);
    ~AreaPoint() override;

    ActionAreaPoint *areaPoint() const { return point; }

signals:
    void pointChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    ActionAreaPoint *point;
    bool settingPosition = false;
};

} // namespace KestrinLab
