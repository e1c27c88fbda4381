#pragma once

#include "LookupType.h"

namespace KestrinLab {

class RegionType : public LookupType
{
public:
    RegionType(int id, const QString &name);
    RegionType(int id, DB *db);

    // Region types are the same type when they are the same row.
    bool operator==(const RegionType &other) const { return id() == other.id(); }
    bool operator!=(const RegionType &other) const { return id() != other.id(); }
};

} // namespace KestrinLab
