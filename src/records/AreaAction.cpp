/*
 * Shared body of the area action kinds: a kind row, one input action, and an ordered list of area
 * points owned by the action. Loading reads the kind row, then the input, then the points by
 * PointInd. Saving writes the input first so its id can fill FromAction, then the points and the
 * action row. Edits keep each point's index equal to its place in the list.
 */
#include "AreaAction.h"

#include "ActionAreaPoint.h"

#include <QtMath>

namespace KestrinLab {

AreaAction::AreaAction(const AreaAction &other, ManipulationAction *parent,
                       Manipulation *manipulation, bool copyIds)
    : ManipulationAction(other, manipulation, parent, copyIds)
    , kindData(other.kindData, copyIds)
{
    // The copy is deep: points and input are cloned onto it, so the two share no objects.
    for (const ActionAreaPoint *point : other.m_areaPoints)
        m_areaPoints << new ActionAreaPoint(*point, this, copyIds);
    if (other.m_fromAction)
        m_fromAction = other.m_fromAction->clone(manipulation, this, copyIds);
}

AreaAction::AreaAction(const QString &kindTable, ManipulationAction *fromAction,
                       ManipulationAction *parent, Manipulation *manipulation)
    : ManipulationAction(parent, manipulation)
    , m_fromAction(fromAction)
    , kindData(kindTable)
{ }

AreaAction::AreaAction(const QString &kindTable, ManipulationAction *parent,
                       Manipulation *manipulation, int kindRowId, int actionRowId, DB *db)
    : ManipulationAction(parent, manipulation, actionRowId, db)
    , kindData(kindTable, kindRowId, db)
{
    clearActionQueries();
    const QVariant from = kindData.value(1);
    kindData.clearQueries();
    // A null or non-positive input id leaves the action without an input.
    if (!from.isNull() && from.toInt() > 0)
        m_fromAction = loadFromAction(from.toInt());
    // Points come ordered by PointInd, so list places and indexes agree after loading.
    kindData.selectChildren(kindTable + QStringLiteral("AreaPoint"), QStringLiteral("PointInd"));
    while (kindData.nextChild())
        m_areaPoints << new ActionAreaPoint(this, kindData);
    kindData.clearQueries();
}

AreaAction::~AreaAction()
{
    qDeleteAll(m_areaPoints);
}

int AreaAction::id() const
{
    return kindData.id();
}

int AreaAction::submit(DB *db)
{
    if (kindData.refuseIfIncomplete(db))
        return 0;
    bool ok = kindData.beginSubmit(db);
    const int fromId = m_fromAction ? m_fromAction->submit(db) : 0;
    ok = fromId > 0 && ok;
    ok = kindData.submitFields({{QStringLiteral("FromAction"),
                                 fromId > 0 ? QVariant(fromId) : QVariant(QVariant::Int)}})
            && ok;
    ok = kindData.submitAll(m_areaPoints) && ok;
    // endSubmit gets the combined result of every step. When it fails, no action row is written
    // and 0 is returned.
    if (!kindData.endSubmit(ok))
        return 0;
    return submitActionRow(db, kind(), kindData.id());
}

bool AreaAction::erase()
{
    if (!eraseActionRow())
        return false;
    return kindData.erase({m_fromAction}, m_areaPoints);
}

bool AreaAction::isEqual(const ManipulationAction *other) const
{
    if (!other || other->kind() != kind())
        return false;
    // A matching kind lets the other action be read as an area action.
    const auto *area = static_cast<const AreaAction *>(other);
    // Inputs compare deeply when both exist; otherwise both must be missing.
    const bool inputsEqual = m_fromAction && area->m_fromAction
            ? m_fromAction->isEqual(area->m_fromAction)
            : m_fromAction == area->m_fromAction;
    if (!inputsEqual || m_areaPoints.size() != area->m_areaPoints.size())
        return false;
    for (int i = 0; i < m_areaPoints.size(); ++i) {
        if (!(*m_areaPoints.at(i) == *area->m_areaPoints.at(i)))
            return false;
    }
    return true;
}

void AreaAction::replaceFromAction(ManipulationAction *, ManipulationAction *newAction)
{
    m_fromAction = newAction;
}

// Splices this action out: its input takes its place under the parent, and its own links are
// cleared. Without a manipulation nothing changes and only the input is returned.
ManipulationAction *AreaAction::unlink()
{
    ManipulationAction *input = m_fromAction;
    if (!manipulation())
        return input;
    setManipulation(nullptr);
    if (input)
        input->setParent(parent());
    if (parent()) {
        parent()->replaceFromAction(this, input);
        setParent(nullptr);
    }
    m_fromAction = nullptr;
    return input;
}

void AreaAction::detach()
{
    ManipulationAction::detach();
    if (m_fromAction)
        m_fromAction->detach();
    m_fromAction = nullptr;
}

QList<Morphology *> AreaAction::sourceMorphologies() const
{
    return m_fromAction ? m_fromAction->sourceMorphologies() : QList<Morphology *>();
}

// Example: with three points, index 1 places the new one at 1 and renumbers the old points at 1
// and 2 to 2 and 3. Any index past the end, such as 7, appends.
ActionAreaPoint *AreaAction::insertAreaPoint(const QPointF &position, int index)
{
    if (index < 0 || index > m_areaPoints.size())
        index = m_areaPoints.size();
    auto *point = new ActionAreaPoint(this, index);
    point->setPosition(position);
    m_areaPoints.insert(index, point);
    renumberFrom(index + 1);
    return point;
}

void AreaAction::removeAreaPoint(int index)
{
    if (index < 0 || index >= m_areaPoints.size())
        return;
    // The point leaves the list and is handed to the kind data as removed.
    kindData.addRemovedElement(m_areaPoints.takeAt(index));
    renumberFrom(index);
}

QVector<QPointF> AreaAction::areaPolygon() const
{
    QVector<QPointF> polygon;
    polygon.reserve(m_areaPoints.size());
    for (const ActionAreaPoint *point : m_areaPoints)
        polygon << point->position();
    return polygon;
}

void AreaAction::renumberFrom(int index)
{
    for (int i = index; i < m_areaPoints.size(); ++i)
        m_areaPoints.at(i)->setPointInd(i);
}

} // namespace KestrinLab
