/*
 * Builds a LookupType named SpotOrganType, either from an id and a name or from an id and a DB.
 */
#include "SpotOrganType.h"

namespace KestrinLab {

SpotOrganType::SpotOrganType(int id, const QString &name)
    : LookupType(QStringLiteral("SpotOrganType"), id, name)
{ }

SpotOrganType::SpotOrganType(int id, DB *db)
    : LookupType(QStringLiteral("SpotOrganType"), id, db)
{ }

} // namespace KestrinLab
