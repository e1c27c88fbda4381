/*
 * Shrinks a connection's page cache for the lifetime of one object and puts the earlier size back
 * when the object is destroyed.
 */
#include "ScanPageCache.h"

#include <sqlite3.h>

#include <QByteArray>

namespace KestrinLab {

namespace {

// Enough for a b-tree's path from root to leaf and a few overflow pages.
const char smallCache[] = "PRAGMA cache_size = 32";

} // namespace

ScanPageCache::ScanPageCache(sqlite3 *connection)
    : m_connection(connection)
{
    if (!m_connection)
        return;
    sqlite3_stmt *pragma = nullptr;
    // If preparing or stepping the statement fails, m_previous stays 0.
    if (sqlite3_prepare_v2(m_connection, "PRAGMA cache_size", -1, &pragma, nullptr) == SQLITE_OK
        && sqlite3_step(pragma) == SQLITE_ROW)
        m_previous = sqlite3_column_int(pragma, 0);
    sqlite3_finalize(pragma);
    // A previous size of 0, whether it was read or left by a failure, leaves the cache untouched,
    // and the destructor then restores nothing.
    if (m_previous != 0)
        sqlite3_exec(m_connection, smallCache, nullptr, nullptr, nullptr);
}

ScanPageCache::~ScanPageCache()
{
    if (!m_connection || m_previous == 0)
        return;
    // The size that was read is written back exactly as it was.
    const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(m_previous);
    sqlite3_exec(m_connection, restore.constData(), nullptr, nullptr, nullptr);
}

} // namespace KestrinLab
