#pragma once

#include <QtGlobal>

struct sqlite3;

namespace KestrinLab {
class DB;
namespace Testing {

// The work SQLite does on a connection while it lives: statements run and
// virtual-machine steps taken, so a lookup that reads a whole table for
// every record shows as work that grows with the square of the library.
class WorkCount
{
public:
    explicit WorkCount(DB *db);
    ~WorkCount();
    WorkCount(const WorkCount &) = delete;
    WorkCount &operator=(const WorkCount &) = delete;

    qint64 statements() const { return m_statements; }
    qint64 steps() const { return m_steps; }

private:
    static int profiled(unsigned type, void *context, void *statement, void *unused);

    sqlite3 *m_handle = nullptr;
    qint64 m_statements = 0;
    qint64 m_steps = 0;
};

} // namespace Testing
} // namespace KestrinLab
