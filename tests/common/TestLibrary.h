#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

namespace KestrinLab {
namespace Testing {

// Library files for tests. Names are taken relative to the current
// directory; every function returns the absolute path, or an empty string
// when the file could not be made. Fixtures are edited through SQLite
// directly, never through the program's own code.
class TestLibrary
{
public:
    // A new library as the program makes it (DB::create, createStruct and
    // ensureIndexes).
    static QString create(const QString &name);
    // The same without the indexes on the foreign keys, as other programs
    // write libraries.
    static QString createWithoutIndexes(const QString &name);
    // A library of an older (0), unknown (-1: empty Meta) or newer (2 and
    // more) structure, holding two expression patterns.
    static QString createWithVersion(const QString &name, int version);
    // A version 0 library whose update cannot run: it already has the
    // column the update adds.
    static QString createUnupdatable(const QString &name);
    // A damaged library whose schema still reads, so that the damage shows
    // only when the table is read: the table's root page overwritten.
    static QString createWithDamagedTable(const QString &name, const QString &table);
    // A library cut to half of its pages.
    static QString createTruncated(const QString &name);
    // The file's last page overwritten, which holds the rows written last;
    // false when the file has fewer than 8 pages.
    static bool damageLastPage(const QString &path);

    // A small PNG whose header declares width by height pixels: decoded as
    // it says, it would take gigabytes.
    static QByteArray pngDeclaring(quint32 width, quint32 height);

    static QByteArray bytes(const QString &path);
    static bool writeBytes(const QString &path, const QByteArray &bytes);

    // Runs statements on the file through SQLite; false with the reason in
    // error when one fails.
    static bool exec(const QString &path, const QString &sql, QString *error = nullptr);
    // The first column of every row of a query, or an empty list on failure.
    static QVariantList column(const QString &path, const QString &sql, QString *error = nullptr);
    // A value written into a statement: NULL, an int as it is, else a
    // quoted text.
    static QString literal(const QVariant &value);
    static int structVersion(const QString &path);
};

} // namespace Testing
} // namespace KestrinLab
