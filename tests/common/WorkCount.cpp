/*
 * Counts the SQLite work done on the connection behind a DB while the object lives, through a
 * profile trace that fires once per finished statement. Only a driver handle of type "sqlite3*" is
 * used; any other leaves m_handle null and both counts at zero. The destructor removes the trace.
 */
#include "WorkCount.h"

#include "DB.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>

namespace KestrinLab {
namespace Testing {

WorkCount::WorkCount(DB *db)
{
    const QVariant handle = db->database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.data());
    if (m_handle)
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &WorkCount::profiled, this);
}

WorkCount::~WorkCount()
{
    if (m_handle)
        sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
}

int WorkCount::profiled(unsigned type, void *context, void *statement, void *unused)
{
    Q_UNUSED(type)
    Q_UNUSED(unused)
    auto *self = static_cast<WorkCount *>(context);
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    ++self->m_statements;
    // Reset flag 1 zeroes the statement's step counter after reading it, so a prepared statement
    // that runs again adds only its new steps.
    self->m_steps += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 1);
    return 0;
}

} // namespace Testing
} // namespace KestrinLab
