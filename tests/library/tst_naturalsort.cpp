/*
 * Tests the natural comparison functions (naturalCompare, nextToken, naturalRanks) and the
 * DataTableView sorting built on them. The data-driven tests check the sign of single comparisons
 * and how text splits into number and text tokens. strictWeakOrdering checks the ordering laws
 * over pseudo-random names built from awkward pieces, then checks that ranks and the view's proxy
 * agree with the comparison. The remaining tests attach item or SQL query models to a
 * DataTableView and read back the shown order, tie-column ordering, how selection maps to source
 * rows, and whether the view deletes or keeps a source model when it is destroyed or detached.
 */
#include "DB.h"
#include "DataTableView.h"
#include "NaturalCompare.h"
#include "SqliteQueryModel.h"
#include "TestLibrary.h"
#include "TestMain.h"

#include <algorithm>
#include <vector>

#include <QAbstractProxyModel>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::TestLibrary;

namespace {

// Collapses a comparison result of any magnitude to -1, 0 or 1 by subtracting two booleans; for 7,
// (true) - (false) gives 1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Builds count characters: first, then count - 1 copies of rest; digits(40, '1', '2') is "1"
// followed by 39 "2"s.
QString digits(int count, QChar first, QChar rest)
{
    return QString(first) + QString(count - 1, rest);
}

// Id in column 0, name in column 1, as the query models of the lists.
QStandardItemModel *recordModel(const QStringList &names)
{
    // Ids are 1-based source positions, so a shown id tells the source row. The model has no
    // parent; once attached, the view deletes it, as deletesAttachedSource checks.
    auto *model = new QStandardItemModel(0, 2);
    model->setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("Name")});
    for (int i = 0; i < names.size(); ++i) {
        model->appendRow(
                {new QStandardItem(QString::number(i + 1)), new QStandardItem(names.at(i))});
    }
    return model;
}

QStringList shownColumn(QAbstractItemView *view, int column)
{
    QStringList texts;
    QAbstractItemModel *model = view->model();
    // The whole texts: the list shows long ones elided, and sorts them whole.
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data(Qt::EditRole).toString();
    return texts;
}

// Pieces the generated names are made of: digits of several scripts, signs,
// points, case pairs, long digit runs with leading zeros, surrogate pairs.
QStringList hardPieces()
{
    return {
            QStringLiteral("0"),
            QStringLiteral("7"),
            QStringLiteral("07"),
            QStringLiteral("10"),
            QString(QChar(0x0667)), // Arabic-Indic 7
            QString(QChar(0x0661)) + QChar(0x0660), // Arabic-Indic 10
            QString(QChar(0xFF17)), // full-width 7
            QString(QChar(0x096D)), // Devanagari 7
            QStringLiteral("-"),
            QStringLiteral("+"),
            QStringLiteral("."),
            QStringLiteral(" "),
            QStringLiteral("a"),
            QStringLiteral("A"),
            QStringLiteral("b"),
            QStringLiteral("e\u0301"),
            QStringLiteral("\u00E9"),
            QStringLiteral("\u00C9"),
            QString::fromUcs4(U"\U0001D7D5"), // mathematical bold 7: a surrogate pair
            QString::fromUcs4(U"\U00010400"), // Deseret capital long I
            QString::fromUcs4(U"\U00010428"), // its small letter
            QString(1, QChar(0xD800)), // a lone surrogate
            QStringLiteral("1") + QString(30, QLatin1Char('0')),
            QString(25, QLatin1Char('0')) + QStringLiteral("1") + QString(30, QLatin1Char('0')),
            QString(400, QLatin1Char('9')),
            QStringLiteral("1") + QString(22, QLatin1Char('0')) + QStringLiteral("1"),
    };
}

// bounded(6) gives 0 to 5 pieces, so empty names occur among the generated ones.
QString generatedName(QRandomGenerator &random, const QStringList &pieces)
{
    QString name;
    const int count = random.bounded(6);
    for (int i = 0; i < count; ++i)
        name += pieces.at(random.bounded(pieces.size()));
    return name;
}

// A query model that counts the values asked of it.
class CountingQueryModel : public SqliteQueryModel
{
public:
    using SqliteQueryModel::SqliteQueryModel;
    // Counts every call for every role; reads is mutable because data() is const.
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++reads;
        return SqliteQueryModel::data(index, role);
    }
    mutable int reads = 0;
};

// Source rows in the order the proxy shows them.
QList<int> shownSourceRows(QAbstractItemView *view)
{
    // The view's model is its sorting proxy; mapping each shown row through column 1 yields the
    // source row behind it.
    QList<int> rows;
    const auto *proxy = qobject_cast<QAbstractProxyModel *>(view->model());
    for (int row = 0; row < proxy->rowCount(); ++row)
        rows << proxy->mapToSource(proxy->index(row, 1)).row();
    return rows;
}

} // namespace

class TestNaturalSort : public QObject
{
    Q_OBJECT

private slots:
    void naturalOrder_data();
    void naturalOrder();
    void tokens_data();
    void tokens();
    void strictWeakOrdering();
    void sortsWholeList();
    void clickingHeaderSortsDescending();
    void tiesKeepSourceOrder_data();
    void tiesKeepSourceOrder();
    void rankedOrderIsNaturalOrder_data();
    void rankedOrderIsNaturalOrder();
    void queryModelSortReadsNoValues();
    void fetchesQueryModelWhole();
    void selectsSourceRows();
    void nullModelDetaches();
    void deletesAttachedSource();
};

void TestNaturalSort::naturalOrder_data()
{
    QTest::addColumn<QString>("s1");
    QTest::addColumn<QString>("s2");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("caseSensitive");

    // longA has 40 digits starting with 1 and longB has 39 nines; the longer run is the larger
    // number even though its leading digit is smaller, so the expected result is 1.
    const QString longA = QStringLiteral("x") + digits(40, QLatin1Char('1'), QLatin1Char('2'));
    const QString longB = QStringLiteral("x") + digits(39, QLatin1Char('9'), QLatin1Char('9'));
    // The twins differ only in their last digit, and with 28 digits they lie beyond the precision
    // of a double, so telling them apart needs an exact digit comparison.
    const QString twin1 = QStringLiteral("9007199254740993000000000001");
    const QString twin2 = QStringLiteral("9007199254740993000000000002");

    QTest::newRow("Region 2 < Region 10") << "Region 2"
                                          << "Region 10" << -1 << false;
    QTest::newRow("item9 < item10") << "item9"
                                    << "item10" << -1 << false;
    QTest::newRow("a < B") << "a"
                           << "B" << -1 << false;
    QTest::newRow("b < C") << "b"
                           << "C" << -1 << false;
    QTest::newRow("A ties a") << "A"
                              << "a" << 0 << false;
    QTest::newRow("case counts when asked") << "a"
                                            << "A" << 1 << true;
    QTest::newRow("number before text") << "10"
                                        << "apple" << -1 << false;
    QTest::newRow("-5 < 3") << "-5"
                            << "3" << -1 << false;
    QTest::newRow("+7 ties 7") << "+7"
                               << "7" << 0 << false;
    QTest::newRow("1.25 < 1.5") << "1.25"
                                << "1.5" << -1 << false;
    QTest::newRow("x1.0 ties x1") << "x1.0"
                                  << "x1" << 0 << false;
    QTest::newRow("abc < abcd") << "abc"
                                << "abcd" << -1 << false;
    QTest::newRow("a1 < a1b") << "a1"
                              << "a1b" << -1 << false;
    QTest::newRow("empty first") << ""
                                 << "a" << -1 << false;
    QTest::newRow("empty ties empty") << ""
                                      << "" << 0 << false;
    // The hyphens start signed numbers: both sides share 2019, then -05 is compared with -12, and
    // -5 > -12 gives 1.
    QTest::newRow("dates read signed") << "2019-05-01"
                                       << "2019-12-01" << 1 << false;

    QTest::newRow("leading zeros") << "pattern 0007"
                                   << "pattern 7" << 0 << false;
    QTest::newRow("leading zeros, larger") << "pattern 0010"
                                           << "pattern 9" << 1 << false;
    // Signs and trailing zeros vanish when the value is zero, so -0 and +0.000 tie.
    QTest::newRow("-0 ties +0") << "-0"
                                << "+0.000" << 0 << false;
    QTest::newRow("1.10 ties 1.1") << "1.10"
                                   << "1.1" << 0 << false;
    QTest::newRow("1.01 < 1.1") << "1.01"
                                << "1.1" << -1 << false;
    QTest::newRow("-1.5 < -1.25") << "-1.5"
                                  << "-1.25" << -1 << false;
    QTest::newRow("-2 < -1.9") << "-2"
                               << "-1.9" << -1 << false;
    QTest::newRow("run longer than a double") << longA << longB << 1 << false;
    QTest::newRow("runs a double cannot tell apart") << twin1 << twin2 << -1 << false;
    QTest::newRow("400 digits after 5") << QString(400, QLatin1Char('9')) << "5" << 1 << false;
    QTest::newRow("Arabic-Indic 3 < 10") << QString(QChar(0x0663)) << "10" << -1 << false;
    QTest::newRow("Arabic-Indic 10 > 9")
            << QString(QChar(0x0661)) + QChar(0x0660) << "9" << 1 << false;
    QTest::newRow("Arabic-Indic 3 ties 3") << QString(QChar(0x0663)) << "3" << 0 << false;
    QTest::newRow("full-width 2 < 10") << "wt" + QString(QChar(0xFF12)) << "wt10" << -1 << false;
    QTest::newRow("mixed case names tie") << "Smed-WNT-1"
                                          << "smed-wnt-1" << 0 << false;
    QTest::newRow("ABC < abd") << "ABC"
                               << "abd" << -1 << false;
    QTest::newRow("signed number before signed text") << "a-5"
                                                      << "a-b" << -1 << false;
    // "--5" splits into text "-" and number "-5", so its first token is text set against a number,
    // and text sorts after numbers.
    QTest::newRow("lone sign is text") << "--5"
                                       << "-5" << 1 << false;
    // ".5" begins with a text token, as in the "1.5.3" tokens row, and that token sorts after the
    // number 0.5.
    QTest::newRow("point first is text") << ".5"
                                         << "0.5" << 1 << false;
    QTest::newRow("Deseret case pair ties")
            << QString::fromUcs4(U"\U00010400x") << QString::fromUcs4(U"\U00010428X") << 0 << false;
}

void TestNaturalSort::naturalOrder()
{
    QFETCH(QString, s1);
    QFETCH(QString, s2);
    QFETCH(int, expected);
    QFETCH(bool, caseSensitive);
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;

    QCOMPARE(sign(naturalCompare(s1, s2, cs)), expected);
    // Checking both argument orders verifies antisymmetry for every data row.
    QCOMPARE(sign(naturalCompare(s2, s1, cs)), -expected);
}

void TestNaturalSort::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<bool>>("numbers");

    QTest::newRow("text, decimal, signed, text")
            << "abc12.5-3x" << QStringList {"abc", "12.5", "-3", "x"}
            << QList<bool> {false, true, true, false};
    QTest::newRow("sign before text") << "-abc" << QStringList {"-abc"} << QList<bool> {false};
    QTest::newRow("sign before sign")
            << "--5" << QStringList {"-", "-5"} << QList<bool> {false, true};
    QTest::newRow("second point is text")
            << "1.5.3" << QStringList {"1.5", ".", "3"} << QList<bool> {true, false, true};
    QTest::newRow("trailing point")
            << "v1." << QStringList {"v", "1."} << QList<bool> {false, true};
    QTest::newRow("sign at the end")
            << "a+" << QStringList {"a", "+"} << QList<bool> {false, false};
    QTest::newRow("other digits") << QString(QChar(0x0663)) + QChar(0x0664) + "x"
                                  << QStringList {QString(QChar(0x0663)) + QChar(0x0664), "x"}
                                  << QList<bool> {true, false};
}

void TestNaturalSort::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(QList<bool>, numbers);

    QStringList read;
    QList<bool> kinds;
    int pos = 0;
    // Feeds the whole text through nextToken, one token per call, recording each token and whether
    // it reads as a number.
    while (pos < text.size()) {
        QString token;
        bool isNumber = false;
        const int before = pos;
        nextToken(token, text, pos, isNumber);
        // A call that did not move pos would loop forever, so lack of progress fails the test at
        // once.
        QVERIFY2(pos > before, "the tokenizer must advance");
        read << token;
        kinds << isNumber;
    }
    QCOMPARE(read, expected);
    QCOMPARE(kinds, numbers);
}

void TestNaturalSort::strictWeakOrdering()
{
    // A fixed seed makes the names, and so any failure, repeat on every run.
    QRandomGenerator random(20240611);
    const QStringList pieces = hardPieces();
    QStringList names;
    const int count = 260;
    for (int i = 0; i < count; ++i)
        names << generatedName(random, pieces);

    // c[i][j] is the sign of compare(i, j); every property is checked on it.
    std::vector<signed char> c(count * count);
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j)
            c[i * count + j] = static_cast<signed char>(
                    sign(naturalCompare(names[i], names[j], Qt::CaseInsensitive)));
    }
    auto at = [&](int i, int j) { return c[i * count + j]; };
    auto pair = [&](int i, int j) {
        return QStringLiteral("\"%1\" / \"%2\"").arg(names[i], names[j]);
    };

    int ties = 0;
    for (int i = 0; i < count; ++i) {
        QVERIFY2(at(i, i) == 0, qPrintable(QStringLiteral("not irreflexive: ") + pair(i, i)));
        for (int j = 0; j < count; ++j) {
            QVERIFY2(at(i, j) == -at(j, i),
                     qPrintable(QStringLiteral("not asymmetric: ") + pair(i, j)));
            // Counts pairs of different texts that compare equal, so the transitivity checks below
            // also cover real equivalence classes.
            if (i != j && at(i, j) == 0 && names[i] != names[j])
                ++ties;
        }
    }
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            const int ij = at(i, j);
            // Pairs with i after j are skipped because antisymmetry, checked above, makes them
            // mirror images of pairs already visited.
            if (ij > 0)
                continue;
            for (int k = 0; k < count; ++k) {
                const int jk = at(j, k);
                // Less is transitive, and so is sorting alike.
                if ((ij < 0 && jk < 0 && at(i, k) >= 0) || (ij == 0 && jk == 0 && at(i, k) != 0)
                    || (ij < 0 && jk == 0 && at(i, k) >= 0)
                    || (ij == 0 && jk < 0 && at(i, k) >= 0)) {
                    QFAIL(qPrintable(QStringLiteral("not transitive: %1, then \"%2\"")
                                             .arg(pair(i, j), names[k])));
                }
            }
        }
    }
    // Distinct texts that sort alike: the equivalences were exercised too.
    QVERIFY(ties > 0);

    // Ranks of the names, each tokenized once, tell every pair as the
    // comparison does.
    int rankCount = 0;
    // Duplicate names and ties share a rank, so the rank count must be positive and smaller than
    // the name count; each rank difference must have the same sign as the comparison of that pair.
    const QVector<int> ranks = naturalRanks(names.toVector(), Qt::CaseInsensitive, &rankCount);
    QVERIFY(rankCount > 0 && rankCount < count);
    for (int i = 0; i < count; ++i) {
        QVERIFY(ranks.at(i) >= 0 && ranks.at(i) < rankCount);
        for (int j = 0; j < count; ++j) {
            QVERIFY2(sign(ranks.at(i) - ranks.at(j)) == at(i, j),
                     qPrintable(QStringLiteral("ranks differ from the comparison: ") + pair(i, j)));
        }
    }

    // The proxy sorts the same names into an order every neighbour agrees with.
    DataTableView view(nullptr);
    // Sorted by column 1, the names, in ascending order; the view deletes the model when it is
    // destroyed.
    view.setModel(recordModel(names), 1, Qt::AscendingOrder);
    const QStringList shown = shownColumn(&view, 1);
    QCOMPARE(shown.size(), count);
    // Checking only neighbours is enough because transitivity was proved above.
    for (int row = 1; row < shown.size(); ++row) {
        QVERIFY2(naturalCompare(shown[row - 1], shown[row], Qt::CaseInsensitive) <= 0,
                 qPrintable(QStringLiteral("rows %1 and %2 out of order").arg(row).arg(row + 1)));
    }
}

void TestNaturalSort::sortsWholeList()
{
    // "Dugesia japonica strain 3b" comes before "…strain 12" because 3 < 12, even though "3b" ends
    // in text.
    const QStringList sorted = {
            "",
            "-5",
            "3",
            "10",
            "apple",
            "Dugesia japonica strain 3b",
            "Dugesia japonica strain 12",
            "item9",
            "item10",
            "pattern 0007",
            "pattern 12",
            "Region 2",
            "Region 10",
            // A hyphen before digits is a minus sign: -11, -2, -1.
            "smed-wnt-11",
            "smed-wnt-2",
            "smed-wnt-1",
            "Wild type 2",
            "Wild type 12",
    };
    // Shuffled by a fixed rule, so the sort has work to do.
    QStringList source;
    // Because 7 and 18 share no factor, (i * 7) % 18 visits every index once: i = 1 gives 7 and i
    // = 3 gives 21 % 18 = 3.
    for (int i = 0; i < sorted.size(); ++i)
        source << sorted.at((i * 7) % sorted.size());

    DataTableView view(nullptr);
    view.setModel(recordModel(source), 1, Qt::AscendingOrder);

    QCOMPARE(shownColumn(&view, 1), sorted);
    // Rows numbered in the shown order, the Id column hidden.
    for (int row = 0; row < sorted.size(); ++row)
        QCOMPARE(view.model()->headerData(row, Qt::Vertical).toInt(), row + 1);
    QVERIFY(view.isColumnHidden(0));
    QVERIFY(!view.isColumnHidden(1));
    QCOMPARE(view.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    // The name header carries no decoration value.
    QVERIFY(!view.model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
}

void TestNaturalSort::clickingHeaderSortsDescending()
{
    const QStringList names = {"Region 10", "region 1", "Region 2"};
    DataTableView view(nullptr);
    view.resize(400, 300);
    view.setModel(recordModel(names), 1, Qt::AscendingOrder);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(shownColumn(&view, 1), (QStringList {"region 1", "Region 2", "Region 10"}));

    QHeaderView *header = view.horizontalHeader();
    // The point is computed from the section's own position, so the click lands on column 1
    // whatever column 0's width or visibility.
    const QPoint middle(header->sectionViewportPosition(1) + header->sectionSize(1) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);

    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Comparison ignores case, so "region 1" is smallest; one click reverses the ascending order.
    QCOMPARE(shownColumn(&view, 1), (QStringList {"Region 10", "Region 2", "region 1"}));
}

void TestNaturalSort::tiesKeepSourceOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("sortedByIdBefore");
    QTest::newRow("ascending") << int(Qt::AscendingOrder) << false;
    QTest::newRow("descending") << int(Qt::DescendingOrder) << false;
    QTest::newRow("ascending after ids descending") << int(Qt::AscendingOrder) << true;
    QTest::newRow("descending after ids descending") << int(Qt::DescendingOrder) << true;
}

// The ascending ids read A(4), a(6), b(2), B(8), then the four "wild type 7" spellings 1, 3, 5, 7.
// In descending order the groups reverse, but each group keeps source order, so ties follow source
// rows rather than being reversed.
void TestNaturalSort::tiesKeepSourceOrder()
{
    QFETCH(int, order);
    QFETCH(bool, sortedByIdBefore);
    // Each group sorts alike; ids tell the source order.
    const QStringList names
            = {"Wild type 7", "b", "wild type 07", "A", "WILD TYPE 7.0", "a", "Wild Type +7", "B"};
    DataTableView view(nullptr);
    view.setModel(recordModel(names), 1, Qt::SortOrder(order));
    if (sortedByIdBefore) {
        // The rows come to the name sort in another order than the source's.
        view.sortByColumn(0, Qt::DescendingOrder);
        view.sortByColumn(1, Qt::SortOrder(order));
    }

    const QStringList ids = shownColumn(&view, 0);
    const QStringList ascending = {"4", "6", "2", "8", "1", "3", "5", "7"};
    const QStringList descending = {"1", "3", "5", "7", "2", "8", "4", "6"};
    QCOMPARE(ids, order == Qt::AscendingOrder ? ascending : descending);
}

void TestNaturalSort::rankedOrderIsNaturalOrder_data()
{
    QTest::addColumn<QVariantList>("names");
    QTest::addColumn<QVariantList>("firstTies");
    QTest::addColumn<QVariantList>("secondTies");

    // An invalid QVariant, which becomes a NULL cell in the table and an empty text for the
    // expected order.
    const QVariant null;
    const QString nines(60, QLatin1Char('9'));
    QTest::newRow("numbers")
            << QVariantList {"Region 10", "Region 2",   "region 2",   "Region 02",
                             "-5",        "+5",         "5",          "1.5",
                             "1.25",      "x1.0",       "x1",         nines,
                             "9" + nines, "2019-05-01", "2019-12-01", QString(QChar(0x0667)),
                             "07"}
            << QVariantList {"b", "a", "a", "b", "a", "b", "a", "a", "b",
                             "a", "a", "b", "a", "b", "a", "b", "a"}
            << QVariantList {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    QTest::newRow("case") << QVariantList {"abc", "ABC", "Abc",        "abd",       "ABD",
                                           "b",   "B",   "Smed-WNT-1", "smed-wnt-1"}
                          << QVariantList {"x", "X", "y", "x", "y", "Y", "y", "x", "X"}
                          << QVariantList {"3", "2", "1", "3", "2", "1", "3", "2", "1"};
    QTest::newRow("accents") << QVariantList {"\u00E9",
                                              "e\u0301",
                                              "\u00C9",
                                              "e",
                                              "f",
                                              "\u00DF",
                                              "ss",
                                              "\u00D6",
                                              "o",
                                              QString::fromUcs4(U"\U00010400"),
                                              QString::fromUcs4(U"\U00010428")}
                             << QVariantList {"a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a"}
                             << QVariantList {null, null, null, null, null, null,
                                              null, null, null, null, null};
    QTest::newRow("empty and NULL") << QVariantList {"", null, "a", null, "", "0", " ", null}
                                    << QVariantList {null, "", "b", "a", "", null, "a", "b"}
                                    << QVariantList {"1", "", null, "", "1", null, "", null};
    QTest::newRow("ties across columns")
            << QVariantList {"wt", "wt", "WT", "wt", "Wt", "wt 2", "wt", "wt"}
            << QVariantList {"gene 10", "gene 9", "gene 10", "Gene 9",
                             "gene 9",  "gene 1", null,      "gene 09"}
            << QVariantList {"pub", "pub 2", "Pub", "pub", "pub 1", "pub", "pub", "pub"};
    // Integers and texts mixed in one column check that values of different storage types rank as
    // their texts.
    QTest::newRow("numbers and texts in one column")
            << QVariantList {10, "9", "x", null, 2, "10", "", -1}
            << QVariantList {"a", "a", "a", "a", "a", "a", "a", "a"}
            << QVariantList {8, 7, 6, 5, 4, 3, 2, 1};
}

void TestNaturalSort::rankedOrderIsNaturalOrder()
{
    QFETCH(QVariantList, names);
    QFETCH(QVariantList, firstTies);
    QFETCH(QVariantList, secondTies);

    const QString path = TestLibrary::create(QStringLiteral("ranked.trd"));
    QVERIFY(!path.isEmpty());
    // The columns have no declared type, so each value keeps the type it was inserted with.
    QString sql = QStringLiteral("CREATE TABLE Sample (Id INTEGER PRIMARY KEY, Name, Tie, Third);");
    for (int row = 0; row < names.size(); ++row)
        sql += QStringLiteral("INSERT INTO Sample (Name, Tie, Third) VALUES (%1, %2, %3);")
                       .arg(TestLibrary::literal(names.at(row)),
                            TestLibrary::literal(firstTies.at(row)),
                            TestLibrary::literal(secondTies.at(row)));
    QString error;
    QVERIFY2(TestLibrary::exec(path, sql, &error), qPrintable(error));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));

    // The order by the natural comparison itself: the sort column, then the
    // tie columns ascending, then the source order.
    const QVector<QVariantList> columns = {names, firstTies, secondTies};
    const auto text = [&](int column, int row) { return columns.at(column).at(row).toString(); };
    const auto expected = [&](int column, Qt::SortOrder order) {
        QList<int> rows;
        for (int row = 0; row < names.size(); ++row)
            rows << row;
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const int byColumn
                    = naturalCompare(text(column, a), text(column, b), Qt::CaseInsensitive);
            if (byColumn != 0)
                return order == Qt::AscendingOrder ? byColumn < 0 : byColumn > 0;
            for (int tie : {1, 2}) {
                const int byTie = naturalCompare(text(tie, a), text(tie, b), Qt::CaseInsensitive);
                if (byTie != 0)
                    return byTie < 0;
            }
            return false;
        });
        return rows;
    };

    // The query model's text columns are ranked from their distinct texts,
    // the item model's from every row's text: both as the comparison says.
    for (const bool query : {true, false}) {
        // Runs twice: once with the query model itself, and once with an item model copied from it
        // cell by cell, including the Id column.
        SqliteQueryModel rows(&db, QStringLiteral("SELECT * FROM Sample ORDER BY Id"));
        QCOMPARE(rows.rowCount(), names.size());
        QStandardItemModel items(names.size(), 4);
        for (int row = 0; row < names.size(); ++row) {
            for (int column = 0; column < 4; ++column)
                items.setData(items.index(row, column), rows.index(row, column).data());
        }
        DataTableView view(nullptr);
        // Tie columns are view columns 2 and 3; the columns list leaves out Id, so view column c
        // is columns index c - 1.
        view.setTieColumns({2, 3});
        view.setModel(query ? static_cast<QAbstractItemModel *>(&rows) : &items, 1,
                      Qt::AscendingOrder);
        for (const int column : {1, 2, 3}) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                view.sortByColumn(column, order);
                QCOMPARE(shownSourceRows(&view), expected(column - 1, order));
            }
        }
        // Detaching before the stack-owned models go out of scope keeps the view from deleting
        // them when it is destroyed.
        view.setModel(nullptr, 1, Qt::AscendingOrder);
    }
    db.close();
    QFile::remove(path);
}

void TestNaturalSort::queryModelSortReadsNoValues()
{
    const QString path = TestLibrary::create(QStringLiteral("counted.trd"));
    QVERIFY(!path.isEmpty());
    const int rows = 3000;
    // A recursive CTE makes 3000 rows; every fifth row gets a NULL in Third.
    QString sql = QStringLiteral("CREATE TABLE Sample (Id INTEGER PRIMARY KEY, Name, Tie, Third);"
                                 "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                 "WHERE x < %1) INSERT INTO Sample (Name, Tie, Third) SELECT "
                                 "'wild type ' || (x %% 7), 'gene ' || (x %% 13), "
                                 "CASE WHEN x %% 5 = 0 THEN NULL ELSE 'pub ' || (x %% 11) END "
                                 "FROM n;")
                          .arg(rows);
    // After arg has inserted the row count, the doubled signs are folded back into SQL modulo
    // operators.
    sql.replace(QStringLiteral("%%"), QStringLiteral("%"));
    QString error;
    QVERIFY2(TestLibrary::exec(path, sql, &error), qPrintable(error));
    DB db;
    QCOMPARE(db.open(path), int(DB::Opened));
    {
        CountingQueryModel model(&db, QStringLiteral("SELECT * FROM Sample"));
        QCOMPARE(model.rowCount(), rows);
        DataTableView view(nullptr);
        view.setTieColumns({1, 2, 3});
        // The model's distinct texts are ranked, not a value of each row.
        view.setModel(&model, 1, Qt::AscendingOrder);
        view.sortByColumn(3, Qt::DescendingOrder);
        view.sortByColumn(2, Qt::AscendingOrder);
        // Ranking both sorts from the model's distinct texts must not call data() even once.
        QCOMPARE(model.reads, 0);
        // x % 7 == 0 gives "wild type 0", the smallest name, which comes first when sorting
        // ascending.
        QCOMPARE(view.model()->index(0, 1).data().toString(), QStringLiteral("wild type 0"));
        view.setModel(nullptr, 1, Qt::AscendingOrder);
    }
    db.close();
    QFile::remove(path);
}

void TestNaturalSort::fetchesQueryModelWhole()
{
    const QString connection = QStringLiteral("naturalsort");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(
                QStringLiteral("CREATE TABLE Gene (Id INTEGER PRIMARY KEY, Name TEXT)")));
        QVERIFY(db.transaction());
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO Gene (Name) VALUES (?)")));
        // More than one batch of the query model, in reverse natural order.
        for (int i = 1000; i >= 1; --i) {
            query.addBindValue(QStringLiteral("Gene %1").arg(i));
            QVERIFY(query.exec());
        }
        QVERIFY(db.commit());

        auto *model = new QSqlQueryModel;
        model->setQuery(QStringLiteral("SELECT * FROM Gene"), db);
        // Rows remain unfetched here; the view must fetch them all before sorting.
        QVERIFY(model->canFetchMore());
        {
            // The inner scope destroys the view, and with it the model and its query, before the
            // connection is removed at the end.
            DataTableView view(nullptr);
            view.setModel(model, 1, Qt::AscendingOrder);
            QCOMPARE(view.model()->rowCount(), 1000);
            const QStringList shown = shownColumn(&view, 1);
            QCOMPARE(shown.first(), QStringLiteral("Gene 1"));
            // Gene 1 to Gene 9 fill the first nine places, so Gene 10 is tenth.
            QCOMPARE(shown.at(9), QStringLiteral("Gene 10"));
            QCOMPARE(shown.last(), QStringLiteral("Gene 1000"));
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

void TestNaturalSort::selectsSourceRows()
{
    // Source rows 0..3; shown as region 1, Region 2, Region 10, x.
    auto *model = recordModel({"x", "Region 10", "region 1", "Region 2"});
    DataTableView view(nullptr);
    view.setModel(model, 1, Qt::AscendingOrder);

    // selectRow takes a source row: source row 1, "Region 10", is shown at row 2, which
    // currentIndex reports.
    view.selectRow(1);
    QCOMPARE(view.currentIndex().row(), 2);
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("Region 10"));
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);

    // setCurrentIndex accepts an index of the source model; source row 3 is "Region 2".
    view.setCurrentIndex(model->index(3, 1));
    QCOMPARE(view.currentIndex().data().toString(), QStringLiteral("Region 2"));

    view.selectFirstRow();
    QCOMPARE(view.currentIndex().row(), 0);
    QCOMPARE(view.model()->index(0, 1).data().toString(), QStringLiteral("region 1"));

    // A negative row clears both the current index and the selection.
    view.selectRow(-1);
    QVERIFY(!view.currentIndex().isValid());
    QVERIFY(view.selectionModel()->selectedRows().isEmpty());
}

void TestNaturalSort::nullModelDetaches()
{
    QScopedPointer<QStandardItemModel> model(recordModel({"b", "a"}));
    DataTableView view(nullptr);
    view.setModel(model.data(), 1, Qt::DescendingOrder);
    // Detaching leaves an empty model but keeps the earlier sort indicator, column 1 descending,
    // ignoring the column and order passed here.
    view.setModel(nullptr, 0, Qt::AscendingOrder);

    QCOMPARE(view.model()->rowCount(), 0);
    QCOMPARE(view.horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(view.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Detached, not deleted: the list still owns it.
    QCOMPARE(model->rowCount(), 2);
}

void TestNaturalSort::deletesAttachedSource()
{
    // QPointer turns null when a model is deleted, which is how the test sees which view deleted
    // its source.
    QPointer<QStandardItemModel> attached = recordModel({"a"});
    QPointer<QStandardItemModel> detached = recordModel({"b"});
    {
        DataTableView first(nullptr);
        first.setModel(attached, 1, Qt::AscendingOrder);
        DataTableView second(nullptr);
        second.setModel(detached, 1, Qt::AscendingOrder);
        second.setModel(nullptr, 1, Qt::AscendingOrder);
    }
    QVERIFY(attached.isNull());
    // The detached model outlived both views, so it is deleted by hand.
    QVERIFY(!detached.isNull());
    delete detached.data();
}

TARVEL_TEST_MAIN(TestNaturalSort)
#include "tst_naturalsort.moc"
