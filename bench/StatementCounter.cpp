/*
 * Installs an SQLite trace callback on the connection behind a DB for as long as the counter
 * exists, counting each statement start and each row returned.
 */
#include "StatementCounter.h"

#include "DB.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QVariant>

namespace KestrinLab {

StatementCounter::StatementCounter(DB *db)
{
    const QVariant handle = db->database().driver()->handle();
    // The Qt SQLite driver exposes its connection as a QVariant holding a sqlite3*. With any other
    // driver the handle stays null, nothing is traced and both counts stay 0.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    if (m_handle)
        sqlite3_trace_v2(static_cast<sqlite3 *>(m_handle), SQLITE_TRACE_STMT | SQLITE_TRACE_ROW,
                         &StatementCounter::callback, this);
}

StatementCounter::~StatementCounter()
{
    // A zero mask removes the callback, so SQLite never calls it with a destroyed counter as its
    // context.
    if (m_handle)
        sqlite3_trace_v2(static_cast<sqlite3 *>(m_handle), 0, nullptr, nullptr);
}

int StatementCounter::callback(unsigned type, void *context, void *statement, void *unused)
{
    Q_UNUSED(statement)
    Q_UNUSED(unused)
    auto *self = static_cast<StatementCounter *>(context);
    if (type == SQLITE_TRACE_STMT)
        ++self->m_statements;
    else if (type == SQLITE_TRACE_ROW)
        ++self->m_rows;
    return 0;
}

} // namespace KestrinLab
