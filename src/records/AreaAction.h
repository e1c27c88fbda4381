#pragma once

#include "ManipulationAction.h"

#include <QPointF>
#include <QVector>

namespace KestrinLab {

class ActionAreaPoint;

// What crop, remove and irradiation actions share: one input and a polygon
// of area points drawn over the input's piece. The kinds differ only in
// their tables, code and handler operation.
class AreaAction : public ManipulationAction
{
public:
    ~AreaAction() override;

    int id() const override;
    int submit(DB *db) override;
    // The action row first; then, only when that went, the points, the kind
    // row and the whole branch below in one transaction.
    bool erase() override;
    bool isEqual(const ManipulationAction *other) const override;
    void replaceFromAction(ManipulationAction *oldAction, ManipulationAction *newAction) override;
    ManipulationAction *unlink() override;
    void detach() override;
    QList<Morphology *> sourceMorphologies() const override;
    QList<ManipulationAction *> inputs() const override { return {m_fromAction}; }

    // A negative index appends; later points are renumbered.
    ActionAreaPoint *insertAreaPoint(const QPointF &position, int index);
    // The point's rows are erased at the next save.
    void removeAreaPoint(int index);
    QVector<QPointF> areaPolygon() const;

    ManipulationAction *fromAction() const { return m_fromAction; }
    QList<ActionAreaPoint *> areaPoints() const { return m_areaPoints; }
    const QString &kindTable() const { return kindData.tableName(); }
    DB *db() const { return kindData.db(); }

protected:
    AreaAction(const AreaAction &other, ManipulationAction *parent, Manipulation *manipulation,
               bool copyIds);
    AreaAction(const QString &kindTable, ManipulationAction *fromAction, ManipulationAction *parent,
               Manipulation *manipulation);
    AreaAction(const QString &kindTable, ManipulationAction *parent, Manipulation *manipulation,
               int kindRowId, int actionRowId, DB *db);

private:
    void renumberFrom(int index);

    ManipulationAction *m_fromAction = nullptr;
    QList<ActionAreaPoint *> m_areaPoints;
    DBElementData kindData;
};

} // namespace KestrinLab
