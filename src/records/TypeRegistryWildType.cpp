/*
 * Gives the library's wild-type worm. wildTypeMorphology takes, in turn, morphology 1, then an
 * earlier saved built-in worm found by storedBuiltInWildType, then a new worm from
 * createWildTypeMorphology that it submits to the library. createWildTypeMorphology picks region,
 * spot-organ and line-organ types by their position in the registry's lists, not by stored id. So
 * the worm it builds depends on which lists were loaded, and a list that is too short gives null
 * types there.
 */
#include "TypeRegistry.h"

// The built-in wild type lives apart from the lookup lists: only it needs the
// body-plan records.

#include "DB.h"
#include "LineOrganType.h"
#include "Morphology.h"
#include "Region.h"
#include "Schema.h"
#include "SpotOrganType.h"

#include <cmath>

#include <QSqlQuery>

namespace KestrinLab {

namespace {

// A position past the end gives null instead of an out-of-range access; callers here pass only
// constant positions from 0 to 3.
template<typename T>
T *at(const QList<T *> &list, int position)
{
    return position < list.size() ? list.at(position) : nullptr;
}

// The saved built-in worm and the query that finds it again share this name, so a later call
// reuses the row.
const char *const wildTypeName = "Wild type";

// A stored built-in worm: a "Wild type" without species, saved by an earlier
// call on a library without morphology 1.
int storedBuiltInWildType(DB *db)
{
    // The query is deleted before returning, whether it succeeded or not.
    QSqlQuery *query = db->newEmptyQuery();
    query->prepare(QStringLiteral(
            "SELECT Id FROM Morphology WHERE Name = ? AND Species IS NULL ORDER BY Id LIMIT 1"));
    query->addBindValue(QString::fromLatin1(wildTypeName));
    // Stays 0 when the statement fails or no row matches; the caller treats only ids above 0 as
    // found.
    int id = 0;
    if (db->exec(*query) && query->next())
        id = query->value(0).toInt();
    delete query;
    return id;
}

} // namespace

Morphology *TypeRegistry::wildTypeMorphology(DB *db)
{
    if (!db)
        return createWildTypeMorphology();
    // Morphology 1 takes precedence even when a built-in worm was also saved.
    if (db->exists(Schema::Morphology::table, Schema::Morphology::Id, 1))
        return new Morphology(1, db, false);
    // Reuse the built-in worm saved before instead of adding one per call.
    const int stored = storedBuiltInWildType(db);
    if (stored > 0)
        return new Morphology(stored, db, false);
    // Saving it lets the next call find this row through storedBuiltInWildType; the caller still
    // owns the returned object.
    Morphology *morphology = createWildTypeMorphology();
    morphology->submit(db);
    return morphology;
}

Morphology *TypeRegistry::createWildTypeMorphology()
{
    const double threeHalvesPi = 4.71238898038469;
    auto *morphology = new Morphology();
    morphology->setName(QString::fromLatin1(wildTypeName));

    // Region types are taken in list order: positions 0, 1 and 2 become head, trunk and tail.
    Region *head = morphology->addRegion(at(m_regionTypes, 0));
    Region *trunk = morphology->addRegion(at(m_regionTypes, 1));
    Region *tail = morphology->addRegion(at(m_regionTypes, 2));
    morphology->addLink(head, trunk, 200, threeHalvesPi, 0.5);
    morphology->addLink(trunk, tail, 200, threeHalvesPi, 0.5);

    // Parameters by index; the head and tail get three values, the trunk two.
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
        // type is a position in the spot-organ list; angle places the organ on a circle of radius
        // 30 around the head, so angle 0 would give (30, 0); rot is passed on unchanged.
        int type;
        double angle;
        double rot;
    } headOrgans[] = {{1, 0.5235987755982988, 3.4033920413889422},
                      {3, 2.6179938779914944, 6.021385919380437},
                      {0, 0.7853981633974483, 3.141592653589793},
                      {0, 2.356194490192345, 0.0}};
    for (const auto &organ : headOrgans) {
        if (SpotOrganType *type = at(m_spotOrganTypes, organ.type))
            head->addSpotOrgan(type,
                               QPointF(30 * std::cos(organ.angle), 30 * std::sin(organ.angle)),
                               organ.rot);
    }
    // The organ type at position 2 is placed at the trunk's origin.
    if (SpotOrganType *pharynx = at(m_spotOrganTypes, 2))
        trunk->addSpotOrgan(pharynx, QPointF(0, 0), 1.5707963267948966);
    // The two cords mirror each other across the midline: every x coordinate changes sign.
    if (LineOrganType *cord = at(m_lineOrganTypes, 0)) {
        trunk->addLineOrgan(cord, QPointF(43, 0), QPointF(-8, 176.5), QPointF(-36, -250));
        trunk->addLineOrgan(cord, QPointF(-43, 0), QPointF(8, 176.5), QPointF(36, -250));
    }
    return morphology;
}

} // namespace KestrinLab
