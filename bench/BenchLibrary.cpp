/*
 * Manages one benchmark's private working copy of a generated library. The constructor only fixes
 * the paths, open() copies the pristine file and opens it, and the destructor closes and deletes
 * the copy. A static pointer records which instance last loaded the shared type registry, so
 * activate() can skip a reload and free records another instance kept.
 */
#include "BenchLibrary.h"

#include "BenchSetup.h"
#include "DB.h"
#include "Morphology.h"
#include "TypeRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace KestrinLab {

BenchLibrary::BenchLibrary(const QString &label, const QString &pristinePath,
                           const QString &workDir)
    : m_label(label)
    , m_pristinePath(pristinePath)
    , m_workPath(QDir(workDir).filePath(QStringLiteral("bench-%1.trd").arg(label)))
{ }

BenchLibrary *BenchLibrary::s_active = nullptr;

BenchLibrary::~BenchLibrary()
{
    // Records go before the library they were read from.
    deleteKeptRecords();
    // Stops activate() from taking a destroyed instance for the registry's current owner.
    if (s_active == this)
        s_active = nullptr;
    if (m_db) {
        m_db->close();
        delete m_db;
    }
    // Removes the copy and its journal even when open() stopped part way.
    BenchSetup::removeLibrary(m_workPath);
}

bool BenchLibrary::open()
{
    if (!BenchSetup::copyLibrary(m_pristinePath, m_workPath, &m_error))
        return false;
    // Allocated before the open is tried, so the destructor closes and deletes it on either
    // outcome.
    m_db = new DB;
    if (m_db->open(m_workPath) != DB::Opened) {
        m_error = QStringLiteral("cannot open %1: %2").arg(m_workPath, m_db->lastError().text());
        return false;
    }
    return true;
}

bool BenchLibrary::activate()
{
    TypeRegistry *registry = TypeRegistry::instance();
    if (s_active == this && registry->database() == m_db)
        return true;
    if (s_active && s_active != this)
        s_active->deleteKeptRecords();
    s_active = this;
    return registry->load(m_db);
}

void BenchLibrary::deleteKeptRecords()
{
    qDeleteAll(m_morphologies);
    m_morphologies.clear();
}

int BenchLibrary::firstPatternOn(int morphologyId) const
{
    QSqlQuery query(m_db->database());
    query.prepare(QStringLiteral("SELECT MIN(Id) FROM ExpressionPattern WHERE Morphology = ?"));
    query.bindValue(0, morphologyId);
    // MIN over no rows yields NULL, which converts to 0, as a failed query also returns.
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

int BenchLibrary::patternsOn(int morphologyId) const
{
    QSqlQuery query(m_db->database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = ?"));
    query.bindValue(0, morphologyId);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toInt();
}

int BenchLibrary::count(const QString &table) const
{
    return m_db->count(table);
}

Morphology *BenchLibrary::fullyLoadedMorphology(int id)
{
    Morphology *morphology = m_morphologies.value(id);
    if (!morphology) {
        // The two calls that follow make the images and patterns load now, so later benchmark runs
        // find them in memory.
        morphology = new Morphology(id, m_db, false);
        morphology->nImages();
        morphology->expressionPatterns();
        m_morphologies.insert(id, morphology);
    }
    return morphology;
}

void BenchLibrary::adoptFullyLoadedMorphology(Morphology *morphology)
{
    // A record is kept for this id already: the new one is deleted and the kept one stays, so the
    // caller must not use the pointer afterwards.
    if (m_morphologies.contains(morphology->id())) {
        delete morphology;
        return;
    }
    morphology->nImages();
    morphology->expressionPatterns();
    m_morphologies.insert(morphology->id(), morphology);
}

} // namespace KestrinLab
