#pragma once

#include "DBElement.h"
#include "DBElementData.h"
#include "StoredNumber.h"

#include <QPointF>

namespace KestrinLab {

class AreaAction;

// One corner of an area action's polygon, stored in the point table of its
// action's kind ("CropActionAreaPoint" and so on).
class ActionAreaPoint : public DBElement
{
public:
    ActionAreaPoint(const ActionAreaPoint &other, AreaAction *action, bool copyIds);
    // From the action's current child row.
    ActionAreaPoint(AreaAction *action, DBElementData &actionData);
    // At (0, 0).
    ActionAreaPoint(AreaAction *action, int pointInd);
    ActionAreaPoint &operator=(const ActionAreaPoint &) = delete;
    ~ActionAreaPoint() override;

    int id() const override;
    int submit(DB *db) override;
    bool erase() override;

    AreaAction *action() const { return m_action; }
    int pointInd() const { return m_pointInd; }
    void setPointInd(int pointInd) { m_pointInd = pointInd; }
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position) { m_position = position; }

    // The same index and both coordinates within 1e-12.
    bool operator==(const ActionAreaPoint &other) const;

private:
    AreaAction *m_action;
    QString m_actionTable;
    int m_pointInd = 0;
    QPointF m_position;
    StoredNumber m_storedX;
    StoredNumber m_storedY;
    DBElementData data;
};

} // namespace KestrinLab
