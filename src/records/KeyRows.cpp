/*
 * Runs one statement straight through the SQLite C API on the connection behind the Qt driver, and
 * keeps columns 0 and 1 of each row. The constructor finds the raw handle, prepares the statement,
 * steps through all rows and finalizes. Any failure goes into m_error and is passed to
 * DB::noteError. Ids go into the Row vector, and the key bytes are copied by keep() into blocks
 * the object owns, so each Row's text pointer lives as long as the KeyRows. value() converts the
 * columns that the fast path does not take.
 */
#include "KeyRows.h"

#include "DB.h"
#include "ScanPageCache.h"

#include <cstring>
#include <sqlite3.h>

#include <QSqlDriver>

namespace KestrinLab {

KeyRows::KeyRows(DB *db, const QString &sql)
{
    sqlite3 *connection = nullptr;
    if (db && db->database().isOpen()) {
        const QVariant handle = db->database().driver()->handle();
        // The type-name check makes sure the handle really is a sqlite3 pointer before it is cast.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            connection = *static_cast<sqlite3 *const *>(handle.data());
    }
    // This covers a null db, a closed database and a driver that is not SQLite's.
    if (!connection) {
        m_error = QSqlError(QStringLiteral("Driver not loaded"), QString(),
                            QSqlError::ConnectionError);
        if (db)
            db->noteError(m_error);
        return;
    }
    // Worded as the Qt driver words its failures.
    auto failure = [connection](int code, const char *step) {
        return QSqlError(QString::fromLatin1(step), QString::fromUtf8(sqlite3_errmsg(connection)),
                         QSqlError::StatementError, QString::number(code & 0xff));
    };
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    // The length passed includes the terminating NUL of the UTF-8 buffer.
    const int prepared = sqlite3_prepare_v2(connection, text.constData(), text.size() + 1,
                                            &statement, nullptr);
    // A statement that is only whitespace or a comment prepares with SQLITE_OK but a null
    // statement; fewer than two columns means there is no key to read.
    if (prepared != SQLITE_OK || !statement || sqlite3_column_count(statement) < 2) {
        m_error = prepared != SQLITE_OK
                ? failure(prepared, "Unable to execute statement")
                : QSqlError(QStringLiteral("Unable to execute statement"),
                            QStringLiteral("no key columns"), QSqlError::StatementError);
        // Finalizing a null statement does nothing, so the failed-prepare path can call it without
        // a check.
        sqlite3_finalize(statement);
        // db is non-null here, because a connection was found only through it.
        db->noteError(m_error);
        return;
    }
    // This is set before stepping, so a fetch error partway through still leaves ran() true, with
    // the rows read up to that point.
    m_ran = true;
    const ScanPageCache cache(connection);
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        // An integer id and a text key, as nearly every row has them, are
        // taken as they are; anything else as the model converts it.
        if (sqlite3_column_type(statement, 0) == SQLITE_INTEGER
            && sqlite3_column_type(statement, 1) == SQLITE_TEXT) {
            const int size = sqlite3_column_bytes(statement, 1);
            m_rows.push_back(
                    {int(sqlite3_column_int64(statement, 0)), false, size,
                     keep(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)),
                          size)});
            continue;
        }
        // Example: an id stored as text "7" becomes 7, and a key stored as integer 42 becomes
        // "42". A NULL id or key marks the row as null; a NULL key keeps size 0 and the empty
        // text.
        const QVariant id = value(statement, 0);
        const QVariant key = value(statement, 1);
        const QByteArray text = key.toString().toUtf8();
        m_rows.push_back({id.toInt(), id.isNull() || key.isNull(), int(text.size()),
                          keep(text.constData(), int(text.size()))});
    }
    // Any end other than SQLITE_DONE (for example SQLITE_BUSY) keeps the rows already read; the
    // error code keeps only the primary result code (code & 0xff).
    if (result != SQLITE_DONE) {
        m_error = failure(result, "Unable to fetch row");
        db->noteError(m_error);
    }
    sqlite3_finalize(statement);
}

// The copies are not NUL-terminated; key() uses the stored size to read them.
const char *KeyRows::keep(const char *text, int size)
{
    // Blocks of 256 KiB; a longer key has a block of its own.
    const int blockSize = 256 * 1024;
    // An empty key gets a static empty string and takes no space in the blocks.
    if (size <= 0)
        return "";
    if (size > m_blockFree) {
        // Example: a 70000-byte key is over 65536, so it gets a block of exactly its size and the
        // current block keeps its free space. A 100-byte key with 50 bytes free starts a new 256
        // KiB block, and those 50 bytes are left unused.
        if (size > blockSize / 4) {
            m_blocks.emplace_back(new char[size_t(size)]);
            memcpy(m_blocks.back().get(), text, size_t(size));
            return m_blocks.back().get();
        }
        m_blocks.emplace_back(new char[blockSize]);
        m_blockEnd = m_blocks.back().get() + blockSize;
        m_blockFree = blockSize;
    }
    // The first unused byte of the current block.
    char *copy = m_blockEnd - m_blockFree;
    memcpy(copy, text, size_t(size));
    m_blockFree -= size;
    return copy;
}

QVariant KeyRows::value(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
    case SQLITE_BLOB: {
        const int size = sqlite3_column_bytes(statement, column);
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)), size);
    }
    default:
        // A NULL column gives a null string-typed QVariant, so isNull() is true and toString() is
        // empty.
        return QVariant(QVariant::String);
    }
}

} // namespace KestrinLab
