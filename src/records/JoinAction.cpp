/*
 * Joins two input actions into one manipulation step, with an offset and a rotation, stored as a
 * kind row that names both inputs plus an action row. Saving submits both inputs first so their
 * ids can be written into the kind row, then the action row. Erasing removes the action row before
 * the kind row and the inputs. unlink and detach take the join out of the action tree, and clone
 * copies the whole input subtree.
 */
#include "JoinAction.h"

#include "ManipulationActionHandler.h"

#include <QtMath>

namespace KestrinLab {

namespace {

bool inputsEqual(const ManipulationAction *a, const ManipulationAction *b)
{
    // Two missing inputs are equal, and a missing and a present one are not; otherwise the inputs'
    // own isEqual decides.
    return a && b ? a->isEqual(b) : a == b;
}

QVariant rowId(int id)
{
    // An id of 0 or less becomes a null int, so a missing input is stored as NULL rather than 0.
    return id > 0 ? QVariant(id) : QVariant(QVariant::Int);
}

} // namespace

JoinAction::JoinAction(const JoinAction &other, ManipulationAction *parent,
                       Manipulation *manipulation, bool copyIds)
    : ManipulationAction(other, manipulation, parent, copyIds)
    , m_vectX(other.m_vectX)
    , m_vectY(other.m_vectY)
    , m_rot(other.m_rot)
    , m_storedVectX(other.m_storedVectX)
    , m_storedVectY(other.m_storedVectY)
    , m_storedRot(other.m_storedRot)
    , kindData(other.kindData, copyIds)
{
    // The inputs are cloned with this join as their parent, so the copy has its own input subtree.
    if (other.m_fromAction1)
        m_fromAction1 = other.m_fromAction1->clone(manipulation, this, copyIds);
    if (other.m_fromAction2)
        m_fromAction2 = other.m_fromAction2->clone(manipulation, this, copyIds);
}

JoinAction::JoinAction(ManipulationAction *fromAction1, ManipulationAction *fromAction2,
                       ManipulationAction *parent, Manipulation *manipulation)
    : ManipulationAction(parent, manipulation)
    , m_fromAction1(fromAction1)
    , m_fromAction2(fromAction2)
    , kindData(QStringLiteral("JoinAction"))
{ }

JoinAction::JoinAction(ManipulationAction *parent, Manipulation *manipulation, int kindRowId,
                       int actionRowId, DB *db)
    : ManipulationAction(parent, manipulation, actionRowId, db)
    , kindData(QStringLiteral("JoinAction"), kindRowId, db)
{
    clearActionQueries();
    // Kind columns 1 to 5 are read by position, in the order submit writes them by name: the two
    // input ids, VectX, VectY and Rot.
    const int from1 = kindData.value(1).toInt();
    const int from2 = kindData.value(2).toInt();
    const QVariant vectX = kindData.value(3);
    const QVariant vectY = kindData.value(4);
    const QVariant rot = kindData.value(5);
    m_vectX = vectX.toDouble();
    m_vectY = vectY.toDouble();
    m_rot = rot.toDouble();
    // Each number keeps the value as read beside its double; toWrite later gives what to store for
    // the current double.
    m_storedVectX = StoredNumber(vectX, m_vectX);
    m_storedVectY = StoredNumber(vectY, m_vectY);
    m_storedRot = StoredNumber(rot, m_rot);
    kindData.clearQueries();
    // An input id of 0 or less leaves that input null.
    if (from1 > 0)
        m_fromAction1 = loadFromAction(from1);
    if (from2 > 0)
        m_fromAction2 = loadFromAction(from2);
}

JoinAction::~JoinAction() = default;

int JoinAction::id() const
{
    return kindData.id();
}

int JoinAction::submit(DB *db)
{
    // An incomplete join writes nothing and returns 0.
    if (kindData.refuseIfIncomplete(db))
        return 0;
    bool ok = kindData.beginSubmit(db);
    // In this order, never through a hash: the ids come out the same on
    // every run.
    const int from1 = m_fromAction1 ? m_fromAction1->submit(db) : 0;
    const int from2 = m_fromAction2 ? m_fromAction2->submit(db) : 0;
    // A missing input gives 0 here and fails the save. submitFields sits left of && below, so the
    // fields are still written after a failure, and ok carries that failure into endSubmit.
    ok = from1 > 0 && from2 > 0 && ok;
    ok = kindData.submitFields({{QStringLiteral("FromAction1"), rowId(from1)},
                                {QStringLiteral("FromAction2"), rowId(from2)},
                                {QStringLiteral("VectX"), m_storedVectX.toWrite(m_vectX)},
                                {QStringLiteral("VectY"), m_storedVectY.toWrite(m_vectY)},
                                {QStringLiteral("Rot"), m_storedRot.toWrite(m_rot)}})
            && ok;
    if (!kindData.endSubmit(ok))
        return 0;
    // The action row is written last, pointing at the kind row's id.
    return submitActionRow(db, ManipulationActionKind::JoinAction, kindData.id());
}

bool JoinAction::erase()
{
    // The action row goes first, and if it fails nothing else is erased.
    if (!eraseActionRow())
        return false;
    return kindData.erase({m_fromAction1, m_fromAction2});
}

bool JoinAction::isEqual(const ManipulationAction *other) const
{
    if (!other || other->kind() != ManipulationActionKind::JoinAction)
        return false;
    const auto *join = static_cast<const JoinAction *>(other);
    // Offsets match within 1e-12: e.g. 0.1+0.2 against 0.3 differ by about 5.6e-17 and count as
    // equal. The rotation must match exactly.
    return inputsEqual(m_fromAction1, join->m_fromAction1)
            && inputsEqual(m_fromAction2, join->m_fromAction2)
            && qAbs(m_vectX - join->m_vectX) <= 1e-12 && qAbs(m_vectY - join->m_vectY) <= 1e-12
            && m_rot == join->m_rot;
}

void JoinAction::accept(ManipulationActionHandler *handler)
{
    if (handler)
        handler->handle(this);
}

ManipulationAction *JoinAction::clone(Manipulation *manipulation, ManipulationAction *parent,
                                      bool copyIds) const
{
    return new JoinAction(*this, parent, manipulation, copyIds);
}

// Any oldAction other than the first input is taken as the second.
void JoinAction::replaceFromAction(ManipulationAction *oldAction, ManipulationAction *newAction)
{
    if (oldAction == m_fromAction1)
        m_fromAction1 = newAction;
    else
        m_fromAction2 = newAction;
}

// Takes the join out of its manipulation and puts its first input in its place under the join's
// parent, detaches the second input, and returns the first. A join with no manipulation is left
// unchanged, and its first input is still returned.
ManipulationAction *JoinAction::unlink()
{
    ManipulationAction *first = m_fromAction1;
    if (!manipulation())
        return first;
    setManipulation(nullptr);
    if (first)
        first->setParent(parent());
    if (parent()) {
        parent()->replaceFromAction(this, first);
        setParent(nullptr);
    }
    m_fromAction1 = nullptr;
    if (m_fromAction2)
        m_fromAction2->detach();
    m_fromAction2 = nullptr;
    return first;
}

void JoinAction::detach()
{
    // Detaches the join itself, then each input with its own subtree, and drops both pointers.
    ManipulationAction::detach();
    if (m_fromAction1)
        m_fromAction1->detach();
    if (m_fromAction2)
        m_fromAction2->detach();
    m_fromAction1 = nullptr;
    m_fromAction2 = nullptr;
}

QList<Morphology *> JoinAction::sourceMorphologies() const
{
    // First input's morphologies come before the second's; duplicates are kept.
    QList<Morphology *> morphologies;
    if (m_fromAction1)
        morphologies << m_fromAction1->sourceMorphologies();
    if (m_fromAction2)
        morphologies << m_fromAction2->sourceMorphologies();
    return morphologies;
}

} // namespace KestrinLab
