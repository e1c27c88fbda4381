/*
 * Builds test fixtures around library files made by the program's script and reads them back.
 * FixtureLibrary makes a file through TestLibrary, applies raw SQL edits on a separate SQLite
 * connection, then opens it with DB and may load the type registry from it. Its destructor resets
 * the registry if the registry still points at that DB. Reads go through short-lived QSQLITE
 * connections to the same path, so rows, value, count, dump and snapshot see what is on disk. The
 * free helpers reduce traced statements to signatures, read out.log from a recorded offset, and
 * build PNG pictures and SQL for expression-pattern rows.
 */
#include "RecordFixtures.h"

#include "DB.h"
#include "TestLibrary.h"
#include "TypeRegistry.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace KestrinLab {
namespace Testing {

FixtureLibrary::FixtureLibrary(const QString &name, const QString &edits, Registry registry)
{
    // Each step stops at the first failure and leaves m_error set. m_db stays null when the file
    // could not be made or edited, but it is allocated and unopened when opening fails, so callers
    // check error() before using db().
    m_path = TestLibrary::create(name);
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("cannot make %1").arg(name);
        return;
    }
    // Edits run before DB opens the file, so the program meets them as if the file had been
    // written that way. The inner error text is wrapped with the library's name.
    if (!edits.isEmpty() && !exec(edits, &m_error)) {
        m_error = QStringLiteral("edit of %1 failed: %2").arg(name, m_error);
        return;
    }
    m_db = new DB;
    if (m_db->open(m_path) != DB::Opened) {
        m_error = QStringLiteral("cannot open %1").arg(name);
        return;
    }
    // KeepRegistry leaves the registry bound to whichever library loaded it before.
    if (registry == LoadRegistry)
        TypeRegistry::instance()->load(m_db);
}

FixtureLibrary::~FixtureLibrary()
{
    // The registry must not keep records of a closed library.
    if (TypeRegistry::instance()->database() == m_db)
        TypeRegistry::instance()->buildDefaults();
    // The reset comes first, so the registry is not left pointing at a deleted DB.
    delete m_db;
}

QList<Row> FixtureLibrary::rows(const QString &sql) const
{
    // The serial gives every call its own connection name, so repeated calls never reuse a name
    // that is still registered with QSqlDatabase.
    static int serial = 0;
    const QString connection = QStringLiteral("fixture-reader-%1").arg(++serial);
    QList<Row> result;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        reader.setDatabaseName(m_path);
        if (reader.open()) {
            QSqlQuery query(reader);
            if (query.exec(sql)) {
                while (query.next()) {
                    Row row;
                    // Each row holds every column in select order. A failed exec logs a warning
                    // and gives an empty list, and a failed open gives an empty list without a
                    // warning.
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i);
                    result << row;
                }
            } else {
                qWarning("fixture query failed: %s", qPrintable(sql));
            }
        }
        reader.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
}

QVariant FixtureLibrary::value(const QString &sql) const
{
    const QList<Row> result = rows(sql);
    // Takes the first column of the first row. A SELECT that matches nothing gives an invalid
    // QVariant.
    return result.isEmpty() || result.first().isEmpty() ? QVariant() : result.first().first();
}

int FixtureLibrary::count(const QString &table) const
{
    const QVariant n = value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    // -1 marks a failed query, such as one on a misspelt table, so it differs from an empty table,
    // whose COUNT(*) is 0.
    return n.isValid() ? n.toInt() : -1;
}

QStringList FixtureLibrary::dump(const QString &table) const
{
    QStringList result;
    // The table name is pasted into the SQL unquoted. The table needs an Id column for the ORDER
    // BY; otherwise the query fails and the dump is empty.
    for (const Row &row : rows(QStringLiteral("SELECT * FROM %1 ORDER BY Id").arg(table))) {
        QStringList fields;
        for (const QVariant &field : row) {
            // NULL is spelled out so that it differs from an empty text. Doubles get 17
            // significant digits so that values differing in the last bit still print differently,
            // e.g. 0.1 prints as 0.10000000000000001. Blobs print as hex.
            if (field.isNull())
                fields << QStringLiteral("NULL");
            else if (field.type() == QVariant::Double)
                fields << QString::number(field.toDouble(), 'g', 17);
            else if (field.type() == QVariant::ByteArray)
                fields << QString::fromLatin1(field.toByteArray().toHex());
            else
                fields << field.toString();
        }
        // For example, the row (3, 'head', NULL) becomes "3|head|NULL".
        result << fields.join(QLatin1Char('|'));
    }
    return result;
}

bool FixtureLibrary::exec(const QString &sql, QString *error) const
{
    // Foreign keys are switched off first, so edits may insert children before their parents or
    // leave references dangling.
    return TestLibrary::exec(m_path, QStringLiteral("PRAGMA foreign_keys = false;") + sql, error);
}

bool FixtureLibrary::execOnLibrary(const QString &sql) const
{
    // Runs on the library's own connection, so the statement shares that session; temporary
    // objects, for example, are visible only there.
    QSqlQuery query(m_db->database());
    if (query.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

QStringList signatures(const QStringList &statements)
{
    // Each pattern must match the whole statement, so an UPDATE or DELETE that is not keyed by a
    // trailing Id=number keeps its full text. INSERT also accepts a quoted name, e.g. "INSERT INTO
    // 'Region' (Id) VALUES (1)" gives "INSERT Region".
    static const QRegularExpression update(
            QStringLiteral("^UPDATE (\\w+) SET .* WHERE Id=(\\d+)$"));
    static const QRegularExpression insert(QStringLiteral("^INSERT INTO '?(\\w+)"));
    static const QRegularExpression remove(QStringLiteral("^DELETE FROM (\\w+) WHERE Id=(\\d+)$"));
    QStringList result;
    for (const QString &statement : statements) {
        QRegularExpressionMatch m;
        // The patterns are tried in the order UPDATE, INSERT, DELETE. Anything else, such as BEGIN
        // or COMMIT, passes through unchanged.
        if ((m = update.match(statement)).hasMatch())
            result << QStringLiteral("UPDATE ") + m.captured(1) + QLatin1Char(' ') + m.captured(2);
        else if ((m = insert.match(statement)).hasMatch())
            result << QStringLiteral("INSERT ") + m.captured(1);
        else if ((m = remove.match(statement)).hasMatch())
            result << QStringLiteral("DELETE ") + m.captured(1) + QLatin1Char(' ') + m.captured(2);
        else
            result << statement;
    }
    return result;
}

QStringList touching(const QStringList &signatures, const QStringList &tables)
{
    QStringList result;
    for (const QString &signature : signatures) {
        const QStringList words = signature.split(QLatin1Char(' '));
        // The second word is a signature's table. A statement that was not reduced is judged by
        // its own second word, e.g. "DELETE FROM Region WHERE Name='x'" has FROM there and is
        // dropped.
        if (words.size() >= 2 && tables.contains(words.at(1)))
            result << signature;
    }
    return result;
}

// Records the size of out.log at construction, so lines() reads only what is appended afterwards.
// A missing file has size 0, so all of its later contents count.
LogWatch::LogWatch()
    : m_start(QFileInfo(QStringLiteral("out.log")).size())
{ }

QStringList LogWatch::lines() const
{
    QFile file(QStringLiteral("out.log"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Seeking by byte offset relies on the log only growing. The text is split on newlines, and
    // empty lines are dropped.
    file.seek(m_start);
    QStringList result;
    const QStringList all
            = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : all) {
        if (!line.contains(QLatin1String("LOG START")))
            result << line;
    }
    return result;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pngBytes(const QColor &color, int width, int height)
{
    // RGB32 has no alpha channel, so a translucent colour is stored opaque.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return pngOf(image);
}

bool allRed(const QPixmap &pixmap)
{
    // Converting to RGB32 makes pixel() comparable with qRgb, which has full alpha, whatever the
    // source format was. A null pixmap counts as not red.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 0, 0))
                return false;
        }
    }
    return true;
}

const QStringList &lookupTables()
{
    static const QStringList tables {QStringLiteral("RegionType"), QStringLiteral("SpotOrganType"),
                                     QStringLiteral("LineOrganType"),
                                     QStringLiteral("OrganExpression"), QStringLiteral("Evidence")};
    return tables;
}

const QStringList &recordTables()
{
    static const QStringList tables {QStringLiteral("Morphology"),
                                     QStringLiteral("Species"),
                                     QStringLiteral("Region"),
                                     QStringLiteral("RegionsLink"),
                                     QStringLiteral("RegionParam"),
                                     QStringLiteral("Organ"),
                                     QStringLiteral("SpotOrgan"),
                                     QStringLiteral("LineOrgan"),
                                     QStringLiteral("MorphologyImage"),
                                     QStringLiteral("ExpressionPattern"),
                                     QStringLiteral("ExpressionPatternOrgan"),
                                     QStringLiteral("ExpressionImage"),
                                     QStringLiteral("AnnotatedOntologyTerm"),
                                     QStringLiteral("RegionExpression"),
                                     QStringLiteral("Gene"),
                                     QStringLiteral("Publication")};
    return tables;
}

// Rows are grouped by table in the given order, then by Id, e.g. "Region:5|…". Snapshots taken
// before and after an action can then be compared as plain lists.
QStringList snapshot(const FixtureLibrary &library, const QStringList &tables)
{
    QStringList result;
    for (const QString &table : tables) {
        for (const QString &row : library.dump(table))
            result << table + QLatin1Char(':') + row;
    }
    return result;
}

QString hex(const QByteArray &bytes)
{
    // An SQLite blob literal: the bytes 0x01 0xab give X'01ab'.
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

// Every pattern points at gene 1 and publication 1, which this call inserts only when
// withReferences is true. A second batch passes false so that those Ids are not inserted twice.
QString patternRowsSql(int morphology, int count, int firstId, bool withReferences)
{
    QString sql;
    if (withReferences)
        sql += QStringLiteral("INSERT INTO Gene (Id, Name, UniprotId) VALUES (1, 'piwi-1', 'P1');"
                              "INSERT INTO Publication (Id, Title, URL, Year) "
                              "VALUES (1, 'Stem cells', 'http://example.org', 2005);");
    // One blue picture is encoded once and reused as both the drawing and the image data of every
    // pattern.
    const QString picture = hex(pngBytes(Qt::blue));
    // Ids run from firstId to firstId + count - 1: firstId 3 with count 2 gives patterns 3 and 4,
    // and count 0 adds none.
    for (int id = firstId; id < firstId + count; ++id) {
        sql += QStringLiteral("INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, "
                              "Comment, Drawing, Color) VALUES (%1, %2, 1, 1, 'pattern %1', %3, "
                              "'#ff0000');")
                       .arg(id)
                       .arg(morphology)
                       .arg(picture);
        sql += QStringLiteral("INSERT INTO ExpressionPatternOrgan (ExpressionPattern, "
                              "OrganExpression) VALUES (%1, 3);")
                       .arg(id);
        sql += QStringLiteral("INSERT INTO ExpressionImage (Name, ExpressionPattern, Caption, "
                              "Republishable, Evidence, Data) VALUES ('figure %1', %1, "
                              "'caption %1', 2, 2, %2);")
                       .arg(id)
                       .arg(picture);
        // Both rows are inserted in one statement, so each pattern gets exactly two terms.
        sql += QStringLiteral("INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, "
                              "TermName) VALUES (%1, 'PLANA:0000101', 'head'), "
                              "(%1, 'PLANA:0000102', 'tail');")
                       .arg(id);
        sql += QStringLiteral("INSERT INTO RegionExpression (ExpressionPattern, RegionType, "
                              "Percentage) VALUES (%1, 1, 40);")
                       .arg(id);
    }
    return sql;
}

} // namespace Testing
} // namespace KestrinLab
