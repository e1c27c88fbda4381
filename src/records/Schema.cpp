/*
 * Looks up a table by its exact, case-sensitive name in the compile-time tables array.
 */
#include "Schema.h"

namespace KestrinLab {
namespace Schema {

const Table *findTable(const QString &name)
{
    for (const Table &table : tables) {
        if (name == QLatin1String(table.name))
            return &table;
    }
    return nullptr;
}

} // namespace Schema
} // namespace KestrinLab
