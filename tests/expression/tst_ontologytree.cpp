/*
 * Tests the ontology tree widget, whose static termIndex maps each term id to a master
 * OntologyTreeItem and outlives every tree. A term with several parents is shown as the master
 * plus copies listed by the master's sameTermItems(). initTestCase decides once whether the small
 * built-in ontology or the published release is compiled in, and each group of tests skips itself
 * when the other one is. Helpers walk the shown tree to gather items by id, their distinct parents
 * and an indented dump. cleanup releases the index after every test, so each test starts from an
 * empty index and its first tree parses the resource again.
 */
#include "OntologyTree.h"
#include "OntologyTreeItem.h"
#include "TestMain.h"

#include <memory>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLocale>
#include <QMultiHash>
#include <QStyle>
#include <QToolTip>
#include <QtTest>

using namespace KestrinLab;

namespace {

using ItemsById = QMultiHash<QString, QTreeWidgetItem *>;

// The published release names itself by its version IRI; the small
// built-in file does not.
bool publishedOntology()
{
    // If the resource cannot be opened this returns false, so the small-file tests run and the
    // published ones skip.
    QFile file(QStringLiteral(":/Planarian_Ontology"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 4096 bytes are searched, so the release marker must appear in the file's
    // header.
    return file.read(4096).contains("plana/releases/2019-02-21/plana.owl");
}

QString idOf(const QTreeWidgetItem *item)
{
    // The term id sits in column 0 under Qt::UserRole; an item without it yields an empty string,
    // the same key the anonymous class has in the index.
    return item->data(0, Qt::UserRole).toString();
}

void collect(QTreeWidgetItem *item, ItemsById &items)
{
    // A multi-hash keeps every item with the same id, so values(id) later returns the master and
    // all of its copies shown in the tree.
    items.insert(idOf(item), item);
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), items);
}

// Every item shown in the tree, masters and copies, by term id.
ItemsById shownItems(QTreeWidget *tree)
{
    ItemsById items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collect(tree->topLevelItem(i), items);
    return items;
}

QStringList parentIds(const QList<QTreeWidgetItem *> &items)
{
    // Returns the distinct parent ids of the given items, sorted so row data can list them in any
    // order. Top-level items add nothing, so a term shown only at the top gives an empty list.
    QStringList ids;
    for (const QTreeWidgetItem *item : items) {
        if (item->parent() && !ids.contains(idOf(item->parent())))
            ids << idOf(item->parent());
    }
    ids.sort();
    return ids;
}

// The whole shown tree as indented "text [id] check" lines, in shown order.
void dump(const QTreeWidgetItem *item, int depth, QStringList &lines)
{
    // The first arg() fills %1 to %4 with the indent, text, id and tool tip, and the second fills
    // %5 with the check state as an int. Dumps therefore differ if definitions or check states
    // differ, not only if the structure does.
    lines << QStringLiteral("%1%2 [%3] %4 %5")
                     .arg(QString(depth, QLatin1Char(' ')), item->text(0), idOf(item),
                          item->toolTip(0))
                     .arg(int(item->checkState(0)));
    for (int i = 0; i < item->childCount(); ++i)
        dump(item->child(i), depth + 1, lines);
}

QStringList dump(const QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        dump(tree->topLevelItem(i), 0, lines);
    return lines;
}

QStringList topTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// This order holds only under case-blind collation: "biotype" and "processual entity" come before
// "Schmidtea…" by letter, while plain code-point order would put the capital S first.
const QStringList expectedTopTexts
        = {QStringLiteral("anatomical entity"), QStringLiteral("biotype"),
           QStringLiteral("processual entity"),
           QStringLiteral("Schmidtea mediterranea developmental stage"),
           QStringLiteral("Schmidtea mediterranea developmental term")};

} // namespace

class TestOntologyTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void smallTerms_data();
    void smallTerms();
    void smallOrder();
    void copiesFollowMaster();
    void search_data();
    void search();
    void secondSearchResets();

    void publishedFigures();
    void publishedParents_data();
    void publishedParents();
    void publishedSearch();

    void secondTreeParsesNothing();
    void twoTreesAlive_data();
    void twoTreesAlive();
    void releasedIndexIsParsedAgain();

    void labelWidth_data();
    void labelWidth();

private:
    bool englishCollation() const;

    // Set once in initTestCase; true means the published release is compiled in and the small-file
    // answers do not apply.
    bool published = false;
};

void TestOntologyTree::initTestCase()
{
    // Fixes the default QLocale to US English before any tree is built.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    published = publishedOntology();
    // The index is static and filled by the first OntologyTree constructed, so it must still be
    // empty here.
    QVERIFY(OntologyTree::termIndex.isEmpty());
}

void TestOntologyTree::cleanup()
{
    // The index outlives the trees; some tests change its items, so each
    // test parses afresh.
    OntologyTree::releaseTermIndex();
}

bool TestOntologyTree::englishCollation() const
{
    // Both comparisons must be negative: by code point 'S' (0x53) sorts before 'b' (0x62) and 'p'
    // (0x70), so a case-sensitive collation makes them positive and the order tests skip.
    return QString::localeAwareCompare(QStringLiteral("biotype"), QStringLiteral("Schmidtea")) < 0
            && QString::localeAwareCompare(QStringLiteral("processual"),
                                           QStringLiteral("Schmidtea"))
            < 0;
}

void TestOntologyTree::smallTerms_data()
{
    // Columns: the term id, its expected label and definition tool tip, the sorted distinct parent
    // ids over its shown items, and how many items show it in the tree.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QStringList>("parents");
    QTest::addColumn<int>("shown");

    QTest::newRow("top term") << "PLANA_0000400"
                              << "anatomical entity"
                              << "Any part of the worm's body." << QStringList() << 1;
    QTest::newRow("one parent") << "PLANA_0000097"
                                << "ventral nerve cord"
                                << "" << QStringList {"PLANA_0000103"} << 1;
    // Row names state the rule: part_of adds a second parent next to the is_a one, so brain is
    // shown twice, while adjacent_to adds none.
    QTest::newRow("part_of adds a parent, adjacent_to none")
            << "PLANA_0007537"
            << "brain"
            << "The bilobed cephalic ganglia." << QStringList {"PLANA_0000103", "PLANA_0000418"}
            << 2;
    QTest::newRow("surface_of adds a parent")
            << "PLANA_0000016"
            << "definitive pharynx"
            << "" << QStringList {"PLANA_0000400", "PLANA_0000420"} << 2;
    // A repeated parent and the term naming itself add nothing, leaving three parents and so three
    // shown items.
    QTest::newRow("three parents, repeats and self ignored")
            << "PLANA_0009002"
            << "epidermis"
            << "" << QStringList {"PLANA_0000400", "PLANA_0000418", "PLANA_0000421"} << 3;
    QTest::newRow("child read before its parent's copy")
            << "PLANA_0009001"
            << "cephalic ganglion"
            << "" << QStringList {"PLANA_0007537"} << 2;
    QTest::newRow("child read after its parent's copy") << "PLANA_0000494"
                                                        << "brain commissure"
                                                        << "" << QStringList {"PLANA_0007537"} << 2;
    // One parent id but three shown items, one under each of the three epidermis items.
    QTest::newRow("child of a term with three parents") << "PLANA_0009003"
                                                        << "dorsal epidermis"
                                                        << "" << QStringList {"PLANA_0009002"} << 3;
    // A term without a label is shown with the text "Name_Not_Found".
    QTest::newRow("no label") << "PLANA_0009005"
                              << "Name_Not_Found"
                              << "" << QStringList {"PLANA_0000400"} << 1;
    QTest::newRow("later label and definition win")
            << "PLANA_0009006"
            << "intestinal cell"
            << "A cell of the intestine." << QStringList {"PLANA_0000400"} << 1;
    QTest::newRow("other prefix") << "PLANA_0009004"
                                  << "body region"
                                  << "" << QStringList {"PLANA_0000400"} << 1;
    // Only one item is shown and it is the copy; the master stays outside the tree, which the copy
    // count check below allows for.
    QTest::newRow("first parent unwanted: only the copy is shown")
            << "PLANA_0009011"
            << "tail tip"
            << "" << QStringList {"PLANA_0000421"} << 1;
    // GO terms are in the index but never shown, nor is anything whose only parents lie outside
    // the tree.
    QTest::newRow("top that is not shown") << "GO_0008150"
                                           << "biological_process"
                                           << "" << QStringList() << 0;
    QTest::newRow("below a top that is not shown") << "GO_0031099"
                                                   << "regeneration"
                                                   << "" << QStringList() << 0;
    QTest::newRow("unknown parent") << "PLANA_0009010"
                                    << "unplaced structure"
                                    << "" << QStringList() << 0;
    QTest::newRow("obsolete, no parents") << "PLANA_0009012"
                                          << "obsolete brain lobe"
                                          << "" << QStringList() << 0;
    // The anonymous class is indexed under the empty id and never shown.
    QTest::newRow("anonymous class") << ""
                                     << "Name_Not_Found"
                                     << "" << QStringList() << 0;
}

void TestOntologyTree::smallTerms()
{
    if (published)
        QSKIP("the published ontology is compiled in; these answers are the small file's");
    QFETCH(QString, id);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QStringList, parents);
    QFETCH(int, shown);

    OntologyTree tree;
    // Constructing the tree fills the index; 34 is the term count of the small file.
    QCOMPARE(OntologyTree::termIndex.size(), 34);
    QVERIFY(OntologyTree::termIndex.contains(id));
    OntologyTreeItem *master = OntologyTree::termIndex.value(id);
    QCOMPARE(master->text(0), text);
    QCOMPARE(master->toolTip(0), toolTip);
    QCOMPARE(idOf(master), id);
    // Every master starts unchecked and user-checkable.
    QCOMPARE(master->checkState(0), Qt::Unchecked);
    QVERIFY(master->flags() & Qt::ItemIsUserCheckable);

    const QList<QTreeWidgetItem *> items = shownItems(&tree).values(id);
    QCOMPARE(items.size(), shown);
    QCOMPARE(parentIds(items), parents);
    for (const QTreeWidgetItem *item : items) {
        QCOMPARE(item->text(0), text);
        QCOMPARE(item->toolTip(0), toolTip);
    }
    // Every item shown but the master is one of its copies, and copies
    // list no copies of their own.
    QCOMPARE(master->sameTermItems().size(), shown - (master->treeWidget() == &tree ? 1 : 0));
    for (OntologyTreeItem *copy : master->sameTermItems()) {
        QVERIFY(items.contains(copy));
        // Only masters track copies; a copy's own list stays empty.
        QVERIFY(copy->sameTermItems().isEmpty());
    }
}

void TestOntologyTree::smallOrder()
{
    if (published)
        QSKIP("the published ontology is compiled in; these answers are the small file's");
    if (!englishCollation())
        QSKIP("no case-blind English collation in this Qt build");
    OntologyTree tree;
    QCOMPARE(tree.headerItem()->text(0), QStringLiteral("Ontology Tree"));
    QCOMPARE(tree.columnCount(), 1);
    QCOMPARE(topTexts(&tree), expectedTopTexts);
    const QTreeWidgetItem *anatomy = OntologyTree::termIndex.value(QStringLiteral("PLANA_0000400"));
    // Children sort case-blind, so "Name_Not_Found" falls between "intestinal cell" and "nervous
    // system".
    QCOMPARE(childTexts(anatomy),
             QStringList({"blastema", "body region", "definitive pharynx", "epidermis", "head",
                          "intestinal cell", "Name_Not_Found", "nervous system",
                          "parapharyngeal region", "prepharyngeal region", "tail"}));
    const QTreeWidgetItem *head = OntologyTree::termIndex.value(QStringLiteral("PLANA_0000418"));
    // Copies are placed in sorted position too: head lists copies of brain and epidermis among its
    // own children.
    QCOMPARE(childTexts(head), QStringList({"brain", "epidermis", "eye"}));
    // A copy's subtree is sorted like the master's.
    const OntologyTreeItem *brain = OntologyTree::termIndex.value(QStringLiteral("PLANA_0007537"));
    QCOMPARE(childTexts(brain), QStringList({"brain commissure", "cephalic ganglion"}));
    // constFirst needs brain to have a copy, which the smallTerms row for brain shows.
    QCOMPARE(childTexts(brain->sameTermItems().constFirst()), childTexts(brain));
}

void TestOntologyTree::copiesFollowMaster()
{
    if (published)
        QSKIP("the published ontology is compiled in; these answers are the small file's");
    OntologyTree tree;
    OntologyTreeItem *brain = OntologyTree::termIndex.value(QStringLiteral("PLANA_0007537"));
    // The master is checked first so the clone below can be seen to take the check state.
    brain->setCheckState(0, Qt::Checked);
    auto *lobe = new OntologyTreeItem(0);
    lobe->setText(0, QStringLiteral("left lobe"));
    lobe->setData(0, Qt::UserRole, QStringLiteral("X_1"));
    brain->addChildItem(lobe);

    // addChildItem appends the new child last instead of inserting it in sorted order.
    QCOMPARE(brain->childItems().constLast(), static_cast<QTreeWidgetItem *>(lobe));
    const QList<QTreeWidgetItem *> lobes
            = tree.findItems(QStringLiteral("left lobe"), Qt::MatchExactly | Qt::MatchRecursive);
    // Two items: the lobe itself under the master and a mirror under brain's copy, both carrying
    // id X_1, so the id data is copied as well.
    QCOMPARE(lobes.size(), 2);
    QCOMPARE(parentIds(lobes), QStringList({"PLANA_0007537"}));
    QVERIFY(lobes.contains(lobe));
    for (const QTreeWidgetItem *item : lobes)
        QCOMPARE(idOf(item), QStringLiteral("X_1"));

    // A clone takes the check state and the subtree at that moment, counts
    // as a copy, and follows the master from then on.
    auto *clone = static_cast<OntologyTreeItem *>(brain->clone());
    QCOMPARE(clone->checkState(0), Qt::Checked);
    QStringList cloned = childTexts(clone);
    QStringList shownBelow = childTexts(brain);
    cloned.sort();
    shownBelow.sort();
    // Both lists are sorted first, so only which children the clone has is compared, not their
    // order.
    QCOMPARE(cloned, shownBelow);
    QVERIFY(brain->sameTermItems().contains(clone));
    // The clone is placed under PLANA_0000421 so it is shown; a child added to the master
    // afterwards then appears three times: under the master, its first copy and the clone.
    OntologyTree::termIndex.value(QStringLiteral("PLANA_0000421"))->addChildItem(clone);
    auto *ring = new OntologyTreeItem(0);
    ring->setText(0, QStringLiteral("nerve ring"));
    brain->addChildItem(ring);
    QCOMPARE(tree.findItems(QStringLiteral("nerve ring"), Qt::MatchExactly | Qt::MatchRecursive)
                     .size(),
             3);
    QCOMPARE(tree.findItems(QStringLiteral("left lobe"), Qt::MatchExactly | Qt::MatchRecursive)
                     .size(),
             3);
}

void TestOntologyTree::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    // Expected texts are sorted case-blind. Copies match too, so brain and brain commissure appear
    // twice each, and the capital B in "Brain primordium" still matches.
    QTest::newRow("any letter case, copies too")
            << "brain"
            << QStringList {"brain", "brain", "brain commissure", "brain commissure",
                            "Brain primordium"};
    QTest::newRow("upper case text")
            << "EPIDERMIS"
            << QStringList {"dorsal epidermis", "dorsal epidermis", "dorsal epidermis",
                            "epidermis",        "epidermis",        "epidermis"};
    QTest::newRow("inside names") << "al reg"
                                  << QStringList {"dorsal region", "medial region",
                                                  "parapharyngeal region", "prepharyngeal region",
                                                  "ventral region"};
    // regeneration is in the index but not in the tree, so nothing is selected.
    QTest::newRow("only outside the tree") << "regeneration" << QStringList();
    QTest::newRow("nothing") << "no such term" << QStringList();
}

void TestOntologyTree::search()
{
    if (published)
        QSKIP("the published ontology is compiled in; these answers are the small file's");
    QFETCH(QString, text);
    QFETCH(QStringList, found);

    OntologyTree tree;
    tree.searchTerm(text);
    const QList<QTreeWidgetItem *> selected = tree.selectedItems();
    QStringList texts;
    for (const QTreeWidgetItem *item : selected) {
        texts << item->text(0);
        // Every match is expanded, and so is each of its ancestors, so the selection is visible.
        QVERIFY(item->isExpanded());
        for (const QTreeWidgetItem *above = item->parent(); above; above = above->parent())
            QVERIFY2(above->isExpanded(), qPrintable(above->text(0)));
    }
    // Case-blind sorting gives the same order as the data rows.
    texts.sort(Qt::CaseInsensitive);
    QCOMPARE(texts, found);
}

void TestOntologyTree::secondSearchResets()
{
    if (published)
        QSKIP("the published ontology is compiled in; these answers are the small file's");
    OntologyTree tree;
    tree.searchTerm(QStringLiteral("brain"));
    const QTreeWidgetItem *head = OntologyTree::termIndex.value(QStringLiteral("PLANA_0000418"));
    // The brain search expanded head, a parent of one brain item.
    QVERIFY(head->isExpanded());

    tree.searchTerm(QStringLiteral("tail"));
    QStringList texts;
    for (const QTreeWidgetItem *item : tree.selectedItems())
        texts << item->text(0);
    texts.sort();
    QCOMPARE(texts, QStringList({"tail", "tail tip"}));
    // A new search collapses what the previous one opened: head and PLANA_0000103 were open only
    // for brain, while PLANA_0000400 stays open as an ancestor of tail.
    QVERIFY(!head->isExpanded());
    const OntologyTreeItem *nerves = OntologyTree::termIndex.value(QStringLiteral("PLANA_0000103"));
    QVERIFY(!nerves->isExpanded());
    QVERIFY(OntologyTree::termIndex.value(QStringLiteral("PLANA_0000400"))->isExpanded());
}

void TestOntologyTree::publishedFigures()
{
    if (!published)
        QSKIP("the small built-in ontology is compiled in; configure with TARVEL_ONTOLOGY_FILE "
              "naming the published release 2019-02-21 for its figures");
    OntologyTree tree;
    // 496 indexed terms in the published release, including the anonymous class under the empty
    // id.
    QCOMPARE(OntologyTree::termIndex.size(), 496);
    QVERIFY(OntologyTree::termIndex.contains(QString()));
    QCOMPARE(OntologyTree::termIndex.value(QString())->text(0), QStringLiteral("Name_Not_Found"));

    int planarian = 0;
    int spatial = 0;
    int process = 0;
    int anatomy = 0;
    for (auto it = OntologyTree::termIndex.cbegin(); it != OntologyTree::termIndex.cend(); ++it) {
        // Each bool adds 0 or 1, so these count ids by prefix.
        planarian += it.key().startsWith(QLatin1String("PLANA_"));
        spatial += it.key().startsWith(QLatin1String("BSPO_"));
        process += it.key().startsWith(QLatin1String("GO_"));
        anatomy += it.key().startsWith(QLatin1String("UBERON_"));
    }
    QCOMPARE(spatial, 94);
    QCOMPARE(process, 18);
    QCOMPARE(anatomy, 9);
    // 373 PLANA_ ids and one planarian term named otherwise (hyman_vesicle).
    QCOMPARE(planarian, 373);
    QVERIFY(OntologyTree::termIndex.contains(QStringLiteral("hyman_vesicle")));

    const ItemsById items = shownItems(&tree);
    // Counted over masters and copies, shown or not.
    int severalParents = 0;
    // A term counts once if its master and copies, shown or not, hang under more than one distinct
    // parent id.
    for (OntologyTreeItem *master : qAsConst(OntologyTree::termIndex)) {
        QList<QTreeWidgetItem *> placed {master};
        for (OntologyTreeItem *copy : master->sameTermItems())
            placed << copy;
        severalParents += parentIds(placed).size() > 1;
    }
    QCOMPARE(severalParents, 228);

    // The process terms and PLANA_0000137 stay outside the tree.
    for (auto it = OntologyTree::termIndex.cbegin(); it != OntologyTree::termIndex.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("GO_")))
            QVERIFY2(!items.contains(it.key()), qPrintable(it.key()));
    }
    // PLANA_0000137 is indexed but never placed in the shown tree, like the anonymous class below.
    QVERIFY(!items.contains(QStringLiteral("PLANA_0000137")));
    QVERIFY(!items.contains(QString()));

    if (!englishCollation())
        QSKIP("no case-blind English collation in this Qt build");
    QCOMPARE(topTexts(&tree), expectedTopTexts);
}

void TestOntologyTree::publishedParents_data()
{
    // Each row gives a term id and the sorted distinct parent ids over its shown items; at least
    // one item must be shown.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("parents");

    QTest::newRow("brain: part_of, not adjacent_to")
            << "PLANA_0007537" << QStringList {"PLANA_0000103", "PLANA_0000431"};
    QTest::newRow("dorsal surface: surface_of")
            << "BSPO_0000379" << QStringList {"BSPO_0000005", "BSPO_0000063"};
    QTest::newRow("top term") << "PLANA_0000400" << QStringList();
}

void TestOntologyTree::publishedParents()
{
    if (!published)
        QSKIP("the small built-in ontology is compiled in; configure with TARVEL_ONTOLOGY_FILE "
              "naming the published release 2019-02-21 for its figures");
    QFETCH(QString, id);
    QFETCH(QStringList, parents);
    OntologyTree tree;
    const QList<QTreeWidgetItem *> items = shownItems(&tree).values(id);
    QVERIFY(!items.isEmpty());
    QCOMPARE(parentIds(items), parents);
}

void TestOntologyTree::publishedSearch()
{
    if (!published)
        QSKIP("the small built-in ontology is compiled in; configure with TARVEL_ONTOLOGY_FILE "
              "naming the published release 2019-02-21 for its figures");
    OntologyTree tree;
    tree.searchTerm(QStringLiteral("BRAIN"));
    const QList<QTreeWidgetItem *> selected = tree.selectedItems();
    QStringList texts;
    for (const QTreeWidgetItem *item : selected) {
        // Texts are deduplicated because copies share their master's text.
        if (!texts.contains(item->text(0)))
            texts << item->text(0);
        for (const QTreeWidgetItem *above = item->parent(); above; above = above->parent())
            QVERIFY(above->isExpanded());
    }
    texts.sort();
    QCOMPARE(texts, QStringList({"brain", "brain commissure"}));
    const ItemsById items = shownItems(&tree);
    // The selection size must equal the shown items of exactly these two ids, so every copy is
    // selected and no other term matches "BRAIN".
    QCOMPARE(selected.size(),
             items.count(QStringLiteral("PLANA_0007537"))
                     + items.count(QStringLiteral("PLANA_0000494")));
}

void TestOntologyTree::secondTreeParsesNothing()
{
    QStringList first;
    QHash<QString, OntologyTreeItem *> index;
    QList<QTreeWidgetItem *> firstFound;
    {
        OntologyTree tree;
        first = dump(&tree);
        // The copy holds item pointers, so later comparisons prove the same objects are reused
        // rather than parsed again.
        index = OntologyTree::termIndex;
        QVERIFY(index.size() > 0);
        // Five top-level items, as in expectedTopTexts.
        QCOMPARE(tree.topLevelItemCount(), 5);
        tree.searchTerm(QStringLiteral("brain"));
        firstFound = tree.selectedItems();
        QVERIFY(!firstFound.isEmpty());
        // What a dialog leaves behind: checked items, masters outside the
        // tree among them.
        for (QTreeWidgetItem *item : qAsConst(firstFound))
            item->setCheckState(0, Qt::Checked);
        for (OntologyTreeItem *master : qAsConst(OntologyTree::termIndex)) {
            if (!master->treeWidget())
                master->setCheckState(0, Qt::Checked);
        }
    }
    // The same items, nothing parsed again; all unchecked once more.
    QCOMPARE(OntologyTree::termIndex, index);
    for (OntologyTreeItem *master : qAsConst(OntologyTree::termIndex)) {
        QVERIFY(!master->treeWidget());
        QCOMPARE(master->checkState(0), Qt::Unchecked);
    }
    OntologyTree again;
    QCOMPARE(OntologyTree::termIndex, index);
    // The new tree shows the same structure, with all check states back at unchecked.
    QCOMPARE(dump(&again), first);
    again.searchTerm(QStringLiteral("brain"));
    QList<QTreeWidgetItem *> found = again.selectedItems();
    // Selection order is not relied on, so both lists are sorted by pointer; equal lists mean the
    // very same copy items are shown again.
    std::sort(firstFound.begin(), firstFound.end());
    std::sort(found.begin(), found.end());
    QCOMPARE(found, firstFound);
}

void TestOntologyTree::twoTreesAlive_data()
{
    QTest::addColumn<bool>("showingFirst");
    QTest::newRow("showing tree destroyed first") << true;
    QTest::newRow("other tree destroyed first") << false;
}

void TestOntologyTree::twoTreesAlive()
{
    QFETCH(bool, showingFirst);
    // A first tree is constructed here and shows the parsed items.
    auto showing = std::make_unique<OntologyTree>();
    const QStringList shown = dump(showing.get());
    const QHash<QString, OntologyTreeItem *> index = OntologyTree::termIndex;

    auto other = std::make_unique<OntologyTree>();
    // The items are in the first tree; the second parses nothing and shows none.
    QCOMPARE(OntologyTree::termIndex, index);
    // While the first tree holds the items, a second one parses nothing and shows nothing.
    QCOMPARE(other->topLevelItemCount(), 0);
    QCOMPARE(dump(showing.get()), shown);

    if (showingFirst) {
        showing.reset();
        // Destroying the showing tree does not hand the items to the remaining one; it stays
        // empty.
        QCOMPARE(other->topLevelItemCount(), 0);
        other.reset();
    } else {
        other.reset();
        QCOMPARE(dump(showing.get()), shown);
        // With the other tree gone, the showing tree keeps its items and can still search them.
        showing->searchTerm(QStringLiteral("head"));
        QVERIFY(!showing->selectedItems().isEmpty());
        showing.reset();
    }
    QCOMPARE(OntologyTree::termIndex, index);

    // Whatever the destruction order, a later tree reuses the same index and shows the same dump.
    OntologyTree third;
    QCOMPARE(OntologyTree::termIndex, index);
    QCOMPARE(dump(&third), shown);
}

void TestOntologyTree::releasedIndexIsParsedAgain()
{
    QStringList first;
    int size = 0;
    {
        OntologyTree tree;
        first = dump(&tree);
        size = OntologyTree::termIndex.size();
    }
    // Releasing empties the index, so the next tree parses the resource again; the dumps match by
    // content, since the items are new objects.
    OntologyTree::releaseTermIndex();
    QVERIFY(OntologyTree::termIndex.isEmpty());
    OntologyTree again;
    QCOMPARE(OntologyTree::termIndex.size(), size);
    QCOMPARE(dump(&again), first);
}

void TestOntologyTree::labelWidth_data()
{
    // Columns: the label set on the deepest term, the tree width, whether the label's rectangle is
    // wide enough, whether the column widened, and whether the tool tip can omit the label.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("treeWidth");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("grows");
    QTest::addColumn<bool>("seenWhole");

    const QString longer = QStringLiteral("anterior region of the ventral nerve cord of the "
                                          "fully regenerated worm");
    QTest::newRow("short label") << "qq" << 400 << true << false << true;
    // The single column fills a wide view anyway.
    QTest::newRow("long label, wide view") << longer << 1300 << true << false << true;
    // In a narrow view the column grows enough to hold the label, but the label is wider than the
    // viewport, so it is not seen whole and the tool tip repeats it.
    QTest::newRow("long label, narrow view") << longer << 400 << true << true << false;
    // Three hundred m's exceed widestLabelWidth, so the column stops at that cap and the text is
    // elided in the middle.
    QTest::newRow("beyond the widest column")
            << QString(QStringLiteral("m").repeated(300)) << 400 << false << true << false;
}

void TestOntologyTree::labelWidth()
{
    QFETCH(QString, label);
    QFETCH(int, treeWidth);
    QFETCH(bool, whole);
    QFETCH(bool, grows);
    QFETCH(bool, seenWhole);

    OntologyTree tree;
    tree.resize(treeWidth, 600);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    // The column first takes the viewport width, but never less than shortestLabelWidth.
    const int firstWidth = qMax(OntologyTree::shortestLabelWidth, tree.viewport()->width());
    QCOMPARE(tree.columnWidth(0), firstWidth);

    // The deepest term with a definition carries the label.
    OntologyTreeItem *deepest = nullptr;
    int depth = -1;
    for (OntologyTreeItem *item : qAsConst(OntologyTree::termIndex)) {
        // Only masters shown in this tree with a definition qualify; depth counts parents up to
        // the top level.
        if (item->treeWidget() != &tree || item->toolTip(0).isEmpty())
            continue;
        int d = 0;
        for (QTreeWidgetItem *above = item->parent(); above; above = above->parent())
            ++d;
        // A later term replaces the current pick only when it is strictly deeper, so among equals
        // the first one met in hash order wins.
        if (d > depth) {
            depth = d;
            deepest = item;
        }
    }
    // Depth of at least 2 makes the label indented.
    QVERIFY(deepest && depth >= 2);
    deepest->setText(0, label);
    // Searching for the new label selects the term and expands its ancestors, which lets the
    // column widen for it.
    tree.searchTerm(label);
    QVERIFY(deepest->isSelected());
    tree.scrollToItem(deepest);
    QApplication::processEvents();

    const QRect shown = tree.visualItemRect(deepest);
    const int indicator = tree.style()->pixelMetric(QStyle::PM_IndicatorWidth);
    // Needed width is the label's text advance plus the check indicator.
    const int needed = tree.fontMetrics().horizontalAdvance(label) + indicator;
    QCOMPARE(shown.width() >= needed, whole);
    QCOMPARE(tree.columnWidth(0) > firstWidth, grows);
    // The column never exceeds the cap unless the viewport alone is wider.
    QVERIFY(tree.columnWidth(0) <= qMax(OntologyTree::widestLabelWidth, firstWidth));
    if (!whole) {
        QCOMPARE(tree.columnWidth(0), OntologyTree::widestLabelWidth);
        QCOMPARE(tree.textElideMode(), Qt::ElideMiddle);
    }

    // The tool tip: the definition, after the whole label when that is not
    // seen whole.
    const QString definition = deepest->toolTip(0);
    const QString expected = seenWhole ? definition : label + QStringLiteral("\n\n") + definition;
    QPoint inside = shown.center();
    // A long row's center can lie past the visible area, so x is clamped into the viewport before
    // the help event is sent.
    inside.setX(qBound(0, inside.x(), tree.viewport()->width() - 1));
    QHelpEvent help(QEvent::ToolTip, inside, tree.viewport()->mapToGlobal(inside));
    QApplication::sendEvent(tree.viewport(), &help);
    // The tool tip is polled for, since it may appear only after further events are processed.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), expected);
    QToolTip::hideText();

    // Folded again, the column is as narrow as at first.
    tree.closeAll();
    // After closeAll the column returns to the starting rule, recomputed from the current viewport
    // width.
    QTRY_COMPARE(tree.columnWidth(0),
                 qMax(OntologyTree::shortestLabelWidth, tree.viewport()->width()));
}

// The moc include below is needed because the test class with Q_OBJECT is declared in this source
// file.
TARVEL_TEST_MAIN(TestOntologyTree)
#include "tst_ontologytree.moc"
