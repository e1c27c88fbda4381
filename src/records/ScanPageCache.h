#pragma once

struct sqlite3;

namespace KestrinLab {

// A small page cache on a connection while one statement reads its tables
// once, start to end. A full cache fills megabytes of fresh memory with
// pages never read again, and touching that memory costs more than reading
// the pages.
class ScanPageCache
{
public:
    explicit ScanPageCache(sqlite3 *connection);
    ~ScanPageCache();
    ScanPageCache(const ScanPageCache &) = delete;
    ScanPageCache &operator=(const ScanPageCache &) = delete;

private:
    sqlite3 *m_connection;
    int m_previous = 0;
};

} // namespace KestrinLab
