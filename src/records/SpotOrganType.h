/*
 * Declares the spot organ lookup type, which adds only constructors.
 */
#pragma once

#include "LookupType.h"

namespace KestrinLab {

class SpotOrganType : public LookupType
{
public:
    SpotOrganType(int id, const QString &name);
    SpotOrganType(int id, DB *db);
};

} // namespace KestrinLab
