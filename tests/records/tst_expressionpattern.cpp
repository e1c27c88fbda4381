/*
 * Exercises ExpressionPattern against fixture libraries: loading a pattern with its gene,
 * publication, drawing and four kinds of child rows, saving new and edited patterns, copying with
 * and without row ids, erasing, equality, and how a failure inside one save rolls back. Each test
 * builds a FixtureLibrary, mostly seeded by patternRowsSql, constructs patterns from its DB and
 * then inspects the database through raw queries, whole-table snapshots, or the write signatures a
 * StatementTrace records during submit. Helpers in the anonymous namespace turn a pattern's stored
 * row and child rows into values that can be compared across patterns and libraries.
 */
#include "AnnotatedOntologyTerm.h"
#include "DB.h"
#include "Evidence.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternOrgan.h"
#include "Gene.h"
#include "Morphology.h"
#include "OrganExpression.h"
#include "Publication.h"
#include "RecordFixtures.h"
#include "RegionExpression.h"
#include "RegionType.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <memory>

#include <QPixmap>
#include <QScopedPointer>
#include <QSqlQuery>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// The four child tables that hold rows of a pattern, each tied back to it by an ExpressionPattern
// column as the childRows queries show; snapshots over these catch any child write.
const QStringList childTables {
        QStringLiteral("ExpressionPatternOrgan"), QStringLiteral("ExpressionImage"),
        QStringLiteral("AnnotatedOntologyTerm"), QStringLiteral("RegionExpression")};

// The pattern table followed by its child tables, for snapshots that must show a submit changed
// nothing at all.
const QStringList patternTables = QStringList {QStringLiteral("ExpressionPattern")} + childTables;

// The rows of a pattern's children without their own ids, one text per row.
QStringList childRows(const FixtureLibrary &library, int pattern)
{
    QStringList result;
    // Each query tags its rows with a literal kind so rows of different tables never match by
    // chance, leaves out Id and the ExpressionPattern key so a copy's rows equal the original's,
    // orders by Id so rows compare in insertion order, and uses hex(Data) to turn image bytes into
    // text.
    const QStringList queries {
            QStringLiteral("SELECT 'organ', OrganExpression FROM ExpressionPatternOrgan WHERE "
                           "ExpressionPattern = %1 ORDER BY Id"),
            QStringLiteral("SELECT 'image', Name, Caption, Republishable, Evidence, hex(Data) FROM "
                           "ExpressionImage WHERE ExpressionPattern = %1 ORDER BY Id"),
            QStringLiteral("SELECT 'term', OntologyTerm, TermName FROM AnnotatedOntologyTerm WHERE "
                           "ExpressionPattern = %1 ORDER BY Id"),
            QStringLiteral("SELECT 'region', RegionType, Percentage FROM RegionExpression WHERE "
                           "ExpressionPattern = %1 ORDER BY Id")};
    // Tables are read in this fixed order, so the list gives organs, then images, then terms, then
    // regions; a pattern seeded by patternRowsSql yields one organ, one image, two terms and one
    // region, the five rows the tests count.
    for (const QString &query : queries) {
        // An id with no pattern yields no rows, so the result is empty, as
        // eraseKeepsGeneAndPublication expects after erasing.
        for (const Row &row : library.rows(query.arg(pattern))) {
            QStringList fields;
            // NULL is written as the word NULL so it differs from an empty string; fields are
            // joined with '|', so a term row reads 'term|<OntologyTerm>|<TermName>'.
            for (const QVariant &field : row)
                fields << (field.isNull() ? QStringLiteral("NULL") : field.toString());
            result << fields.join(QLatin1Char('|'));
        }
    }
    return result;
}

// Stored columns of one pattern row in fixed positions that the tests index: 0 Morphology, 1 Gene,
// 2 Publication, 3 Comment, 4 drawing as hex, 5 Color. For an unknown id value(0) gives a default,
// empty Row.
Row patternRow(const FixtureLibrary &library, int id)
{
    return library
            .rows(QStringLiteral("SELECT Morphology, Gene, Publication, Comment, hex(Drawing), "
                                 "Color FROM ExpressionPattern WHERE Id = %1")
                          .arg(id))
            .value(0);
}

// A pattern with a new gene and publication of its own on the given morphology.
ExpressionPattern *newPattern(Morphology *morphology, const QString &gene)
{
    // The caller owns the returned pattern; the tests keep it in a QScopedPointer or pass it to
    // Morphology::addExpressionPattern.
    auto *pattern = new ExpressionPattern(morphology);
    // Gene and publication are fresh records with no ids, so the first submit of the pattern has
    // to insert both, as newPatternStoresGreen checks.
    auto *g = new Gene;
    g->setName(gene);
    pattern->setGene(g);
    auto *publication = new Publication;
    publication->setTitle(QStringLiteral("About ") + gene);
    publication->setYear(2010);
    pattern->setPublication(publication);
    return pattern;
}

} // namespace

// Qt Test case: each private slot is a test function, and each *_data slot supplies the rows that
// the test of the same name reads with QFETCH.
class TestExpressionPattern : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void loadReadsRowsAndChildren();
    void newPatternStoresGreen();
    void colourIsStoredWithoutAlpha_data();
    void colourIsStoredWithoutAlpha();
    void equality_data();
    void equality();
    void removedImageStaysUntilSaved();
    void removeTermOfAnotherPattern();
    void copyWithoutIdsInsertsOneNewPattern();
    void copyWithIdsNamesTheSameRows();
    void eraseKeepsGeneAndPublication();
    void undecodableImageIsRedPlaceholder_data();
    void undecodableImageIsRedPlaceholder();
    void selfLoadedMorphologyOutlivesItsLoader();
    void selfLoadedMorphologyIsReleased();
    void unchangedGeneCopyDoesNotRevertEdit();
    void referencesOfAnotherLibraryAreInsertedThere();
    void savingWritesNoLookupRow_data();
    void savingWritesNoLookupRow();
    void loadingOnePatternSkipsSiblings();
    void failedChildFailsWholeSave_data();
    void failedChildFailsWholeSave();
    void failedCommitIsAFailure();
    void unknownLookupIdReadsAsNone_data();
    void unknownLookupIdReadsAsNone();
};

// Qt Test calls this after every test function and data row; rebuilding the defaults keeps
// positional lookups such as evidences().at(1) and regionTypes().at(0) referring to the default
// registry lists in each test.
void TestExpressionPattern::cleanup()
{
    TypeRegistry::instance()->buildDefaults();
}

// Loads pattern 2 from a library seeded for morphology 79 with two patterns, and checks each field
// and child against the seed values, that every annotated term points back to the loading pattern,
// and that no transaction is left open.
void TestExpressionPattern::loadReadsRowsAndChildren()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(79, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(2, library.db());
    QCOMPARE(pattern.id(), 2);
    QVERIFY(pattern.morphology());
    QCOMPARE(pattern.morphology()->id(), 79);
    QCOMPARE(pattern.gene()->id(), 1);
    QCOMPARE(pattern.gene()->name(), QStringLiteral("piwi-1"));
    QCOMPARE(pattern.publication()->title(), QStringLiteral("Stem cells"));
    QCOMPARE(pattern.comment(), QStringLiteral("pattern 2"));
    QCOMPARE(pattern.color(), QColor(255, 0, 0));
    QVERIFY(pattern.hasDrawing());
    QCOMPARE(pattern.drawing(), pngBytes(Qt::blue));
    QCOMPARE(pattern.organs().size(), 1);
    QCOMPARE(pattern.organs().first()->organExpression()->name(),
             QStringLiteral("Definitive Pharynx"));
    QCOMPARE(pattern.images().size(), 1);
    const ExpressionImage *image = pattern.images().first();
    QCOMPARE(image->name(), QStringLiteral("figure 2"));
    QCOMPARE(image->caption(), QStringLiteral("caption 2"));
    QCOMPARE(image->republishable(), 2);
    // Evidence and region type are compared as pointers to the registry's own entries, so loading
    // must hand out the shared registry objects.
    QCOMPARE(image->evidence(), TypeRegistry::instance()->evidences().at(1));
    // The stored picture decodes to 4x3, unlike the 100x100 placeholder used for data that cannot
    // be decoded.
    QCOMPARE(image->pixmap().size(), QSize(4, 3));
    QCOMPARE(pattern.annotatedTerms().size(), 2);
    QCOMPARE(pattern.annotatedTerms().at(1)->ontologyTerm(), QStringLiteral("PLANA:0000102"));
    QCOMPARE(pattern.annotatedTerms().at(1)->termName(), QStringLiteral("tail"));
    QCOMPARE(pattern.regionExpressions().size(), 1);
    QCOMPARE(pattern.regionExpressions().first()->regionType(),
             TypeRegistry::instance()->regionTypes().at(0));
    QCOMPARE(pattern.regionExpressions().first()->percentage(), 40);
    for (const AnnotatedOntologyTerm *term : pattern.annotatedTerms())
        QCOMPARE(term->pattern(), &pattern);
    // Depth 0 means loading left no transaction open.
    QCOMPARE(library.db()->depth(), 0);
}

// A new pattern without a drawing and with no colour set is stored with #00ff00, its new gene and
// publication are inserted, and the row refers to their new ids; the unseeded library ends with
// exactly one publication.
void TestExpressionPattern::newPatternStoresGreen()
{
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    Morphology wildType(92, db);
    QScopedPointer<ExpressionPattern> pattern(newPattern(&wildType, QStringLiteral("wnt-1")));
    QVERIFY(!pattern->hasDrawing());
    pattern->setComment(QStringLiteral("posterior"));
    // submit returns the pattern's row id, positive on success; the failure tests show 0 for a
    // failed save.
    const int id = pattern->submit(db);
    QVERIFY(id > 0);
    const Row row = patternRow(library, id);
    QCOMPARE(row.at(0).toInt(), 92);
    QCOMPARE(row.at(1).toInt(), pattern->gene()->id());
    QCOMPARE(row.at(2).toInt(), pattern->publication()->id());
    QCOMPARE(row.at(3).toString(), QStringLiteral("posterior"));
    // Column 5 is Color, stored as #rrggbb text.
    QCOMPARE(row.at(5).toString(), QStringLiteral("#00ff00"));
    QCOMPARE(library.value(QStringLiteral("SELECT Name FROM Gene WHERE Id = %1")
                                   .arg(row.at(1).toInt()))
                     .toString(),
             QStringLiteral("wnt-1"));
    QCOMPARE(library.count("Publication"), 1);
}

// Each row pairs a colour with the text expected in the Color column: alpha is dropped and hex
// digits are lower-case, so QColor(0x12, 0x34, 0xab, 0x80) is stored as #1234ab and
// Qt::transparent, black with alpha 0, as #000000.
void TestExpressionPattern::colourIsStoredWithoutAlpha_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("stored");
    QTest::newRow("half transparent") << QColor(0x12, 0x34, 0xab, 0x80) << "#1234ab";
    QTest::newRow("nearly transparent red") << QColor(255, 0, 0, 10) << "#ff0000";
    QTest::newRow("transparent") << QColor(Qt::transparent) << "#000000";
    QTest::newRow("upper-case name") << QColor(QStringLiteral("#ABCDEF")) << "#abcdef";
    QTest::newRow("opaque") << QColor(1, 2, 3) << "#010203";
}

// Checks the stored text is exactly 7 characters, so no alpha digits are written, and that
// reloading gives an opaque colour, alpha 255, whatever alpha was set.
void TestExpressionPattern::colourIsStoredWithoutAlpha()
{
    QFETCH(QColor, color);
    QFETCH(QString, stored);
    FixtureLibrary library(QStringLiteral("a.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology wildType(1, library.db());
    QScopedPointer<ExpressionPattern> pattern(newPattern(&wildType, QStringLiteral("gene")));
    pattern->setColor(color);
    const int id = pattern->submit(library.db());
    QVERIFY(id > 0);
    const QString text = patternRow(library, id).at(5).toString();
    QCOMPARE(text, stored);
    QCOMPARE(text.size(), 7);
    ExpressionPattern loaded(id, library.db());
    QCOMPARE(loaded.color(), QColor(stored));
    QCOMPARE(loaded.color().alpha(), 255);
}

// Each row names one edit made to a copy of pattern 1 and whether the copy should still equal the
// original: colour and morphology do not count for equality, while comment, gene, publication,
// drawing, every child field and the order of annotated terms do.
void TestExpressionPattern::equality_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("equal");
    QTest::newRow("copy") << "" << true;
    QTest::newRow("colour") << "color" << true;
    QTest::newRow("morphology") << "morphology" << true;
    QTest::newRow("comment") << "comment" << false;
    QTest::newRow("gene name") << "geneName" << false;
    QTest::newRow("gene identifier") << "geneId" << false;
    QTest::newRow("publication title") << "title" << false;
    QTest::newRow("publication year") << "year" << false;
    QTest::newRow("drawing") << "drawing" << false;
    QTest::newRow("annotated terms swapped") << "termOrder" << false;
    QTest::newRow("annotated term name") << "termName" << false;
    QTest::newRow("one term more") << "termMore" << false;
    QTest::newRow("organ picture") << "organ" << false;
    QTest::newRow("same organ picture, the registry's record") << "organSame" << true;
    QTest::newRow("image caption") << "caption" << false;
    QTest::newRow("image name") << "imageName" << false;
    QTest::newRow("image evidence") << "evidence" << false;
    QTest::newRow("image republishable") << "republishable" << false;
    QTest::newRow("image bytes") << "imageData" << false;
    QTest::newRow("region expression percentage") << "percentage" << false;
    QTest::newRow("region expression type") << "regionType" << false;
}

void TestExpressionPattern::equality()
{
    QFETCH(QString, change);
    QFETCH(bool, equal);
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    TypeRegistry *registry = TypeRegistry::instance();
    ExpressionPattern pattern(1, library.db());
    Morphology other(79, library.db());
    // The copy is made without ids (false) on the same morphology, so it starts equal to the
    // original but with child objects of its own to edit.
    ExpressionPattern copy(pattern, pattern.morphology(), false);
    // The image is taken from the copy, so the image cases change only the copy's child.
    ExpressionImage *image = copy.images().first();
    if (change == QLatin1String("color")) {
        copy.setColor(Qt::blue);
    } else if (change == QLatin1String("morphology")) {
        copy.setMorphology(&other);
    } else if (change == QLatin1String("comment")) {
        copy.setComment(copy.comment() + QLatin1Char(' '));
    } else if (change == QLatin1String("geneName")) {
        copy.gene()->setName(QStringLiteral("piwi-2"));
    } else if (change == QLatin1String("geneId")) {
        copy.gene()->setGenBankId(QStringLiteral("AB1"));
    } else if (change == QLatin1String("title")) {
        copy.publication()->setTitle(QStringLiteral("Stem Cells"));
    } else if (change == QLatin1String("year")) {
        copy.publication()->setYear(2006);
    } else if (change == QLatin1String("drawing")) {
        copy.setDrawingBytes(pngBytes(Qt::blue, 4, 4));
    } else if (change == QLatin1String("termOrder")) {
        // Removing the first term and adding it back with the same values puts it last, so only
        // the order differs from the original.
        AnnotatedOntologyTerm *first = copy.annotatedTerms().first();
        const QString term = first->ontologyTerm(), name = first->termName();
        QVERIFY(copy.removeAnnotatedTerm(first));
        copy.addAnnotatedTerm(term, name);
    } else if (change == QLatin1String("termName")) {
        copy.annotatedTerms().first()->setTermName(QStringLiteral("Head"));
    } else if (change == QLatin1String("termMore")) {
        copy.addAnnotatedTerm(QStringLiteral("PLANA:0000103"), QStringLiteral("trunk"));
    } else if (change == QLatin1String("organ")) {
        copy.organs().first()->setOrganExpression(registry->organExpressions().at(1));
    } else if (change == QLatin1String("organSame")) {
        // Entry 2 is the organ record the fixture already refers to, so the copy stays equal;
        // entry 1 in the case above is a different one.
        copy.organs().first()->setOrganExpression(registry->organExpressions().at(2));
    } else if (change == QLatin1String("caption")) {
        image->setCaption(QStringLiteral("other caption"));
    } else if (change == QLatin1String("imageName")) {
        image->setName(QStringLiteral("figure 1b"));
    } else if (change == QLatin1String("evidence")) {
        image->setEvidence(registry->evidences().at(2));
    } else if (change == QLatin1String("republishable")) {
        image->setRepublishable(1);
    } else if (change == QLatin1String("imageData")) {
        image->setData(pngBytes(Qt::blue, 4, 4));
    } else if (change == QLatin1String("percentage")) {
        copy.regionExpressions().first()->setPercentage(41);
    } else if (change == QLatin1String("regionType")) {
        copy.regionExpressions().first()->setRegionType(registry->regionTypes().at(1));
    } else {
        // The empty change leaves the copy as made, for the plain copy row.
        QVERIFY(change.isEmpty());
    }
    // Equality is checked in both directions and against !=, so the operators must agree with each
    // other and be symmetric.
    QCOMPARE(copy == pattern, equal);
    QCOMPARE(pattern == copy, equal);
    QCOMPARE(copy != pattern, !equal);
}

// Removing an image only detaches it in memory: its row survives when the pattern is destroyed
// unsaved, and is deleted by the next submit, before the pattern's own UPDATE.
void TestExpressionPattern::removedImageStaysUntilSaved()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const int imageId = library.value("SELECT Id FROM ExpressionImage").toInt();
    {
        // The edit is cancelled: the pattern is destroyed unsaved.
        ExpressionPattern pattern(1, db);
        ExpressionImage *image = pattern.images().first();
        QVERIFY(pattern.removeExpressionImage(image));
        // After removal the image no longer points back to a pattern, and removing it a second
        // time fails.
        QVERIFY(!image->pattern());
        QVERIFY(pattern.images().isEmpty());
        QVERIFY(!pattern.removeExpressionImage(image));
    }
    // The cancelled edit deleted nothing.
    QCOMPARE(library.count("ExpressionImage"), 1);

    ExpressionPattern pattern(1, db);
    QCOMPARE(pattern.images().size(), 1);
    // Calling detach() on the image has the same effect as removing it through the pattern.
    pattern.images().first()->detach();
    QVERIFY(pattern.images().isEmpty());
    pattern.setComment(QStringLiteral("without its figure"));
    StatementTrace trace(db);
    QCOMPARE(pattern.submit(db), 1);
    // Signatures take the form 'DELETE ExpressionImage <id>'; the image's DELETE must come before
    // the pattern's UPDATE, and on failure the message lists every write.
    const QStringList writes = signatures(trace.writes());
    const int deleted = writes.indexOf(QStringLiteral("DELETE ExpressionImage %1").arg(imageId));
    const int updated = writes.indexOf(QStringLiteral("UPDATE ExpressionPattern 1"));
    QVERIFY2(deleted >= 0 && updated > deleted, qPrintable(writes.join('\n')));
    QCOMPARE(library.count("ExpressionImage"), 0);
    QCOMPARE(patternRow(library, 1).at(3).toString(), QStringLiteral("without its figure"));
    // The other children are kept.
    QCOMPARE(library.count("AnnotatedOntologyTerm"), 2);
}

// A pattern refuses to remove a child of another pattern: every remove call returns false, the
// term keeps its owner, neither term list changes, and submitting the first pattern issues no
// DELETE and leaves all child tables as they were.
void TestExpressionPattern::removeTermOfAnotherPattern()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    ExpressionPattern first(1, db);
    ExpressionPattern second(2, db);
    AnnotatedOntologyTerm *foreign = second.annotatedTerms().first();
    QVERIFY(!first.removeAnnotatedTerm(foreign));
    QCOMPARE(foreign->pattern(), &second);
    QCOMPARE(second.annotatedTerms().size(), 2);
    QCOMPARE(first.annotatedTerms().size(), 2);
    QVERIFY(!first.removeOrgan(second.organs().first()));
    QVERIFY(!first.removeExpressionImage(second.images().first()));
    QVERIFY(!first.removeRegionExpression(second.regionExpressions().first()));

    const QStringList before = snapshot(library, childTables);
    StatementTrace trace(db);
    QCOMPARE(first.submit(db), 1);
    for (const QString &write : signatures(trace.writes()))
        QVERIFY2(!write.startsWith(QLatin1String("DELETE")), qPrintable(write));
    QCOMPARE(snapshot(library, childTables), before);
}

// A copy without ids has id 0 and id-less children that point at the copy, yet keeps gene and
// publication id 1; submitting it inserts exactly one new pattern, updates the shared gene and
// publication rows instead of inserting new ones, and duplicates the five child rows under the new
// id.
void TestExpressionPattern::copyWithoutIdsInsertsOneNewPattern()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    ExpressionPattern pattern(1, db);
    ExpressionPattern copy(pattern, pattern.morphology(), false);
    QCOMPARE(copy.id(), 0);
    QCOMPARE(copy.gene()->id(), 1);
    QCOMPARE(copy.publication()->id(), 1);
    for (const AnnotatedOntologyTerm *term : copy.annotatedTerms()) {
        QCOMPARE(term->id(), 0);
        QCOMPARE(term->pattern(), &copy);
    }
    // These edits go through the copy's gene and publication and must land in row 1 of each table,
    // the rows the original uses too.
    copy.gene()->setUniprotId(QStringLiteral("P1-b"));
    copy.publication()->setURL(QStringLiteral("http://example.org/2"));

    StatementTrace trace(db);
    const int id = copy.submit(db);
    QVERIFY(id > 1);
    const QStringList writes = signatures(trace.writes());
    // touching keeps only the write signatures that name the given tables.
    QCOMPARE(touching(writes, {"Gene"}), QStringList {"UPDATE Gene 1"});
    QCOMPARE(touching(writes, {"Publication"}), QStringList {"UPDATE Publication 1"});
    QCOMPARE(writes.count(QStringLiteral("INSERT ExpressionPattern")), 1);
    QCOMPARE(library.count("ExpressionPattern"), 2);
    QCOMPARE(library.count("Gene"), 1);
    QCOMPARE(library.count("Publication"), 1);
    QCOMPARE(library.value("SELECT UniprotId FROM Gene WHERE Id = 1").toString(),
             QStringLiteral("P1-b"));
    QCOMPARE(library.value("SELECT URL FROM Publication WHERE Id = 1").toString(),
             QStringLiteral("http://example.org/2"));
    Row copied = patternRow(library, id);
    // Apart from its id the new pattern row equals the original, since patternRow and childRows
    // leave ids out.
    QCOMPARE(copied, patternRow(library, 1));
    QCOMPARE(childRows(library, id), childRows(library, 1));
    QCOMPARE(childRows(library, id).size(), 5);
    // Child rows of the original stay its own.
    QCOMPARE(library.value("SELECT COUNT(*) FROM AnnotatedOntologyTerm WHERE ExpressionPattern = 1")
                     .toInt(),
             2);
}

// A copy with ids (true) keeps id 1 and names the original's rows, so submitting it unedited
// leaves every pattern table unchanged.
void TestExpressionPattern::copyWithIdsNamesTheSameRows()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, patternTables);
    ExpressionPattern pattern(1, db);
    ExpressionPattern copy(pattern, pattern.morphology(), true);
    QCOMPARE(copy.id(), 1);
    QCOMPARE(copy.submit(db), 1);
    QCOMPARE(snapshot(library, patternTables), before);

    // Assignment names the same rows too and keeps the other's morphology.
    ExpressionPattern assigned;
    assigned = pattern;
    QCOMPARE(assigned.id(), 1);
    QCOMPARE(assigned.morphology(), pattern.morphology());
    // The term renamed through the assigned pattern updates its existing row: still two term rows,
    // and the first by Id carries the new name.
    assigned.annotatedTerms().first()->setTermName(QStringLiteral("anterior"));
    QCOMPARE(assigned.submit(db), 1);
    QCOMPARE(library.count("AnnotatedOntologyTerm"), 2);
    QCOMPARE(library.value("SELECT TermName FROM AnnotatedOntologyTerm ORDER BY Id").toString(),
             QStringLiteral("anterior"));
}

// erase deletes pattern 2 and its remaining children inside one transaction, with the pattern's
// own DELETE last before COMMIT, and resets the id to 0; the term removed beforehand is deleted
// too, while the gene and publication rows shared with pattern 1 stay.
void TestExpressionPattern::eraseKeepsGeneAndPublication()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    ExpressionPattern pattern(2, db);
    QVERIFY(pattern.removeAnnotatedTerm(pattern.annotatedTerms().first()));
    StatementTrace trace(db);
    QVERIFY(pattern.erase());
    QCOMPARE(pattern.id(), 0);
    const QStringList writes = signatures(trace.writes());
    QCOMPARE(writes.first(), QStringLiteral("BEGIN TRANSACTION;"));
    QCOMPARE(writes.at(writes.size() - 2), QStringLiteral("DELETE ExpressionPattern 2"));
    QCOMPARE(writes.last(), QStringLiteral("COMMIT;"));
    QVERIFY(patternRow(library, 2).isEmpty());
    QVERIFY(childRows(library, 2).isEmpty());
    // Pattern 1's five child rows are untouched.
    QCOMPARE(childRows(library, 1).size(), 5);
    QCOMPARE(library.count("Gene"), 1);
    QCOMPARE(library.count("Publication"), 1);
}

// Image data that cannot be decoded: an empty blob, NULL, and bytes that are not a picture.
void TestExpressionPattern::undecodableImageIsRedPlaceholder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("0 bytes") << "X''";
    QTest::newRow("NULL") << "NULL";
    QTest::newRow("not a picture") << "X'0102030405'";
}

// Each undecodable case loads as a 100x100 all-red placeholder pixmap, and an image made in memory
// from an empty QByteArray gets the same placeholder.
void TestExpressionPattern::undecodableImageIsRedPlaceholder()
{
    QFETCH(QString, stored);
    // The fixture SQL is followed by an UPDATE that overwrites the image Data with the row's
    // literal.
    FixtureLibrary library(
            QStringLiteral("a.trd"),
            patternRowsSql(1, 1)
                    + QStringLiteral("UPDATE ExpressionImage SET Data = %1;").arg(stored));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    QCOMPARE(pattern.images().size(), 1);
    const QPixmap loaded = pattern.images().first()->pixmap();
    QCOMPARE(loaded.size(), QSize(100, 100));
    QVERIFY(allRed(loaded));

    ExpressionImage fresh(&pattern, QByteArray());
    QCOMPARE(fresh.pixmap().size(), QSize(100, 100));
    QVERIFY(allRed(fresh.pixmap()));
}

// A pattern built from an id alone loads a morphology of its own and shares ownership of it;
// assignment, copying and replaceContents each take a share, so the morphology stays alive and
// usable after the loader is deleted.
void TestExpressionPattern::selfLoadedMorphologyOutlivesItsLoader()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();

    auto *loaded = new ExpressionPattern(1, db);
    Morphology *morphology = loaded->morphology();
    QVERIFY(morphology);
    QCOMPARE(morphology->id(), 1);
    // Its morphology lists patterns of its own, not the loader.
    QVERIFY(!morphology->expressionPatterns().contains(loaded));
    // The weak_ptr watches the shared morphology without keeping it alive; expired() turns true
    // once the last owner lets go.
    std::weak_ptr<Morphology> watch = loaded->sharedMorphology();
    QVERIFY(!watch.expired());

    ExpressionPattern assigned;
    assigned = *loaded;
    ExpressionPattern copy(*loaded, loaded->morphology(), false);
    ExpressionPattern replaced(2, db);
    std::weak_ptr<Morphology> replacedWatch = replaced.sharedMorphology();
    // replaceContents drops the morphology pattern 2 loaded for itself, of which it was the only
    // owner, and takes the loader's.
    replaced.replaceContents(*loaded);
    QVERIFY(replacedWatch.expired());
    delete loaded;

    // The assigned, copied and replaced patterns still share it after the loader is gone.
    QVERIFY(!watch.expired());
    QCOMPARE(assigned.morphology(), morphology);
    QCOMPARE(copy.morphology(), morphology);
    QCOMPARE(replaced.morphology(), morphology);
    QCOMPARE(assigned.morphology()->name(), QStringLiteral("Wild type"));
    // Four regions show the morphology was loaded in full, not only its id.
    QCOMPARE(assigned.morphology()->regions().size(), 4);
    assigned.setComment(QStringLiteral("after the loader"));
    QCOMPARE(assigned.submit(db), 1);
    // The copy was made without ids, so it inserts a new row; with patterns 1 and 2 that makes
    // three on morphology 1.
    QVERIFY(copy.submit(db) > 2);
    QCOMPARE(replaced.submit(db), 2);
    QCOMPARE(library.value("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = 1").toInt(),
             3);
    QCOMPARE(patternRow(library, 1).at(3).toString(), QStringLiteral("after the loader"));
}

// The self-loaded morphology is freed once no pattern holds it: when the loader and every pattern
// assigned from it go out of scope, when setMorphology moves the pattern to another morphology,
// and when the pattern is assigned one from a morphology's own list, which brings that morphology
// instead.
void TestExpressionPattern::selfLoadedMorphologyIsReleased()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    std::weak_ptr<Morphology> watch;
    {
        ExpressionPattern loaded(1, db);
        watch = loaded.sharedMorphology();
        ExpressionPattern assigned;
        assigned = loaded;
        ExpressionPattern second;
        second = assigned;
    }
    QVERIFY(watch.expired());
    {
        // Another morphology takes its place.
        Morphology other(79, db);
        ExpressionPattern loaded(1, db);
        watch = loaded.sharedMorphology();
        loaded.setMorphology(&other);
        QVERIFY(watch.expired());
        // Saved on it, the pattern moves there.
        QCOMPARE(loaded.submit(db), 1);
        QCOMPARE(patternRow(library, 1).at(0).toInt(), 79);
    }
    {
        // Assigned over by a pattern of a morphology's own list.
        Morphology withPattern(79, db);
        ExpressionPattern loaded(1, db);
        watch = loaded.sharedMorphology();
        QCOMPARE(withPattern.expressionPatterns().size(), 1);
        loaded = *withPattern.expressionPatterns().first();
        QVERIFY(watch.expired());
        QCOMPARE(loaded.morphology(), &withPattern);
    }
}

// Two patterns sharing gene 1 and publication 1 hold separate copies of them; after the first
// saves edits, submitting the unchanged second issues no Gene or Publication write, so those edits
// are not overwritten, while a real edit through the second copy is still saved to the same single
// gene row.
void TestExpressionPattern::unchangedGeneCopyDoesNotRevertEdit()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 2));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    ExpressionPattern first(1, db);
    ExpressionPattern second(2, db);
    first.gene()->setUniprotId(QStringLiteral("edited"));
    first.publication()->setYear(2020);
    QCOMPARE(first.submit(db), 1);

    StatementTrace trace(db);
    QCOMPARE(second.submit(db), 2);
    QVERIFY(touching(signatures(trace.writes()), {"Gene", "Publication"}).isEmpty());
    QCOMPARE(library.value("SELECT UniprotId FROM Gene WHERE Id = 1").toString(),
             QStringLiteral("edited"));
    QCOMPARE(library.value("SELECT Year FROM Publication WHERE Id = 1").toInt(), 2020);
    QCOMPARE(patternRow(library, 2).at(1).toInt(), 1);

    // A change made through the second copy is saved.
    second.gene()->setSmedGD(QStringLiteral("SMED-7"));
    QCOMPARE(second.submit(db), 2);
    QCOMPARE(library.value("SELECT SmedGD FROM Gene WHERE Id = 1").toString(),
             QStringLiteral("SMED-7"));
    QCOMPARE(library.count("Gene"), 1);
}

// Saving a pattern loaded from one library into another inserts the gene and publication there
// with their values, stores the new gene id in the pattern row, copies the children, and leaves
// the source library untouched.
void TestExpressionPattern::referencesOfAnotherLibraryAreInsertedThere()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    FixtureLibrary other(QStringLiteral("b.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    ExpressionPattern pattern(1, library.db());
    Morphology target(92, other.db());
    pattern.setMorphology(&target);
    const int id = pattern.submit(other.db());
    QVERIFY(id > 0);
    QCOMPARE(other.count("Gene"), 1);
    QCOMPARE(other.count("Publication"), 1);
    QCOMPARE(other.value("SELECT Name || '|' || UniprotId FROM Gene").toString(),
             QStringLiteral("piwi-1|P1"));
    QCOMPARE(other.value("SELECT Title || '|' || Year FROM Publication").toString(),
             QStringLiteral("Stem cells|2005"));
    const Row row = patternRow(other, id);
    QCOMPARE(row.at(0).toInt(), 92);
    QCOMPARE(row.at(1).toInt(), pattern.gene()->id());
    QCOMPARE(childRows(other, id), childRows(library, 1));
    // The source is untouched.
    QCOMPARE(library.count("ExpressionPattern"), 1);
    QCOMPARE(patternRow(library, 1).at(0).toInt(), 1);
}

void TestExpressionPattern::savingWritesNoLookupRow_data()
{
    QTest::addColumn<bool>("another");
    QTest::newRow("same library") << false;
    QTest::newRow("another library") << true;
}

// Neither saving into the loading library nor into another may write lookup tables: registry
// organs, region types and evidence are stored by id only, both for a loaded pattern with added
// children and for a new pattern.
void TestExpressionPattern::savingWritesNoLookupRow()
{
    QFETCH(bool, another);
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    FixtureLibrary other(QStringLiteral("b.trd"), QString(), FixtureLibrary::KeepRegistry);
    QVERIFY2(other.error().isEmpty(), qPrintable(other.error()));
    FixtureLibrary &target = another ? other : library;
    const QStringList lookups = snapshot(target, lookupTables());
    TypeRegistry *registry = TypeRegistry::instance();

    Morphology morphology(92, target.db());
    ExpressionPattern loaded(1, library.db());
    loaded.setMorphology(&morphology);
    loaded.addOrgan(registry->organExpressions().at(14));
    loaded.addRegionExpression(registry->regionTypes().at(4), 10);
    // The image is built with the pattern as its constructor argument and still joins the image
    // list only through addExpressionImage.
    auto *image = new ExpressionImage(&loaded, pngBytes(Qt::white));
    image->setEvidence(registry->evidences().at(0));
    loaded.addExpressionImage(image);
    QScopedPointer<ExpressionPattern> fresh(newPattern(&morphology, QStringLiteral("fresh")));
    fresh->addOrgan(registry->organExpressions().at(0));
    fresh->addRegionExpression(registry->regionTypes().at(2), 100);

    StatementTrace trace(target.db());
    QVERIFY(loaded.submit(target.db()) > 0);
    QVERIFY(fresh->submit(target.db()) > 0);
    QVERIFY(touching(signatures(trace.writes()), lookupTables()).isEmpty());
    QCOMPARE(snapshot(target, lookupTables()), lookups);
    // The loaded pattern's organ rows hold the fixture's organ id followed by the added one.
    QCOMPARE(target.value(QStringLiteral("SELECT group_concat(OrganExpression) FROM "
                                         "ExpressionPatternOrgan WHERE ExpressionPattern = %1")
                                  .arg(loaded.id()))
                     .toString(),
             QStringLiteral("3,15"));
}

// Loading one pattern takes as many statements when its morphology has 50 patterns as when it has
// 1, so the statement count does not grow with siblings; the morphology's list still holds all 50
// as separate objects, each pointing to that morphology, and not the loader.
void TestExpressionPattern::loadingOnePatternSkipsSiblings()
{
    FixtureLibrary few(QStringLiteral("few.trd"), patternRowsSql(1, 1));
    QVERIFY2(few.error().isEmpty(), qPrintable(few.error()));
    FixtureLibrary many(QStringLiteral("many.trd"), patternRowsSql(1, 50),
                        FixtureLibrary::KeepRegistry);
    QVERIFY2(many.error().isEmpty(), qPrintable(many.error()));

    // The trace covers only the construction of one pattern in the given library.
    auto statementsOfLoad = [](DB *db) {
        StatementTrace trace(db);
        ExpressionPattern pattern(1, db);
        return trace.statements().size();
    };
    QCOMPARE(statementsOfLoad(many.db()), statementsOfLoad(few.db()));

    ExpressionPattern pattern(1, many.db());
    QCOMPARE(pattern.morphology()->expressionPatterns().size(), 50);
    QVERIFY(!pattern.morphology()->expressionPatterns().contains(&pattern));
    QCOMPARE(pattern.morphology()->expressionPatterns().first()->morphology(),
             pattern.morphology());
}

// The failing save starts either at the pattern or at its morphology; levels is the expected
// number of error log lines.
void TestExpressionPattern::failedChildFailsWholeSave_data()
{
    QTest::addColumn<bool>("throughMorphology");
    QTest::addColumn<int>("levels");
    // The failing child, its pattern and, when saved with it, the morphology.
    QTest::newRow("pattern saved alone") << false << 2;
    QTest::newRow("pattern saved with its morphology") << true << 3;
}

// An organ child naming an organ the library lacks fails its insert; the whole save must then
// return 0, close every transaction and undo what that save wrote, including the comment and gene
// edits, and the same objects must save once the child is removed.
void TestExpressionPattern::failedChildFailsWholeSave()
{
    QFETCH(bool, throughMorphology);
    QFETCH(int, levels);
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, recordTables());
    LogWatch log;

    Morphology wildType(1, db);
    wildType.setName(QStringLiteral("renamed"));
    // stored is the morphology's own object for pattern 1, so saving through wildType carries its
    // edits.
    ExpressionPattern *stored = wildType.expressionPatterns().first();
    stored->setComment(QStringLiteral("edited"));
    stored->gene()->setUniprotId(QStringLiteral("edited"));
    ExpressionPattern *added = newPattern(&wildType, QStringLiteral("new gene"));
    wildType.addExpressionPattern(added);
    // An organ picture the library does not have breaks the first child's
    // foreign key; the children after it would save.
    OrganExpression ghost(99, db);
    ExpressionPatternOrgan *bad = stored->addOrgan(&ghost);
    stored->addAnnotatedTerm(QStringLiteral("PLANA:1"), QStringLiteral("late"));
    QCOMPARE(stored->organs().last(), bad);

    int result = -1;
    if (throughMorphology) {
        result = wildType.submit(db);
    } else {
        // The new pattern alone saves; then the broken one fails.
        QVERIFY(added->submit(db) > 0);
        result = stored->submit(db);
    }
    // 0 is the failed result, and depth 0 shows no transaction was left open.
    QCOMPARE(result, 0);
    QCOMPARE(db->depth(), 0);
    // Through the morphology nothing changes, not even the added pattern or the new name; saved
    // alone, the added pattern stays while pattern 1 keeps its comment, gene and five children.
    if (throughMorphology) {
        QCOMPARE(snapshot(library, recordTables()), before);
    } else {
        QCOMPARE(patternRow(library, 1).at(3).toString(), QStringLiteral("pattern 1"));
        QCOMPARE(library.value("SELECT UniprotId FROM Gene WHERE Id = 1").toString(),
                 QStringLiteral("P1"));
        QCOMPARE(childRows(library, 1).size(), 5);
    }
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), levels);
    // Every log line is the same foreign-key error reported by endSubmit.
    for (const QString &line : lines)
        QVERIFY2(line.contains(QLatin1String(
                         "DBElementData:endSubmit: error: FOREIGN KEY constraint failed")),
                 qPrintable(line));

    // Mended, the same objects save whole.
    QVERIFY(stored->removeOrgan(bad));
    QVERIFY(wildType.submit(db) > 0);
    QCOMPARE(patternRow(library, 1).at(3).toString(), QStringLiteral("edited"));
    QCOMPARE(library.value("SELECT UniprotId FROM Gene WHERE Id = 1").toString(),
             QStringLiteral("edited"));
    QCOMPARE(library.value("SELECT COUNT(*) FROM AnnotatedOntologyTerm WHERE ExpressionPattern = 1")
                     .toInt(),
             3);
    QCOMPARE(library.count("ExpressionPattern"), 2);
}

// With foreign keys deferred, the unknown region type is caught only at COMMIT; a failing COMMIT
// must still make submit return 0, leave depth 0 and the tables as before, and keep the pattern
// and its new gene at id 0 so the next submit inserts them afresh.
void TestExpressionPattern::failedCommitIsAFailure()
{
    FixtureLibrary library(QStringLiteral("a.trd"), patternRowsSql(1, 1));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, recordTables());
    LogWatch log;

    Morphology wildType(1, db);
    QScopedPointer<ExpressionPattern> pattern(newPattern(&wildType, QStringLiteral("deferred")));
    // This region type exists only in memory, not in the library.
    RegionType ghost(99, QStringLiteral("Ghost"));
    pattern->addRegionExpression(&ghost, 50);
    // Foreign keys checked only at COMMIT.
    QSqlQuery pragma(db->database());
    QVERIFY(pragma.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON;")));

    StatementTrace trace(db);
    QCOMPARE(pattern->submit(db), 0);
    QCOMPARE(db->depth(), 0);
    // The COMMIT was attempted, so the failure came from the commit itself.
    QVERIFY(trace.writes().contains(QStringLiteral("COMMIT;")));
    QCOMPARE(snapshot(library, recordTables()), before);
    QCOMPARE(pattern->id(), 0);
    QCOMPARE(pattern->gene()->id(), 0);
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String(
                     "DBElementData:endSubmit: error: FOREIGN KEY constraint failed")),
             qPrintable(lines.first()));

    // Mended, it saves as new rows.
    pattern->removeRegionExpression(pattern->regionExpressions().first());
    QVERIFY(pattern->submit(db) > 0);
    // Two genes: the fixture's and the new pattern's, inserted once despite the earlier failed
    // attempt.
    QCOMPARE(library.count("Gene"), 2);
}

// Child rows whose lookup id matches no registry entry, including NULL and 0 for evidence, must
// load with no object; the evidence column tells which child the edit changed.
void TestExpressionPattern::unknownLookupIdReadsAsNone_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("evidence");
    QTest::newRow("evidence 99") << "UPDATE ExpressionImage SET Evidence = 99;" << true;
    QTest::newRow("evidence NULL") << "UPDATE ExpressionImage SET Evidence = NULL;" << true;
    QTest::newRow("evidence 0") << "UPDATE ExpressionImage SET Evidence = 0;" << true;
    QTest::newRow("region type 99") << "UPDATE RegionExpression SET RegionType = 99;" << false;
    QTest::newRow("region type NULL") << "UPDATE RegionExpression SET RegionType = NULL;" << false;
}

// The odd library differs from the clean one only by the edit, so the loaded patterns must compare
// unequal in both directions, while a copy of the odd pattern and the same row loaded through a
// Morphology must still equal it, so a missing lookup compares consistently.
void TestExpressionPattern::unknownLookupIdReadsAsNone()
{
    QFETCH(QString, edit);
    QFETCH(bool, evidence);
    FixtureLibrary odd(QStringLiteral("odd.trd"), patternRowsSql(1, 1) + edit);
    QVERIFY2(odd.error().isEmpty(), qPrintable(odd.error()));
    FixtureLibrary clean(QStringLiteral("clean.trd"), patternRowsSql(1, 1),
                         FixtureLibrary::KeepRegistry);
    QVERIFY2(clean.error().isEmpty(), qPrintable(clean.error()));

    ExpressionPattern strange(1, odd.db());
    ExpressionPattern normal(1, clean.db());
    if (evidence)
        QVERIFY(!strange.images().first()->evidence());
    else
        QVERIFY(!strange.regionExpressions().first()->regionType());
    QVERIFY(!(strange == normal));
    QVERIFY(!(normal == strange));
    ExpressionPattern copy(strange, strange.morphology(), false);
    QVERIFY(copy == strange);
    Morphology holder(1, odd.db());
    QCOMPARE(holder.expressionPatterns().size(), 1);
    QVERIFY(*holder.expressionPatterns().first() == strange);
}

TARVEL_TEST_MAIN(TestExpressionPattern)
#include "tst_expressionpattern.moc"
