#pragma once

#include <QtGlobal>

namespace KestrinLab {

class DB;

// Counts the statements SQLite starts and the rows it returns on one
// connection while it exists: shows how much of the file an operation reads.
class StatementCounter
{
public:
    explicit StatementCounter(DB *db);
    ~StatementCounter();

    qint64 statements() const { return m_statements; }
    qint64 rows() const { return m_rows; }

private:
    static int callback(unsigned type, void *context, void *statement, void *unused);

    void *m_handle = nullptr;
    qint64 m_statements = 0;
    qint64 m_rows = 0;
};

} // namespace KestrinLab
