#pragma once

// Helpers of the body-plan, morphology and pattern tests: script-made
// libraries edited by raw SQL, rows read back from the file, statement
// signatures and the log lines of one test.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace KestrinLab {
class DB;
namespace Testing {

using Row = QVariantList;

// A library made by the program's script, edited by the given statements
// (run on a connection of their own with foreign keys off) before it is
// opened. The type registry is loaded from it unless it is a second library:
// loading the registry again would free the types that records of the first
// one point to.
class FixtureLibrary
{
public:
    enum Registry { LoadRegistry, KeepRegistry };
    explicit FixtureLibrary(const QString &name, const QString &edits = QString(),
                            Registry registry = LoadRegistry);
    ~FixtureLibrary();
    FixtureLibrary(const FixtureLibrary &) = delete;
    FixtureLibrary &operator=(const FixtureLibrary &) = delete;

    // Empty when the file could not be made, edited or opened.
    QString error() const { return m_error; }
    DB *db() const { return m_db; }
    QString path() const { return m_path; }

    // Read on a second connection to the file.
    QList<Row> rows(const QString &sql) const;
    QVariant value(const QString &sql) const;
    int count(const QString &table) const;
    // Every row of a table in Id order, one text per row.
    QStringList dump(const QString &table) const;
    // Runs statements on a separate connection (foreign keys off).
    bool exec(const QString &sql, QString *error = nullptr) const;
    // Runs one statement on the library's own connection, as a temporary
    // trigger that refuses its saves needs; a failure is a warning.
    bool execOnLibrary(const QString &sql) const;

private:
    QString m_path;
    QString m_error;
    DB *m_db = nullptr;
};

// "UPDATE Region SET ... WHERE Id=5" -> "UPDATE Region 5";
// "INSERT INTO Region (...)" -> "INSERT Region";
// "DELETE FROM Region WHERE Id=5" -> "DELETE Region 5".
QStringList signatures(const QStringList &statements);
// The signatures that name one of the tables.
QStringList touching(const QStringList &signatures, const QStringList &tables);

// The lines written to out.log since it was made, banner lines left out.
class LogWatch
{
public:
    LogWatch();
    QStringList lines() const;

private:
    qint64 m_start = 0;
};

// The picture as a PNG file, in its own pixel format.
QByteArray pngOf(const QImage &image);
// A small picture file of one colour.
QByteArray pngBytes(const QColor &color, int width = 4, int height = 3);
// Whether every pixel of the picture is pure red.
bool allRed(const class QPixmap &pixmap);

const QStringList &lookupTables();
// The tables of morphologies and patterns with their children and
// references, for snapshots of a file.
const QStringList &recordTables();
// Every row of the tables, one text per row, prefixed with its table.
QStringList snapshot(const FixtureLibrary &library, const QStringList &tables);

// Statements for a fixture: the gene 1 "piwi-1" and the publication 1 "Stem
// cells" (when asked), and count patterns on the morphology with Ids from
// firstId, each with one organ (organ picture 3), one image (evidence 2,
// a small blue picture), two annotated terms and one region expression
// (region type 1, 40 %).
QString patternRowsSql(int morphology, int count, int firstId = 1, bool withReferences = true);
QString hex(const QByteArray &bytes);

} // namespace Testing
} // namespace KestrinLab
