/*
 * Binds both LookupType constructors to the LineOrganType table, one given the name and one
 * reading it.
 */
#include "LineOrganType.h"

namespace KestrinLab {

LineOrganType::LineOrganType(int id, const QString &name)
    : LookupType(QStringLiteral("LineOrganType"), id, name)
{ }

LineOrganType::LineOrganType(int id, DB *db)
    : LookupType(QStringLiteral("LineOrganType"), id, db)
{ }

} // namespace KestrinLab
