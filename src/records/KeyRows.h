#pragma once

#include <vector>

#include <QSqlError>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace KestrinLab {

class DB;

// The (id, key) rows of one statement, read with SQLite's own steps on the
// library's connection: column 0 is the id, column 1 the key, and no other
// column is read. Values read as a model of the same statement gives them.
class KeyRows
{
public:
    KeyRows(DB *db, const QString &sql);

    // False when the statement could not run or gives fewer than two columns.
    bool ran() const { return m_ran; }
    // The failure of a step; invalid when every row was read.
    QSqlError lastError() const { return m_error; }
    int size() const { return int(m_rows.size()); }
    // A row without id or key.
    bool isNull(int row) const { return m_rows[size_t(row)].null; }
    int id(int row) const { return m_rows[size_t(row)].id; }
    const QString &key(int row) const { return m_rows[size_t(row)].key; }

private:
    struct Row
    {
        int id;
        bool null;
        QString key;
    };

    static QVariant value(sqlite3_stmt *statement, int column);

    std::vector<Row> m_rows;
    bool m_ran = false;
    QSqlError m_error;
};

} // namespace KestrinLab
