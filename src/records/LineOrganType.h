/*
 * Declares the line organ lookup type, built from an id.
 */
#pragma once

#include "LookupType.h"

namespace KestrinLab {

class LineOrganType : public LookupType
{
public:
    LineOrganType(int id, const QString &name);
    LineOrganType(int id, DB *db);
};

} // namespace KestrinLab
