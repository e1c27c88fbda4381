#include "TypeRegistry.h"

#include "DB.h"
#include "Evidence.h"
#include "LineOrganType.h"
#include "OrganExpression.h"
#include "RegionType.h"
#include "Schema.h"
#include "SpotOrganType.h"
#include "failureReason.h"

#include <QSqlError>
#include <QSqlQuery>

namespace KestrinLab {

namespace {

// Position id - 1 holds the row with that id in a library made by the
// program; a list from elsewhere may have gaps, so fall back to a search.
template<typename T>
T *byId(const QList<T *> &list, int id)
{
    if (id <= 0)
        return nullptr;
    if (id <= list.size() && list.at(id - 1)->id() == id)
        return list.at(id - 1);
    for (T *record : list) {
        if (record->id() == id)
            return record;
    }
    return nullptr;
}

template<typename T>
bool loadTable(DB *db, const QString &table, QList<T *> &list)
{
    QSqlQuery *query = db->newTableQuery(table);
    bool ok = query->isActive();
    while (query->next())
        list.append(new T(query->value(Schema::RegionType::Id.position).toInt(), db));
    // Damage past the first rows shows only while stepping through them.
    if (query->lastError().isValid()) {
        db->noteError(query->lastError());
        ok = false;
    }
    // Records naming a lookup row that could not be read say so themselves;
    // the table that could not be read is told here.
    if (!ok)
        db->noteReadFault(QStringLiteral("The lookup table %1 could not be read: %2")
                                  .arg(table, failureReason(query->lastError())));
    delete query;
    return ok;
}

} // namespace

TypeRegistry::TypeRegistry()
{
    buildDefaults();
}

TypeRegistry::~TypeRegistry()
{
    clear();
}

TypeRegistry *TypeRegistry::instance()
{
    static TypeRegistry registry; // freed at exit
    return &registry;
}

void TypeRegistry::buildDefaults()
{
    clear();
    m_regionTypes << new RegionType(1, QStringLiteral("Head"))
                  << new RegionType(2, QStringLiteral("Trunk"))
                  << new RegionType(3, QStringLiteral("Tail"));
    m_spotOrganTypes << new SpotOrganType(1, QStringLiteral("Eye"))
                     << new SpotOrganType(2, QStringLiteral("Brain"))
                     << new SpotOrganType(3, QStringLiteral("Phar."));
    m_lineOrganTypes << new LineOrganType(1, QStringLiteral("VNC"));
}

bool TypeRegistry::load(DB *db)
{
    clear();
    m_db = db;
    bool ok = loadTable(db, Schema::RegionType::table, m_regionTypes);
    ok = loadTable(db, Schema::SpotOrganType::table, m_spotOrganTypes) && ok;
    ok = loadTable(db, Schema::LineOrganType::table, m_lineOrganTypes) && ok;
    ok = loadTable(db, Schema::OrganExpression::table, m_organExpressions) && ok;
    ok = loadTable(db, Schema::Evidence::table, m_evidences) && ok;
    return ok && !db->isCorrupt();
}

void TypeRegistry::clear()
{
    qDeleteAll(m_regionTypes);
    m_regionTypes.clear();
    qDeleteAll(m_spotOrganTypes);
    m_spotOrganTypes.clear();
    qDeleteAll(m_lineOrganTypes);
    m_lineOrganTypes.clear();
    qDeleteAll(m_organExpressions);
    m_organExpressions.clear();
    qDeleteAll(m_evidences);
    m_evidences.clear();
    m_db = nullptr;
}

RegionType *TypeRegistry::regionType(int id) const
{
    return byId(m_regionTypes, id);
}

Evidence *TypeRegistry::evidence(int id) const
{
    return byId(m_evidences, id);
}

SpotOrganType *TypeRegistry::spotOrganType(int id) const
{
    return byId(m_spotOrganTypes, id);
}

LineOrganType *TypeRegistry::lineOrganType(int id) const
{
    return byId(m_lineOrganTypes, id);
}

OrganExpression *TypeRegistry::organExpression(int id) const
{
    return byId(m_organExpressions, id);
}

void TypeRegistry::evidenceStored(const Evidence &stored, DB *db)
{
    if (!db || db != m_db)
        return;
    if (Evidence *known = evidence(stored.id())) {
        // The objects handed out stay valid: update in place.
        *known = stored;
        return;
    }
    m_evidences.append(new Evidence(stored, true));
}

} // namespace KestrinLab
