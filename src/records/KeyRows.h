#pragma once

#include <memory>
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
// The keys are kept as SQLite's UTF-8 text, in a few large blocks, and made
// strings when asked for: most of a comparison's keys are never looked at.
class KeyRows
{
public:
    KeyRows(DB *db, const QString &sql);
    KeyRows(const KeyRows &) = delete;
    KeyRows &operator=(const KeyRows &) = delete;

    // False when the statement could not run or gives fewer than two columns.
    bool ran() const { return m_ran; }
    // The failure of a step; invalid when every row was read.
    QSqlError lastError() const { return m_error; }
    int size() const { return int(m_rows.size()); }
    // A row without id or key.
    bool isNull(int row) const { return m_rows[size_t(row)].null; }
    int id(int row) const { return m_rows[size_t(row)].id; }
    QString key(int row) const
    {
        const Row &r = m_rows[size_t(row)];
        return QString::fromUtf8(r.text, r.size);
    }

private:
    struct Row
    {
        int id;
        bool null;
        int size;
        const char *text;
    };

    static QVariant value(sqlite3_stmt *statement, int column);
    // A copy of the text that lasts as long as the rows.
    const char *keep(const char *text, int size);

    std::vector<Row> m_rows;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    int m_blockFree = 0;
    char *m_blockEnd = nullptr;
    bool m_ran = false;
    QSqlError m_error;
};

} // namespace KestrinLab
