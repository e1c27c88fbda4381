/*
 * Records, for a test, the expanded SQL of each statement run on SQLite connections opened while a
 * ConnectionsTrace lives. The constructor registers an auto-extension that installs a statement
 * trace on every new connection. The trace callback appends simplified SQL to one shared list,
 * which statements and count read and the destructor frees.
 */
#include "ConnectionsTrace.h"

#include <sqlite3.h>

namespace KestrinLab {
namespace Testing {

namespace {

QStringList *recorded = nullptr;

int onStatement(unsigned type, void *, void *statement, void *)
{
    if (type != SQLITE_TRACE_STMT || !recorded)
        return 0;
    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    recorded->append(QString::fromUtf8(sql ? sql : "").simplified());
    sqlite3_free(sql);
    return 0;
}

int onConnection(sqlite3 *connection, const char **, const void *)
{
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &onStatement, nullptr);
    return SQLITE_OK;
}

void (*entryPoint())()
{
    return reinterpret_cast<void (*)()>(&onConnection);
}

} // namespace

ConnectionsTrace::ConnectionsTrace()
{
    // Only one instance may live at a time, since all connections write to the single shared list.
    Q_ASSERT(!recorded);
    recorded = new QStringList;
    sqlite3_auto_extension(entryPoint());
}

ConnectionsTrace::~ConnectionsTrace()
{
    sqlite3_cancel_auto_extension(entryPoint());
    delete recorded;
    recorded = nullptr;
}

QStringList ConnectionsTrace::statements() const
{
    return *recorded;
}

int ConnectionsTrace::count(const QString &text) const
{
    int n = 0;
    for (const QString &statement : qAsConst(*recorded)) {
        if (statement.contains(text))
            ++n;
    }
    return n;
}

} // namespace Testing
} // namespace KestrinLab
