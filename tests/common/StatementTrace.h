#pragma once

#include <QString>
#include <QStringList>

namespace KestrinLab {
class DB;
namespace Testing {

// Records every statement SQLite runs on a DB's connection, as the text of
// the statement with its bound values expanded.
class StatementTrace
{
public:
    explicit StatementTrace(DB *db);
    ~StatementTrace();

    void clear() { m_statements.clear(); }
    QStringList statements() const { return m_statements; }
    // The statements that change the file or its transaction: no SELECT and
    // no PRAGMA.
    QStringList writes() const;

private:
    static int callback(unsigned type, void *context, void *statement, void *unused);
    void *m_handle = nullptr;
    QStringList m_statements;
};

// The statements that read an expression pattern's drawing or its child
// rows: none of them belongs to a pattern read without them.
QStringList patternHeavyReads(const QStringList &statements);

} // namespace Testing
} // namespace KestrinLab
