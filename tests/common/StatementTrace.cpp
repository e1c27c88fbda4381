/*
 * Hooks SQLite's statement trace onto the connection under a DB so tests can see each statement
 * the program runs. The constructor takes the raw sqlite3 handle from the Qt driver and registers
 * a static callback with this object as its context. The destructor unregisters the callback, so
 * the trace must end before the DB's connection closes. The collected texts can then be filtered
 * down to writes or to heavy reads of patterns.
 */
#include "StatementTrace.h"

#include "DB.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <QSqlDriver>
#include <QVariant>

namespace KestrinLab {
namespace Testing {

StatementTrace::StatementTrace(DB *db)
{
    const QVariant handle = db->database().driver()->handle();
    // Only a QSQLITE driver's handle is a sqlite3*. Any other driver leaves m_handle null, and
    // nothing is recorded.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        // The variant holds the pointer itself, so data() points at a sqlite3*.
        m_handle = *static_cast<sqlite3 *const *>(handle.data());
        // SQLITE_TRACE_STMT fires as each statement starts to run.
        sqlite3_trace_v2(static_cast<sqlite3 *>(m_handle), SQLITE_TRACE_STMT,
                         reinterpret_cast<int (*)(unsigned, void *, void *, void *)>(&callback),
                         this);
    }
}

StatementTrace::~StatementTrace()
{
    if (m_handle)
        sqlite3_trace_v2(static_cast<sqlite3 *>(m_handle), 0, nullptr, nullptr);
}

int StatementTrace::callback(unsigned type, void *context, void *statement, void *)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    auto *self = static_cast<StatementTrace *>(context);
    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    // Bound values are expanded into the text and whitespace is collapsed, so single-space
    // patterns such as those of signatures can match it. A failed expansion is recorded as an
    // empty string.
    self->m_statements << QString::fromUtf8(sql ? sql : "").simplified();
    sqlite3_free(sql);
    return 0;
}

QStringList StatementTrace::writes() const
{
    QStringList result;
    for (const QString &statement : m_statements) {
        // SQLite traces what a table-valued pragma runs as "-- PRAGMA ...".
        if (statement.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
            || statement.startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive)
            || statement.startsWith(QLatin1String("-- PRAGMA"), Qt::CaseInsensitive))
            continue;
        result << statement;
    }
    return result;
}

QStringList patternHeavyReads(const QStringList &statements)
{
    // Matches a full-row select of ExpressionPattern, or any statement whose FROM names one of the
    // four child tables, either directly or through a ChildKeys join over a temp table or a
    // json_each list.
    static const QRegularExpression heavy(QStringLiteral(
            "^SELECT \\* FROM ExpressionPattern WHERE|FROM (temp\\.\\S+ AS ChildKeys CROSS JOIN "
            "|json_each\\(\\?\\) AS ChildKeys CROSS JOIN )?"
            "(ExpressionPatternOrgan|ExpressionImage|AnnotatedOntologyTerm|RegionExpression)\\b"));
    QStringList found;
    for (const QString &statement : statements) {
        if (heavy.match(statement).hasMatch())
            found << statement;
    }
    return found;
}

} // namespace Testing
} // namespace KestrinLab
