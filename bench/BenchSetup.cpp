/*
 * Static helpers that prepare benchmark libraries on disk: new empty libraries, writable working
 * copies of generated files, index removal, and cutting a library down to its first morphologies
 * or patterns. Statements go through run(), which prints the failing SQL and error to stderr, so
 * callers only check the flag it returns.
 */
#include "BenchSetup.h"

#include "DB.h"
#include "Schema.h"
#include "TypeRegistry.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace KestrinLab {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

std::unique_ptr<DB> BenchSetup::newLibrary(const QString &workDir, const QString &fileName)
{
    const QString path = QDir(workDir).filePath(fileName);
    // Removes a library left by an earlier run so create() starts from no file.
    QFile::remove(path);
    auto db = std::make_unique<DB>();
    if (!db->create(path) || !db->createStruct() || !TypeRegistry::instance()->load(db.get())) {
        std::fprintf(stderr, "%s: cannot make a library in %s\n",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(workDir));
        return nullptr;
    }
    return db;
}

bool BenchSetup::copyLibrary(const QString &from, const QString &to, QString *error)
{
    if (!QFileInfo::exists(from)) {
        setError(error, QStringLiteral("%1: no such library").arg(from));
        return false;
    }
    // QFile::copy does not overwrite an existing file, so the target directory is made and the old
    // copy and its journal are removed first.
    QDir().mkpath(QFileInfo(to).absolutePath());
    removeLibrary(to);
    if (!QFile::copy(from, to)) {
        setError(error, QStringLiteral("cannot copy %1 to %2").arg(from, to));
        return false;
    }
    // The generated file may be read-only; the copy must be writable because the benchmarks change
    // it.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void BenchSetup::removeLibrary(const QString &path)
{
    QFile::remove(path);
    // SQLite keeps its rollback journal next to the database under this suffix.
    QFile::remove(path + QStringLiteral("-journal"));
}

bool BenchSetup::run(DB *db, const QString &sql)
{
    QSqlQuery query(db->database());
    if (query.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

int BenchSetup::dropIndexes(DB *db)
{
    QStringList names;
    {
        // Automatic indexes have no statement: they go with their tables.
        QSqlQuery query(db->database());
        if (!query.exec(QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
            return -1;
        while (query.next())
            names << query.value(0).toString();
    }
    // The names were gathered in a scope of their own, so the SELECT is finished before the schema
    // is changed.
    for (const QString &name : qAsConst(names)) {
        QString quoted = name;
        // Embedded double quotes are doubled, as SQLite's double-quoted identifiers require.
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        if (!run(db, QStringLiteral("DROP INDEX \"%1\"").arg(quoted)))
            return -1;
    }
    // 0 when the library has no index with a statement.
    return names.size();
}

int BenchSetup::dropIndexes(const QString &path)
{
    // A connection of its own, closed before returning.
    DB db;
    if (db.open(path) != DB::Opened)
        return -1;
    const int dropped = dropIndexes(&db);
    db.close();
    return dropped;
}

bool BenchSetup::keepMorphologies(DB *db, int n)
{
    // Foreign keys are off while deleting, so rows that still name a removed morphology neither
    // refuse the delete nor have it carried over to them. For example, n = 10 keeps the ten
    // morphologies first by name.
    return run(db, QStringLiteral("PRAGMA foreign_keys = OFF"))
            && run(db,
                   QStringLiteral("DELETE FROM Morphology WHERE Id NOT IN (SELECT Id FROM "
                                  "Morphology ORDER BY Name LIMIT %1)")
                           .arg(n))
            && run(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

bool BenchSetup::keepPatterns(DB *db, int n)
{
    const char *const children[]
            = {Schema::Expression::table, Schema::ExpressionPatternOrgan::table,
               Schema::AnnotatedOntologyTerm::table, Schema::ExpressionImage::table,
               Schema::RegionExpression::table};
    bool ok = run(db, QStringLiteral("PRAGMA foreign_keys = OFF"))
            && run(db, QStringLiteral("BEGIN"))
            && run(db,
                   QStringLiteral("DELETE FROM ExpressionPattern WHERE Id NOT IN (SELECT Id FROM "
                                  "ExpressionPattern ORDER BY Id LIMIT %1)")
                           .arg(n));
    // Each child table loses the rows whose pattern was deleted; once ok is false, && skips the
    // remaining statements.
    for (const char *child : children) {
        ok = ok
                && run(db,
                       QStringLiteral("DELETE FROM \"%1\" WHERE ExpressionPattern NOT IN (SELECT "
                                      "Id FROM ExpressionPattern)")
                               .arg(QLatin1String(child)));
    }
    ok = ok && run(db, QStringLiteral("COMMIT"));
    if (!ok)
        run(db, QStringLiteral("ROLLBACK"));
    // Foreign keys are switched back on even after a rollback; the result is true only when that
    // and the work both succeeded.
    return run(db, QStringLiteral("PRAGMA foreign_keys = ON")) && ok;
}

} // namespace KestrinLab
