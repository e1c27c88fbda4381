/*
 * Makes and damages library files for tests, either by working on the file's bytes or through a
 * raw SQLite connection opened for each call. create lets the program's DB write the schema and
 * indexes and then closes it. The other makers start from create or createWithoutIndexes, then
 * rewrite metadata, add patterns, overwrite pages or cut the file. Page arithmetic uses the file's
 * own page_size, read by a query. pngDeclaring patches the header of a real PNG and recomputes its
 * checksum.
 */
#include "TestLibrary.h"

#include "DB.h"

#include <sqlite3.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace KestrinLab {
namespace Testing {

namespace {

// The reflected CRC-32 that PNG chunks use: the register starts and ends inverted. 0u - (crc & 1)
// is all ones when the low bit is set, so the polynomial is XORed in without a branch.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Reads only column 0. NULL and unknown types become an invalid QVariant.
QVariant value(sqlite3_stmt *statement)
{
    switch (sqlite3_column_type(statement, 0)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, 0)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, 0));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, 0)),
                                   sqlite3_column_bytes(statement, 0)));
    default:
        return QVariant();
    }
}

// Steps through every row of the query, so that every page it needs is read.
bool query(const QString &path, const QString &sql, QVariantList *rows, QString *error)
{
    sqlite3 *handle = nullptr;
    // Opened read-only without the create flag, so a missing file fails instead of being made.
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY,
                              nullptr)
            == SQLITE_OK;
    sqlite3_stmt *statement = nullptr;
    if (ok)
        ok = sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &statement, nullptr)
                == SQLITE_OK;
    int rc = SQLITE_DONE;
    // Stepping stops at the first result that is not a row, and only SQLITE_DONE counts as
    // success. A damaged page met partway therefore fails the whole query, even after some rows
    // have arrived.
    while (ok && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (rows)
            rows->append(value(statement));
    }
    if (ok && rc != SQLITE_DONE)
        ok = false;
    if (!ok && error)
        *error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("cannot open");
    // Both calls accept null, so the cleanup is the same on every path.
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return ok;
}

QString withPatterns(const QString &path)
{
    // Takes create's result directly, so an empty path from a failed create passes through as
    // empty. Both patterns sit on morphology 1.
    if (path.isEmpty()
        || !TestLibrary::exec(
                path,
                QStringLiteral("INSERT INTO ExpressionPattern (Id, Morphology, Comment) "
                               "VALUES (1, 1, 'first'), (2, 1, 'second');")))
        return QString();
    return path;
}

int pageSize(const QString &path)
{
    // A failed read gives 0, which every caller treats as failure.
    const QVariantList rows = TestLibrary::column(path, QStringLiteral("PRAGMA page_size"));
    return rows.isEmpty() ? 0 : rows.first().toInt();
}

} // namespace

QString TestLibrary::create(const QString &name)
{
    // Opening the file with DB adds the indexes that createWithoutIndexes leaves out. A negative
    // result from ensureIndexes counts as failure.
    const QString path = createWithoutIndexes(name);
    if (path.isEmpty())
        return QString();
    DB db;
    if (db.open(path) != DB::Opened || db.ensureIndexes() < 0)
        return QString();
    db.close();
    return path;
}

QString TestLibrary::createWithoutIndexes(const QString &name)
{
    const QString path = QFileInfo(name).absoluteFilePath();
    // Any file of that name is removed first, so DB::create starts from nothing.
    QFile::remove(path);
    DB db;
    if (!db.create(path) || !db.createStruct())
        return QString();
    db.close();
    return path;
}

QString TestLibrary::createWithVersion(const QString &name, int version)
{
    const QString path = withPatterns(create(name));
    if (path.isEmpty())
        return QString();
    QString sql;
    // Version 0 also drops the Color column so that the file has the older structure. -1 empties
    // Meta, so no version can be read and structVersion returns -1.
    if (version == 0)
        sql = QStringLiteral("ALTER TABLE ExpressionPattern DROP COLUMN Color;"
                             "UPDATE Meta SET DBStructVer = 0;");
    else if (version == -1)
        sql = QStringLiteral("DELETE FROM Meta;");
    else
        sql = QStringLiteral("UPDATE Meta SET DBStructVer = %1;").arg(version);
    return exec(path, sql) ? path : QString();
}

QString TestLibrary::createUnupdatable(const QString &name)
{
    const QString path = withPatterns(create(name));
    if (path.isEmpty() || !exec(path, QStringLiteral("UPDATE Meta SET DBStructVer = 0;")))
        return QString();
    return path;
}

QString TestLibrary::createWithDamagedTable(const QString &name, const QString &table)
{
    // Without indexes: a lookup must meet the damaged pages themselves.
    const QString path = createWithoutIndexes(name);
    // rootpage is 1-based, so page n starts at (n - 1) * size bytes: root page 3 with 4096-byte
    // pages starts at byte 8192. The table name is pasted into the query unquoted.
    const QVariantList roots = column(
            path,
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(table));
    const int size = pageSize(path);
    if (roots.isEmpty() || size <= 0)
        return QString();
    QByteArray data = bytes(path);
    const int offset = (roots.first().toInt() - 1) * size;
    // An offset of 0 would be page 1, which holds the file header and the schema, so it is
    // refused, as is a page that runs past the end of the file.
    if (offset <= 0 || offset + size > data.size())
        return QString();
    // The page is filled with 0xff bytes, and the file keeps its size.
    data.replace(offset, size, QByteArray(size, '\xff'));
    return writeBytes(path, data) ? path : QString();
}

QString TestLibrary::createTruncated(const QString &name)
{
    const QString path = create(name);
    const int size = pageSize(path);
    if (size <= 0)
        return QString();
    const QByteArray data = bytes(path);
    // Uses integer division: 9 pages keep 9 / 2 = 4 pages. Files of fewer than 4 pages are
    // refused, so the cut leaves at least 2 pages.
    const int pages = data.size() / size;
    if (pages < 4)
        return QString();
    return writeBytes(path, data.left(pages / 2 * size)) ? path : QString();
}

bool TestLibrary::damageLastPage(const QString &path)
{
    QByteArray data = bytes(path);
    const int size = pageSize(path);
    // The file needs more than 8 pages; a file of exactly 8 pages is also refused.
    if (size <= 0 || data.size() <= 8 * size)
        return false;
    data.replace(data.size() - size, size, QByteArray(size, '\xff'));
    return writeBytes(path, data);
}

QByteArray TestLibrary::bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool TestLibrary::writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate replaces the whole file, and a short write returns false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
}

bool TestLibrary::exec(const QString &path, const QString &sql, QString *error)
{
    sqlite3 *handle = nullptr;
    // Opened read-write without the create flag, so a missing path fails instead of producing an
    // empty database.
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE,
                              nullptr)
            == SQLITE_OK;
    char *message = nullptr;
    // sqlite3_exec runs the statements of the string in turn and stops at the first error, leaving
    // the earlier ones applied.
    if (ok)
        ok = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message)
                == SQLITE_OK;
    if (!ok && error)
        *error = message ? QString::fromUtf8(message) : QStringLiteral("cannot open");
    sqlite3_free(message);
    sqlite3_close(handle);
    return ok;
}

QString TestLibrary::literal(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    // Only QVariant::Int is written bare. Other numbers, such as qlonglong or double, are quoted
    // as text. Single quotes are doubled, e.g. it's becomes 'it''s'.
    if (value.type() == QVariant::Int)
        return QString::number(value.toInt());
    return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QStringLiteral("''"))
            + QLatin1Char('\'');
}

QVariantList TestLibrary::column(const QString &path, const QString &sql, QString *error)
{
    QVariantList rows;
    if (!query(path, sql, &rows, error))
        return QVariantList();
    return rows;
}

int TestLibrary::structVersion(const QString &path)
{
    const QVariantList rows = column(path, QStringLiteral("SELECT DBStructVer FROM Meta"));
    // -1 when Meta has no row or the read fails.
    return rows.isEmpty() ? -1 : rows.first().toInt();
}

QByteArray TestLibrary::pngDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Starts from a real 8 by 8 grayscale PNG, so everything after the patched header stays valid.
    QImage(8, 8, QImage::Format_Grayscale8).save(&buffer, "PNG");
    // Signature (8), IHDR length (4), "IHDR" (4), then width and height.
    for (int i = 0; i < 4; ++i) {
        // PNG stores the size big-endian, so the top byte comes first: a width of 65536 is written
        // as 00 01 00 00.
        bytes[16 + i] = char(width >> (24 - 8 * i));
        bytes[20 + i] = char(height >> (24 - 8 * i));
    }
    // The IHDR CRC covers the 4 type bytes and the 13 data bytes, bytes 12 to 28, and is stored
    // right after them at byte 29. Recomputing it keeps the patched header consistent.
    const quint32 crc = crc32(bytes.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        bytes[29 + i] = char(crc >> (24 - 8 * i));
    return bytes;
}

} // namespace Testing
} // namespace KestrinLab
