/*
 * Loads, copies, edits and saves an experiment together with its manipulation, its publication and
 * three child lists: genes, drugs and result sets. The id constructor reads the experiment row and
 * builds the two referenced records. It then walks each child table through m_element's
 * selectChildren and nextChild, and hands m_element to each child constructor so the child can
 * read the current row. A removed child leaves its list and is passed to m_element as a removed
 * element. submit writes the referenced records first so their ids can go into the row, then the
 * row, then the children, and endSubmit settles the whole save with one ok flag.
 */
#include "Experiment.h"

#include "DB.h"
#include "Drug.h"
#include "ExperimentDrug.h"
#include "ExperimentGene.h"
#include "Gene.h"
#include "Manipulation.h"
#include "Publication.h"
#include "ResultSet.h"
#include "Schema.h"

namespace KestrinLab {

Experiment::Experiment()
    : m_element(Schema::Experiment::table)
{ }

Experiment::Experiment(int id, DB *db)
    : m_element(Schema::Experiment::table, id, db)
{
    // Child rows looked up by a column the file does not index (a library
    // another program wrote) come through temporary indexes while the
    // experiment loads: each table is read once, not once per set and card.
    const bool lentIndexes = db && !db->hasTemporaryChildIndexes();
    // The flag is set only when a db is given and the flag is not already on, and it is cleared
    // below only in that case. A caller that has already set it keeps it set after this
    // constructor returns.
    if (lentIndexes)
        db->setTemporaryChildIndexes(true);
    m_name = m_element.value(Schema::Experiment::Name).toString();
    const int manipulationId = m_element.value(Schema::Experiment::Manipulation).toInt();
    const int publicationId = m_element.value(Schema::Experiment::Publication).toInt();
    // A NULL or missing column reads as 0 through toInt, so the pointer stays null and submit
    // later writes NULL for it.
    if (manipulationId > 0)
        m_manipulation = new Manipulation(manipulationId, db);
    if (publicationId > 0)
        m_publication = new Publication(publicationId, db);

    // Each child constructor reads m_element's current child row, so a child must be built before
    // the next call to nextChild moves the row on.
    m_element.selectChildren(Schema::ExperimentGene::table);
    while (m_element.nextChild())
        m_genes << new ExperimentGene(this, m_element);
    m_element.selectChildren(Schema::ExperimentDrug::table);
    while (m_element.nextChild())
        m_drugs << new ExperimentDrug(this, m_element);
    m_element.selectChildren(Schema::ResultSet::table);
    while (m_element.nextChild())
        m_resultSets << new ResultSet(this, m_element);
    // This comes only after the last child is built, because the children read their values from
    // m_element's queries.
    m_element.clearQueries();
    if (lentIndexes)
        db->setTemporaryChildIndexes(false);
}

Experiment::Experiment(const Experiment &other, bool copyIds)
    : m_name(other.m_name)
    , m_element(other.m_element, copyIds)
{
    // The same stored manipulation and publication, whatever copyIds says.
    if (other.m_manipulation)
        m_manipulation = new Manipulation(*other.m_manipulation, true);
    if (other.m_publication)
        m_publication = new Publication(*other.m_publication, true);
    // Each copied child gets this experiment as its parent, so its submit links it to the copy and
    // not to other; copyIds is passed on to each child.
    for (ExperimentGene *gene : other.m_genes)
        m_genes << new ExperimentGene(*gene, this, copyIds);
    for (ExperimentDrug *drug : other.m_drugs)
        m_drugs << new ExperimentDrug(*drug, this, copyIds);
    for (ResultSet *resultSet : other.m_resultSets)
        m_resultSets << new ResultSet(*resultSet, this, copyIds);
}

// The experiment owns every child in the three lists and both referenced records, so all of them
// are deleted here.
Experiment::~Experiment()
{
    qDeleteAll(m_genes);
    qDeleteAll(m_drugs);
    qDeleteAll(m_resultSets);
    delete m_manipulation;
    delete m_publication;
}

int Experiment::id() const
{
    return m_element.id();
}

void Experiment::setManipulation(Manipulation *manipulation)
{
    // Without this guard, setting the current pointer again would delete it and leave
    // m_manipulation pointing at freed memory.
    if (manipulation == m_manipulation)
        return;
    delete m_manipulation;
    m_manipulation = manipulation;
}

void Experiment::setPublication(Publication *publication)
{
    if (publication == m_publication)
        return;
    delete m_publication;
    m_publication = publication;
}

ExperimentDrug *Experiment::newDrug(Drug *drug)
{
    // The child is built from the table alone, not from a row, and it is added to m_drugs so the
    // next submit writes it.
    auto *experimentDrug = new ExperimentDrug(this, drug);
    m_drugs << experimentDrug;
    return experimentDrug;
}

ExperimentGene *Experiment::newGene(Gene *gene)
{
    auto *experimentGene = new ExperimentGene(this, gene);
    m_genes << experimentGene;
    return experimentGene;
}

ResultSet *Experiment::newResultSet()
{
    auto *resultSet = new ResultSet(this);
    m_resultSets << resultSet;
    return resultSet;
}

ResultSet *Experiment::copyResultSet(ResultSet *resultSet)
{
    // A null argument adds nothing and returns null.
    if (!resultSet)
        return nullptr;
    // Passing false gives the copy no ids, so a set copied from any experiment is saved as new
    // rows under this one.
    auto *copy = new ResultSet(*resultSet, this, false);
    m_resultSets << copy;
    return copy;
}

namespace {

// Returns false and changes nothing when child is null or not in list. Otherwise the child's back
// pointer is cleared, so a later detach on it does nothing, and the child is handed to element as
// removed rather than deleted here.
template<typename T>
bool takeOut(QList<T *> &list, T *child, DBElementData &element)
{
    if (!child || !list.removeOne(child))
        return false;
    child->setExperiment(nullptr);
    element.addRemovedElement(child);
    return true;
}

// A stored record that did not change is written by id only.
int referenceId(DBElement *reference, DB *db)
{
    // No reference means id 0, which idOrNull turns into NULL.
    if (!reference)
        return 0;
    // A record that needs no write for this db keeps its stored id. Any other record is written,
    // and the id from its submit is used.
    return reference->needsSubmit(db) ? reference->submit(db) : reference->id();
}

QVariant idOrNull(int id)
{
    // QVariant(QVariant::Int) is a null integer, so an id of 0 or less is written as NULL. For
    // example, a missing publication gives 0 from referenceId, and its column becomes NULL.
    return id > 0 ? QVariant(id) : QVariant(QVariant::Int);
}

} // namespace

bool Experiment::removeDrug(ExperimentDrug *drug)
{
    return takeOut(m_drugs, drug, m_element);
}

bool Experiment::removeGene(ExperimentGene *gene)
{
    return takeOut(m_genes, gene, m_element);
}

bool Experiment::removeResultSet(ResultSet *resultSet)
{
    return takeOut(m_resultSets, resultSet, m_element);
}

int Experiment::submit(DB *db)
{
    // An incomplete experiment returns 0 before any submit begins.
    if (m_element.refuseIfIncomplete(db))
        return 0;
    bool ok = m_element.beginSubmit(db);
    const int publicationId = referenceId(m_publication, db);
    // The manipulation is always submitted when present; only the publication goes through
    // referenceId.
    const int manipulationId = m_manipulation ? m_manipulation->submit(db) : 0;
    // A reference that is present but gave no positive id makes ok false. The row is still
    // written, with NULL in that column, and endSubmit receives false. For example, if the
    // publication's submit returns 0, publicationId is 0, its column is NULL, and the save fails.
    ok = ok && (!m_publication || publicationId > 0) && (!m_manipulation || manipulationId > 0);
    const bool row
            = m_element.submitFields({{Schema::Experiment::Name, m_name},
                                      {Schema::Experiment::Manipulation, idOrNull(manipulationId)},
                                      {Schema::Experiment::Publication, idOrNull(publicationId)}});
    ok = row && ok;
    // Without its row the children would only add failures of their own.
    if (row) {
        ok = m_element.submitAll(m_genes) && ok;
        ok = m_element.submitAll(m_drugs) && ok;
        ok = m_element.submitAll(m_resultSets) && ok;
    }
    // When endSubmit reports failure the caller gets 0; otherwise it gets the stored id.
    if (!m_element.endSubmit(ok))
        return 0;
    return m_element.id();
}

bool Experiment::erase()
{
    // The manipulation and publication are records of their own: they stay.
    return m_element.erase({}, m_genes, m_drugs, m_resultSets);
}

} // namespace KestrinLab
