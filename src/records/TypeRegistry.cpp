#include "TypeRegistry.h"

#include "DB.h"
#include "Evidence.h"
#include "LineOrganType.h"
#include "Morphology.h"
#include "OrganExpression.h"
#include "Region.h"
#include "RegionType.h"
#include "SpotOrganType.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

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
T *at(const QList<T *> &list, int position)
{
    return position < list.size() ? list.at(position) : nullptr;
}

const char *const wildTypeName = "Wild type";

// A stored built-in worm: a "Wild type" without species, saved by an earlier
// call on a library without morphology 1.
int storedBuiltInWildType(DB *db)
{
    QSqlQuery *query = db->newEmptyQuery();
    query->prepare(QStringLiteral(
            "SELECT Id FROM Morphology WHERE Name = ? AND Species IS NULL ORDER BY Id LIMIT 1"));
    query->addBindValue(QString::fromLatin1(wildTypeName));
    int id = 0;
    if (db->exec(*query) && query->next())
        id = query->value(0).toInt();
    delete query;
    return id;
}

template<typename T>
bool loadTable(DB *db, const QString &table, QList<T *> &list)
{
    QSqlQuery *query = db->newTableQuery(table);
    bool ok = query->isActive();
    while (query->next())
        list.append(new T(query->value(0).toInt(), db));
    // Damage past the first rows shows only while stepping through them.
    if (query->lastError().isValid()) {
        db->noteError(query->lastError());
        ok = false;
    }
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
    bool ok = loadTable(db, QStringLiteral("RegionType"), m_regionTypes);
    ok = loadTable(db, QStringLiteral("SpotOrganType"), m_spotOrganTypes) && ok;
    ok = loadTable(db, QStringLiteral("LineOrganType"), m_lineOrganTypes) && ok;
    ok = loadTable(db, QStringLiteral("OrganExpression"), m_organExpressions) && ok;
    ok = loadTable(db, QStringLiteral("Evidence"), m_evidences) && ok;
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

Morphology *TypeRegistry::wildTypeMorphology(DB *db)
{
    if (!db)
        return createWildTypeMorphology();
    if (db->exists(QStringLiteral("Morphology"), QStringLiteral("Id"), 1))
        return new Morphology(1, db, false);
    // Reuse the built-in worm saved before instead of adding one per call.
    const int stored = storedBuiltInWildType(db);
    if (stored > 0)
        return new Morphology(stored, db, false);
    Morphology *morphology = createWildTypeMorphology();
    morphology->submit(db);
    return morphology;
}

Morphology *TypeRegistry::createWildTypeMorphology()
{
    const double threeHalvesPi = 4.71238898038469;
    auto *morphology = new Morphology();
    morphology->setName(QString::fromLatin1(wildTypeName));

    Region *head = morphology->addRegion(at(m_regionTypes, 0));
    Region *trunk = morphology->addRegion(at(m_regionTypes, 1));
    Region *tail = morphology->addRegion(at(m_regionTypes, 2));
    morphology->addLink(head, trunk, 200, threeHalvesPi, 0.5);
    morphology->addLink(trunk, tail, 200, threeHalvesPi, 0.5);

    head->setParamValue(0, 60);
    head->setParamValue(1, 80);
    head->setParamValue(2, 60);
    trunk->setParamValue(0, 60);
    trunk->setParamValue(1, 60);
    tail->setParamValue(0, 50);
    tail->setParamValue(1, 80);
    tail->setParamValue(2, 50);

    // An organ whose type the registry lacks is left out.
    const struct
    {
        int type;
        double angle;
        double rot;
    } headOrgans[] = {{1, 0.5235987755982988, 3.4033920413889422},
                      {3, 2.6179938779914944, 6.021385919380437},
                      {0, 0.7853981633974483, 3.141592653589793},
                      {0, 2.356194490192345, 0.0}};
    for (const auto &organ : headOrgans) {
        if (SpotOrganType *type = at(m_spotOrganTypes, organ.type))
            head->addSpotOrgan(type, QPointF(30 * std::cos(organ.angle), 30 * std::sin(organ.angle)),
                               organ.rot);
    }
    if (SpotOrganType *pharynx = at(m_spotOrganTypes, 2))
        trunk->addSpotOrgan(pharynx, QPointF(0, 0), 1.5707963267948966);
    if (LineOrganType *cord = at(m_lineOrganTypes, 0)) {
        trunk->addLineOrgan(cord, QPointF(43, 0), QPointF(-8, 176.5), QPointF(-36, -250));
        trunk->addLineOrgan(cord, QPointF(-43, 0), QPointF(8, 176.5), QPointF(36, -250));
    }
    return morphology;
}

} // namespace KestrinLab
