/*
 * Builds a test library through TestLibrary, fills it with a fixed set of records and then damages
 * it in one of two ways chosen by `damage`. Any text other than damagedRegionPage is run on the
 * file as SQL. damagedRegionPage instead grows the Region table and overwrites the file's last
 * page with 0xff bytes. Each failure returns an empty path.
 */
#include "DamagedLibrary.h"

#include "TestLibrary.h"

#include <QByteArray>
#include <QVariantList>

namespace KestrinLab {
namespace Testing {

const char *const DamagedLibrary::damagedRegionPage = "damaged Region page";

namespace {

// Pattern 1 gets one region expression row and pattern 2 gets none. Both patterns point at gene 1,
// publication 1 and morphology 1.
const char *const records
        = "INSERT INTO Gene (Id, Name) VALUES (1, 'wnt');"
          "INSERT INTO Publication (Id, Title) VALUES (1, 'Worms');"
          "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment) "
          "VALUES (1, 1, 1, 1, 'first'), (2, 1, 1, 1, 'second');"
          "INSERT INTO RegionExpression (ExpressionPattern, RegionType, Percentage) "
          "VALUES (1, 1, 50);";

int firstValue(const QString &path, const QString &sql)
{
    const QVariantList values = TestLibrary::column(path, sql);
    return values.isEmpty() ? -1 : values.first().toInt();
}

} // namespace

QString DamagedLibrary::create(const QString &name, const QString &damage, QString *error)
{
    // The comparison is by text, not by pointer, so a caller passing its own copy of the marker
    // string still selects page damage.
    const bool page = damage == QLatin1String(damagedRegionPage);
    const QString path = TestLibrary::create(name);
    if (path.isEmpty()) {
        *error = QStringLiteral("no library made");
        return QString();
    }
    if (!TestLibrary::exec(path, QString::fromLatin1(records), error))
        return QString();
    if (!page)
        return TestLibrary::exec(path, damage, error) ? path : QString();

    // The wild type's regions fill many pages; the last ones are damaged.
    QString grow = QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                  "WHERE x < 3000) INSERT INTO Region (Morphology, Type) "
                                  "SELECT 1, 1 FROM n;");
    // The recursive CTE counts x from 1 to 3000, adding 3000 Region rows with morphology 1 and
    // type 1.
    if (!TestLibrary::exec(path, grow, error))
        return QString();
    const int size = firstValue(path, QStringLiteral("PRAGMA page_size"));
    const int pages = firstValue(path, QStringLiteral("PRAGMA page_count"));
    QByteArray data = TestLibrary::bytes(path);
    // The file must be exactly page_size × page_count bytes and hold at least 8 pages. For
    // example, with 4096-byte pages and 20 pages it must be 81920 bytes.
    if (size <= 0 || pages < 8 || data.size() != size * pages) {
        *error = QStringLiteral("unexpected file layout");
        return QString();
    }
    // The last page written holds the last regions (or their index).
    data.replace((pages - 1) * size, size, QByteArray(size, '\xff'));
    if (!TestLibrary::writeBytes(path, data)) {
        *error = QStringLiteral("cannot write the damaged file");
        return QString();
    }
    return path;
}

} // namespace Testing
} // namespace KestrinLab
