/*
 * Region types are lookup records named RegionType, built from an id and a name or read by id.
 */
#include "RegionType.h"

namespace KestrinLab {

RegionType::RegionType(int id, const QString &name)
    : LookupType(QStringLiteral("RegionType"), id, name)
{ }

RegionType::RegionType(int id, DB *db)
    : LookupType(QStringLiteral("RegionType"), id, db)
{ }

} // namespace KestrinLab
