/*
 * A leaf action of the manipulation tree that owns one Morphology and saves a kind row naming it.
 * It is built from a given morphology, from the registry's wild type, as a copy of another action,
 * or from a stored kind row whose morphology is then read by id without its images. A save writes
 * the morphology only when it is not already stored in the target library, then the kind row, then
 * the action row through submitActionRow. Erasing removes the action and kind rows but leaves the
 * morphology's own rows.
 */
#include "MorphologyAction.h"

#include "DB.h"
#include "ManipulationActionHandler.h"
#include "Morphology.h"
#include "TypeRegistry.h"

namespace KestrinLab {

namespace {

// True only for a non-null morphology with a positive id whose library is db; a null db gives
// false.
bool isStoredIn(const Morphology *morphology, DB *db)
{
    return morphology && db && morphology->id() > 0 && morphology->db() == db;
}

} // namespace

MorphologyAction::MorphologyAction(const MorphologyAction &other, ManipulationAction *parent,
                                   Manipulation *manipulation, bool copyIds)
    : ManipulationAction(other, manipulation, parent, copyIds)
    , kindData(other.kindData, copyIds)
{
    // The copy names the same stored morphology. A stored one is read again
    // rather than copied: a copy would read and carry all its patterns.
    const Morphology *source = other.m_morphology;
    // Passing source's own library makes this test only whether source has a positive id and a
    // library; a null source leaves m_morphology null.
    if (isStoredIn(source, source ? source->db() : nullptr))
        m_morphology = new Morphology(source->id(), source->db(), false);
    else if (source)
        m_morphology = new Morphology(*source, true);
}

MorphologyAction::MorphologyAction(Manipulation *manipulation, DB *db)
    : ManipulationAction(nullptr, manipulation)
    , m_morphology(TypeRegistry::instance()->wildTypeMorphology(db))
    , kindData(QStringLiteral("MorphologyAction"))
{ }

MorphologyAction::MorphologyAction(Morphology *morphology, Manipulation *manipulation)
    : ManipulationAction(nullptr, manipulation)
    , m_morphology(morphology)
    , kindData(QStringLiteral("MorphologyAction"))
{ }

MorphologyAction::MorphologyAction(ManipulationAction *parent, Manipulation *manipulation,
                                   int kindRowId, int actionRowId, DB *db)
    : ManipulationAction(parent, manipulation, actionRowId, db)
    , kindData(QStringLiteral("MorphologyAction"), kindRowId, db)
{
    clearActionQueries();
    // Column 1 of the kind row is taken as the morphology's id; the morphology is read with its
    // images left unread.
    const int morphologyId = kindData.value(1).toInt();
    kindData.clearQueries();
    m_morphology = new Morphology(morphologyId, db, false);
}

MorphologyAction::~MorphologyAction()
{
    delete m_morphology;
}

int MorphologyAction::id() const
{
    return kindData.id();
}

int MorphologyAction::submit(DB *db)
{
    if (kindData.refuseIfIncomplete(db))
        return 0;
    bool ok = kindData.beginSubmit(db);
    int morphologyId = 0;
    if (m_morphology)
        morphologyId = isStoredIn(m_morphology, db) ? m_morphology->id() : m_morphology->submit(db);
    // An id of 0, from no morphology or a refused save, fails the submit, though the field is
    // still passed as a null int before endSubmit sees ok as false.
    ok = morphologyId > 0 && ok;
    ok = kindData.submitFields(
                 {{QStringLiteral("Morphology"),
                   morphologyId > 0 ? QVariant(morphologyId) : QVariant(QVariant::Int)}})
            && ok;
    if (!kindData.endSubmit(ok))
        return 0;
    // Reached only when the kind row was written, so the action row can name its kind and the kind
    // row's id.
    return submitActionRow(db, ManipulationActionKind::MorphologyAction, kindData.id());
}

bool MorphologyAction::erase()
{
    if (!eraseActionRow())
        return false;
    // The morphology is a record of its own: its rows stay.
    return kindData.erase();
}

bool MorphologyAction::isEqual(const ManipulationAction *other) const
{
    if (!other || other->kind() != ManipulationActionKind::MorphologyAction)
        return false;
    const Morphology *mine = m_morphology;
    const Morphology *theirs = static_cast<const MorphologyAction *>(other)->m_morphology;
    if (!mine || !theirs)
        return mine == theirs;
    // Equality rests on the morphologies' names alone; two null morphologies are equal, one null
    // is not.
    return mine->name() == theirs->name();
}

void MorphologyAction::accept(ManipulationActionHandler *handler)
{
    if (handler)
        handler->handle(this);
}

ManipulationAction *MorphologyAction::clone(Manipulation *manipulation, ManipulationAction *parent,
                                            bool copyIds) const
{
    return new MorphologyAction(*this, parent, manipulation, copyIds);
}

void MorphologyAction::replaceFromAction(ManipulationAction *, ManipulationAction *) { }

ManipulationAction *MorphologyAction::unlink()
{
    // A leaf has no inputs to hand back, so the result is null even after detaching; with no
    // manipulation nothing changes.
    if (!manipulation())
        return nullptr;
    setManipulation(nullptr);
    if (parent()) {
        // The parent's input that held it becomes empty.
        parent()->replaceFromAction(this, nullptr);
        setParent(nullptr);
    }
    return nullptr;
}

QList<Morphology *> MorphologyAction::sourceMorphologies() const
{
    return {m_morphology};
}

void MorphologyAction::setMorphology(Morphology *morphology)
{
    // Returning on the same pointer keeps the owned morphology from being deleted while it is
    // still held.
    if (morphology == m_morphology)
        return;
    delete m_morphology;
    m_morphology = morphology;
}

} // namespace KestrinLab
