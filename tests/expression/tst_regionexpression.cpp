/*
 * Checks how the region expression widget shows, fills and writes back the per-region percentages
 * of expression pattern 1. Each test builds a fixture library from SQL, loads the pattern from it
 * and hands the pattern to a RegionExpressionWidget. Values are read back from the widget's form
 * layout with shown() and from the database with storedRows(). The order of calls matters:
 * setRegionValues() fills only the widget, updateExpressionPattern() then copies its values into
 * the pattern, and only pattern.submit() writes them to the database.
 */
#include "DB.h"
#include "ExpressionPattern.h"
#include "RecordFixtures.h"
#include "RegionExpression.h"
#include "RegionExpressionWidget.h"
#include "RegionType.h"
#include "TestMain.h"
#include "TypeRegistry.h"

#include <QFormLayout>
#include <QLabel>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

using Values = QList<int>;
// Region type id and percentage of stored rows.
using Rows = QList<QPair<int, int>>;

// Expected label texts of the five form rows, top to bottom; shown() rejects a layout whose labels
// differ from these in text or in count.
const QStringList rowLabels
        = {QStringLiteral("Head: "), QStringLiteral("Pre-parapharyngeal Region: "),
           QStringLiteral("Parapharyngeal Region: "), QStringLiteral("Tail: "),
           QStringLiteral("Blastema: ")};

// The pattern 1 of the fixture, its region rows replaced, in a library with
// a sixth region type that no row of the widget stands for.
QString libraryWith(const Rows &rows)
{
    // Region type 6 exists only in the database, so rows of that type show what the widget does
    // with a region it has no row for. Deleting every RegionExpression row leaves only the rows
    // inserted below.
    QString sql = patternRowsSql(1, 1)
            + QStringLiteral("INSERT INTO RegionType (Id, Name) VALUES (6, 'Pharynx');"
                             "DELETE FROM RegionExpression;");
    // Rows are inserted in list order and storedRows() reads them back by Id; the tests compare
    // against this order, so they rely on Id following the insert order.
    for (const auto &row : rows) {
        sql += QStringLiteral("INSERT INTO RegionExpression (ExpressionPattern, RegionType, "
                              "Percentage) VALUES (1, %1, %2);")
                       .arg(row.first)
                       .arg(row.second);
    }
    return sql;
}

// The values shown, in row order, read next to their row labels; empty when
// the rows are not as expected.
Values shown(RegionExpressionWidget &widget)
{
    auto *form = qobject_cast<QFormLayout *>(widget.layout());
    // Any layout other than a form of exactly five rows gives an empty list, which never equals
    // the five values each test expects, so the compare fails instead of reading the wrong rows.
    if (!form || form->rowCount() != rowLabels.size())
        return {};
    Values values;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        auto *value = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        // Each value must be a right-aligned label beside the expected label text; a mismatch in
        // any row fails the whole read.
        if (!label || !value || label->text() != rowLabels.at(row)
            || !(value->alignment() & Qt::AlignRight))
            return {};
        bool ok = false;
        // Text that is not a whole number, such as an empty label, also yields an empty list.
        values << value->text().toInt(&ok);
        if (!ok)
            return {};
    }
    return values;
}

Rows storedRows(const FixtureLibrary &library)
{
    Rows rows;
    // Only pattern 1's rows, in Id order; rows of type 6 are included, which the "other type left
    // alone" case needs.
    const QList<Row> read = library.rows(QStringLiteral(
            "SELECT RegionType, Percentage FROM RegionExpression WHERE ExpressionPattern=1 "
            "ORDER BY Id"));
    for (const Row &row : read)
        rows << qMakePair(row.at(0).toInt(), row.at(1).toInt());
    return rows;
}

} // namespace

// Lets Rows be a QTest data column; QList<int> is already a known metatype.
Q_DECLARE_METATYPE(Rows)

class TestRegionExpression : public QObject
{
    Q_OBJECT

private slots:
    void loadsRows_data();
    void loadsRows();
    void scanIntoNewRows_data();
    void scanIntoNewRows();
    void scanIntoStoredRows_data();
    void scanIntoStoredRows();
};

void TestRegionExpression::loadsRows_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Values>("expected");

    QTest::newRow("no rows") << Rows {} << Values {0, 0, 0, 0, 0};
    QTest::newRow("head only") << Rows {{1, 40}} << Values {40, 0, 0, 0, 0};
    // Type ids 1 head, 2 parapharyngeal, 3 tail, 4 pre-parapharyngeal, 5 blastema.
    QTest::newRow("all five") << Rows {{1, 10}, {2, 20}, {3, 30}, {4, 15}, {5, 25}}
                              << Values {10, 15, 20, 30, 25};
    // Type 5 comes first and type 2 last in storage, yet each is shown in its region's row:
    // blastema last, parapharyngeal third.
    QTest::newRow("stored out of order")
            << Rows {{5, 7}, {4, 3}, {2, 90}} << Values {0, 3, 90, 0, 7};
    // The type 6 row is not shown, but it is loaded and written back, since the counts and stored
    // rows checked below include it.
    QTest::newRow("other type ignored") << Rows {{6, 30}, {3, 70}} << Values {0, 0, 0, 70, 0};
    // Stored values are shown as they are, not rescaled.
    QTest::newRow("sums over 100") << Rows {{1, 80}, {3, 80}} << Values {80, 0, 0, 80, 0};
}

void TestRegionExpression::loadsRows()
{
    QFETCH(Rows, rows);
    QFETCH(Values, expected);
    FixtureLibrary library(QStringLiteral("a.trd"), libraryWith(rows));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());
    // One region expression per stored row, type 6 included.
    QCOMPARE(pattern.regionExpressions().size(), rows.size());

    RegionExpressionWidget widget(&pattern);
    QCOMPARE(shown(widget), expected);
    QVERIFY(widget.styleSheet().contains(QStringLiteral("background-color: white")));

    // Written back unchanged when nothing was scanned.
    widget.updateExpressionPattern();
    QVERIFY(pattern.submit(library.db()) > 0);
    // With no stored rows the widget adds one zero row for each of the five region types, in type
    // id order; otherwise the stored rows come back unchanged.
    if (rows.isEmpty())
        QCOMPARE(storedRows(library), (Rows {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    else
        QCOMPARE(storedRows(library), rows);
}

void TestRegionExpression::scanIntoNewRows_data()
{
    QTest::addColumn<double>("head");
    QTest::addColumn<double>("pre");
    QTest::addColumn<double>("para");
    QTest::addColumn<double>("tail");
    QTest::addColumn<double>("blastema");
    QTest::addColumn<Values>("expected");

    // Raw scan values become shares of their sum: 3 of 4 is 75 and 1 of 4 is 25.
    QTest::newRow("raw scan sums") << 3.0 << 1.0 << 0.0 << 0.0 << 0.0 << Values {75, 25, 0, 0, 0};
    QTest::newRow("empty scan") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << Values {0, 0, 0, 0, 0};
    // Each third rounds to 33, so the shown values total 99.
    QTest::newRow("thirds need not add up")
            << 1.0 << 1.0 << 1.0 << 0.0 << 0.0 << Values {33, 33, 33, 0, 0};
    // 1 of 8 is 12.5 and 7 of 8 is 87.5, expected as 13 and 88.
    QTest::newRow("halves round up") << 1.0 << 7.0 << 0.0 << 0.0 << 0.0 << Values {13, 88, 0, 0, 0};
    QTest::newRow("eighths") << 1.0 << 1.0 << 1.0 << 1.0 << 4.0 << Values {13, 13, 13, 13, 50};
    // 1 of 3 is 33.3 and 2 of 3 is 66.7, rounded to the nearest whole: 33 and 67.
    QTest::newRow("nearest") << 0.0 << 1.0 << 0.0 << 2.0 << 0.0 << Values {0, 33, 0, 67, 0};
    // The sum is 0.5, so 0.125 of it is 25 and 0.25 is 50.
    QTest::newRow("fractions") << 0.0 << 0.0 << 0.125 << 0.25 << 0.125 << Values {0, 0, 25, 50, 25};
    // A single nonzero region gets 100 whatever its raw value.
    QTest::newRow("blastema only") << 0.0 << 0.0 << 0.0 << 0.0 << 2.5 << Values {0, 0, 0, 0, 100};
}

void TestRegionExpression::scanIntoNewRows()
{
    QFETCH(double, head);
    QFETCH(double, pre);
    QFETCH(double, para);
    QFETCH(double, tail);
    QFETCH(double, blastema);
    QFETCH(Values, expected);
    // No rows for pattern 1 at the start, so every row must be created by the widget.
    FixtureLibrary library(QStringLiteral("a.trd"), libraryWith({}));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());

    RegionExpressionWidget widget(&pattern);
    widget.setRegionValues(head, pre, para, tail, blastema);
    QCOMPARE(shown(widget), expected);
    // Filling the widget leaves the pattern alone until acceptance.
    QVERIFY(pattern.regionExpressions().isEmpty());

    widget.updateExpressionPattern();
    const QList<RegionType *> &types = TypeRegistry::instance()->regionTypes();
    // The registry holds all six region types, Pharynx included; only the first five gain rows, in
    // registry order.
    QCOMPARE(types.size(), 6);
    const QList<RegionExpression *> added = pattern.regionExpressions();
    QCOMPARE(added.size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(added.at(i)->regionType(), types.at(i));

    QVERIFY(pattern.submit(library.db()) > 0);
    // Rows in registry order (ids 1 to 5), each with its region's value.
    const Rows expectedRows = {{1, expected.at(0)},
                               {2, expected.at(2)},
                               {3, expected.at(3)},
                               {4, expected.at(1)},
                               {5, expected.at(4)}};
    QCOMPARE(storedRows(library), expectedRows);
}

void TestRegionExpression::scanIntoStoredRows_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Values>("scan");
    QTest::addColumn<Rows>("expected");

    // Scan head 1, pre-parapharyngeal 1, parapharyngeal 2 out of 4: type 1 gets 25, type 4 25,
    // type 2 50, and types 3 and 5 get 0.
    QTest::newRow("all five") << Rows {{1, 10}, {2, 20}, {3, 30}, {4, 15}, {5, 25}}
                              << Values {1, 1, 2, 0, 0}
                              << Rows {{1, 25}, {2, 50}, {3, 0}, {4, 25}, {5, 0}};
    // Head 1, pre-parapharyngeal 1 and tail 2 out of 4 give 25, 25 and 50; pre-parapharyngeal has
    // no stored row and gets none, so only the head and tail rows change.
    QTest::newRow("missing region gains no row")
            << Rows {{1, 40}, {3, 60}} << Values {1, 1, 0, 2, 0} << Rows {{1, 25}, {3, 50}};
    QTest::newRow("other type left alone")
            << Rows {{6, 30}, {2, 70}} << Values {0, 0, 1, 0, 0} << Rows {{6, 30}, {2, 100}};
    // An all-zero scan sets each existing region row to 0 rather than deleting it.
    QTest::newRow("empty scan clears")
            << Rows {{1, 40}, {5, 60}} << Values {0, 0, 0, 0, 0} << Rows {{1, 0}, {5, 0}};
}

void TestRegionExpression::scanIntoStoredRows()
{
    QFETCH(Rows, rows);
    QFETCH(Values, scan);
    QFETCH(Rows, expected);
    FixtureLibrary library(QStringLiteral("a.trd"), libraryWith(rows));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ExpressionPattern pattern(1, library.db());

    RegionExpressionWidget widget(&pattern);
    widget.setRegionValues(scan.at(0), scan.at(1), scan.at(2), scan.at(3), scan.at(4));
    widget.updateExpressionPattern();
    // Scanning updates the loaded rows in place, so the count stays as stored.
    QCOMPARE(pattern.regionExpressions().size(), rows.size());

    QVERIFY(pattern.submit(library.db()) > 0);
    QCOMPARE(storedRows(library), expected);
}

TARVEL_TEST_MAIN(TestRegionExpression)
#include "tst_regionexpression.moc"
