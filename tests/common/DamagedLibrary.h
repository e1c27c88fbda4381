#pragma once

#include <QString>

namespace KestrinLab {
namespace Testing {

// A new library holding a gene, a publication and two patterns on the wild
// type (pattern 1 with one region expression row), damaged afterwards
// through SQLite alone. damage is either statements run on the file or
// damagedRegionPage: the wild type's regions grown past many pages and the
// last page overwritten, so that reading them fails midway.
// The absolute path, or an empty string with the reason in error.
class DamagedLibrary
{
public:
    static const char *const damagedRegionPage;
    static QString create(const QString &name, const QString &damage, QString *error);
};

} // namespace Testing
} // namespace KestrinLab
