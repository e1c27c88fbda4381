/*
 * Qt Test cases that drive the OntologyWidgets panel the way a curator would: clicking its
 * buttons, pressing Space on check boxes, typing into the search field and answering the modal
 * "Select Gene" dialog through ModalDriver. Small helpers in the anonymous namespace find a
 * panel's lists by group box title and its buttons by text, read back list and tree contents, and
 * build fixtures. Examples are CaptionPanel, a pattern with captioned image cards, and a painted
 * grey mask for the drawing scan. Each test then checks the visible lists, the tree's check states
 * and the pattern's annotated terms. The shared OntologyTree::termIndex and the published flag,
 * set once in initTestCase, decide which expectations hold.
 */
#include "AnnotatedOntologyTerm.h"
#include "DB.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternImageWidget.h"
#include "ExpressionPatternView.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OntologyTree.h"
#include "OntologyTreeItem.h"
#include "OntologyWidgets.h"
#include "PublishedOntology.h"
#include "RecordFixtures.h"
#include "RegionExpressionWidget.h"
#include "TestMain.h"

#include <functional>
#include <memory>

#include <QBuffer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Returns the first QListWidget inside the first group box whose title matches exactly, or null
// when no box has that title. Tests pass the result through QVERIFY before use.
QListWidget *listOf(QWidget *panel, const QString &title)
{
    for (QGroupBox *box : panel->findChildren<QGroupBox *>()) {
        if (box->title() == title)
            return box->findChild<QListWidget *>();
    }
    return nullptr;
}

// Exact, case-sensitive match on the button's caption; the first match in findChildren order wins,
// and null means no such button.
QPushButton *button(QWidget *panel, const QString &text)
{
    for (QPushButton *b : panel->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Item texts in row order, so comparisons also check ordering.
QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// Takes the list by value and sorts the copy, leaving the caller's list untouched.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The region percentages shown, in row order.
QList<int> shownRegionValues(QWidget *panel)
{
    // Any failed lookup (no RegionExpressionWidget, or a layout that is not a QFormLayout) yields
    // an empty list, which then fails the QCOMPARE instead of crashing.
    auto *widget = panel->findChild<RegionExpressionWidget *>();
    auto *form = widget ? qobject_cast<QFormLayout *>(widget->layout()) : nullptr;
    QList<int> values;
    if (!form)
        return values;
    for (int row = 0; row < form->rowCount(); ++row) {
        auto *value = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        // A field that is not a QLabel is recorded as -1 so the row count still matches and the
        // mismatch shows in the comparison.
        values << (value ? value->text().toInt() : -1);
    }
    return values;
}

// Toggles the current item's check box the way the keyboard does.
void pressSpace(QAbstractItemView *view)
{
    QTest::keyClick(view, Qt::Key_Space);
}

void toggle(QListWidget *list, QListWidgetItem *item)
{
    // The item is made current first because the Space key acts on the current item, not on a
    // selected or hovered one.
    list->setCurrentItem(item);
    pressSpace(list);
}

void toggle(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->setCurrentItem(item);
    pressSpace(tree);
}

QList<QTreeWidgetItem *> treeItems(QTreeWidget *tree, const QString &name)
{
    // Recursive so copies of a term at any depth are found; exact and case-sensitive so "brain"
    // does not match longer names.
    return tree->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
}

QStringList annotations(const ExpressionPattern &pattern)
{
    QStringList result;
    for (const AnnotatedOntologyTerm *term : pattern.annotatedTerms())
        result << term->ontologyTerm() + QLatin1Char(' ') + term->termName();
    return result;
}

QByteArray tinyPng()
{
    // A 4×4 white image saved as PNG bytes; ExpressionImage only needs valid image data here, not
    // a meaningful picture.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A pattern whose images carry the captions, their cards, and the panel.
struct CaptionPanel
{
    // Member order matters: pattern is declared before panel, so it exists when panel is built
    // from &pattern, and host owns the cards through the layout. One card is made per caption, in
    // caption order, and the panel receives the whole list before it is shown.
    CaptionPanel(DB *db, const QStringList &captions)
        : panel(&pattern)
    {
        auto *layout = new QVBoxLayout(&host);
        for (const QString &caption : captions) {
            auto *image = new ExpressionImage(&pattern, tinyPng());
            image->setCaption(caption);
            pattern.addExpressionImage(image);
            auto *card = new ExpressionPatternImageWidget(image, db, &host);
            layout->addWidget(card);
            cards << card;
        }
        panel.setImageWidgets(cards);
        panel.show();
    }

    ExpressionPattern pattern;
    QWidget host;
    QList<ExpressionPatternImageWidget *> cards;
    OntologyWidgets panel;
};

// The exact prompt the caption scan's dialog must show; both caption tests compare against it.
const char *const SelectGeneLabel = "The following genes have been found in the image captions.\n"
                                    "Select a gene and click OK to use it, otherwise click Cancel.";

// Every graphics item below the worm, at any depth.
void allBelow(QGraphicsItem *item, QList<QGraphicsItem *> &items)
{
    // Depth-first: each child is appended before its own children, so parts come out in pre-order.
    for (QGraphicsItem *child : item->childItems()) {
        items << child;
        allBelow(child, items);
    }
}

// A term of the index that the tree does not show (its parents lie outside
// the shown tops), whose name no other term has: id and name.
QPair<QString, QString> unshownTerm()
{
    // A tree is built so that shown items can be searched by name. Names are counted first so that
    // only terms with a unique name qualify, which keeps a later name lookup unambiguous.
    OntologyTree tree;
    QHash<QString, int> names;
    for (auto it = OntologyTree::termIndex.cbegin(); it != OntologyTree::termIndex.cend(); ++it)
        ++names[it.value()->text(0)];
    QPair<QString, QString> found;
    for (auto it = OntologyTree::termIndex.cbegin(); it != OntologyTree::termIndex.cend(); ++it) {
        const QString name = it.value()->text(0);
        // Skipped: empty ids or names, names shared by several terms, and any name the tree shows.
        if (it.key().isEmpty() || name.isEmpty() || names.value(name) != 1
            || !treeItems(&tree, name).isEmpty())
            continue;
        // Keeps the smallest qualifying id, so repeated calls pick the same term whatever the hash
        // order; the pair stays empty when none qualifies.
        if (found.first.isEmpty() || it.key() < found.first)
            found = qMakePair(it.key(), name);
    }
    return found;
}

} // namespace

using Disc = QPair<QString, int>; // region colour name, coverage
using Discs = QList<Disc>;
// Registered so a list of discs can be a QTest data column.
Q_DECLARE_METATYPE(Discs)

class TestOntologyWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void drawingScan_data();
    void drawingScan();

    void captionScan_data();
    void captionScan();
    void chosenGene_data();
    void chosenGene();

    void checkedTermsAnnotate_data();
    void checkedTermsAnnotate();
    void patternTermsAreShown();
    void laterPanelsShowTheSameTree();
    void organToolBar_data();
    void organToolBar();
    void searchField_data();
    void searchField();

private:
    // True when publishedOntologyMissing() reports nothing missing; the tests then expect the
    // larger published term set.
    bool published = false;
};

void TestOntologyWidgets::initTestCase()
{
    published = publishedOntologyMissing().isEmpty();
}

// Each disc paints one region's colour with a grey level (0–255). The values are region
// percentages in the panel's row order, and suggested is the sorted list of suggested terms.
void TestOntologyWidgets::drawingScan_data()
{
    QTest::addColumn<Discs>("discs");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QStringList>("suggested");

    QTest::newRow("nothing painted") << Discs() << QList<int>({0, 0, 0, 0, 0}) << QStringList();
    QTest::newRow("head only") << Discs({{"#ff0000", 255}}) << QList<int>({100, 0, 0, 0, 0})
                               << QStringList({"head"});
    // The expected split matches weighting by grey level: head 128 of 383 (128+255) is about 33
    // percent, tail 255 of 383 about 67.
    QTest::newRow("tail full, head half")
            << Discs({{"#0000ff", 255}, {"#ff0000", 128}}) << QList<int>({33, 0, 0, 67, 0})
            << QStringList({"head", "tail"});
    QTest::newRow("head and trunk")
            << Discs({{"#ff0000", 255}, {"#a0a0a4", 255}}) << QList<int>({50, 0, 50, 0, 0})
            << QStringList({"head", "parapharyngeal region"});
}

void TestOntologyWidgets::drawingScan()
{
    QFETCH(Discs, discs);
    QFETCH(QList<int>, values);
    QFETCH(QStringList, suggested);

    FixtureLibrary library(QStringLiteral("scan.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    Morphology worm(1, library.db(), false);

    // Where the regions lie, on a flat worm of our own.
    QGraphicsScene scene;
    auto *flat = new MorphologyItem(&worm, nullptr, true, false);
    scene.addItem(flat);
    // The flat worm's scene bounding box, used below to map a scene point onto the canvas by its
    // relative position.
    const QRectF wormRect = flat->sceneTransform().mapRect(flat->shape().boundingRect());
    // The canvas is as large as the shaded worm of the pattern view.
    const MorphologyItem shaded(&worm, nullptr, false, false);
    // Four canvas pixels per scene unit: a shaded shape 30 × 10 units gives a 120 × 40 canvas.
    const QSize size(int(shaded.shape().boundingRect().width() * 4),
                     int(shaded.shape().boundingRect().height() * 4));
    QList<QGraphicsItem *> parts;
    allBelow(flat, parts);

    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    // The disc covers every pixel within distance 4 of its centre, 49 pixels in all, about one
    // scene unit across.
    const int radius = 4; // canvas pixels: one scene unit
    for (const Disc &disc : discs) {
        QGraphicsPathItem *region = nullptr;
        // The last part whose brush matches the disc's colour is taken; no match fails the row
        // with the colour as message.
        for (QGraphicsItem *part : parts) {
            auto *path = qgraphicsitem_cast<QGraphicsPathItem *>(part);
            if (path && path->brush().color() == QColor(disc.first))
                region = path;
        }
        QVERIFY2(region, qPrintable(disc.first));
        // A point well inside the region that no other part covers.
        const QPainterPath shape = region->sceneTransform().map(region->path());
        const QRectF bounds = shape.boundingRect();
        QPointF centre;
        bool found = false;
        const qreal margin = 2.5;
        // Scans the region's box in half-unit steps, top to bottom then left to right. It accepts
        // the first point that lies inside the region and off every other part, as do four probes
        // 2.5 units away in each axis direction. The disc, one unit in radius, then lands wholly
        // on this region.
        for (qreal y = bounds.top(); y < bounds.bottom() && !found; y += 0.5) {
            for (qreal x = bounds.left(); x < bounds.right() && !found; x += 0.5) {
                const QPointF p(x, y);
                const QList<QPointF> probes = {p, p + QPointF(margin, 0), p - QPointF(margin, 0),
                                               p + QPointF(0, margin), p - QPointF(0, margin)};
                bool inside = true;
                for (const QPointF &probe : probes) {
                    if (!shape.contains(probe))
                        inside = false;
                    for (QGraphicsItem *part : parts) {
                        if (part != region
                            && part->sceneTransform().map(part->shape()).contains(probe))
                            inside = false;
                    }
                }
                if (inside) {
                    centre = p;
                    found = true;
                }
            }
        }
        QVERIFY2(found, qPrintable(disc.first));
        // Converts the scene point to canvas pixels by its fraction of the worm box: a point 25
        // percent across a 120-pixel-wide canvas gives cx = 30.
        const int cx = int((centre.x() - wormRect.left()) / wormRect.width() * size.width());
        const int cy = int((centre.y() - wormRect.top()) / wormRect.height() * size.height());
        for (int y = cy - radius; y <= cy + radius; ++y) {
            for (int x = cx - radius; x <= cx + radius; ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    mask.scanLine(y)[x] = uchar(disc.second);
            }
        }
    }

    ExpressionPattern pattern(&worm);
    // With no discs the pattern gets no drawing at all, and the expected percentages are all zero.
    if (!discs.isEmpty())
        pattern.setDrawing(QPixmap::fromImage(mask));
    ExpressionPatternView view(&pattern, nullptr);
    auto *item = new ExpressionPatternDrawingItem(&pattern, view.morphologyItem(), false);
    view.setDrawingItem(item);
    // Confirms the view's drawing uses the canvas size computed above, so the disc pixel positions
    // line up with the regions.
    QCOMPARE(item->getPixmap().size(), size);

    OntologyWidgets panel(&pattern);
    // The panel holds only the pattern, so the worm and view are supplied here when it emits
    // scanMe, which the Scan Expression click is expected to trigger.
    QObject::connect(&panel, &OntologyWidgets::scanMe,
                     [&]() { panel.scanExpression(&worm, &view); });
    panel.show();
    QListWidget *suggestions = listOf(&panel, QStringLiteral("Suggest Terms"));
    QVERIFY(suggestions);
    // A stale entry; the expected suggestions exclude it, so the scan must replace the list rather
    // than append to it.
    suggestions->addItem(QStringLiteral("left from before"));

    QPushButton *scan = button(&panel, QStringLiteral("Scan Expression"));
    QVERIFY(scan);
    QTest::mouseClick(scan, Qt::LeftButton);

    QCOMPARE(shownRegionValues(&panel), values);
    QCOMPARE(sorted(texts(suggestions)), suggested);
    // The percentages stay in the panel until the dialog is accepted.
    QVERIFY(pattern.regionExpressions().isEmpty());
}

void TestOntologyWidgets::captionScan_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("genes");
    QTest::addColumn<QStringList>("terms");

    // "Smed-piwi-1(RNAi)" must yield piwi-1 once, not once per way it is found.
    QTest::newRow("RNAi suffix found twice") << QStringList({"Smed-piwi-1(RNAi) animals"})
                                             << QStringList({"piwi-1"}) << QStringList();
    // A Dj-prefixed name is offered both as written and without the prefix.
    QTest::newRow("Dugesia prefix") << QStringList({"DjPiwi-1 expression"})
                                    << QStringList({"DjPiwi-1", "Piwi-1"}) << QStringList();
    // Terms are matched in longer words and regardless of case: "Eyes", "BRAIN" and "tails"
    // suggest eye, brain and tail.
    QTest::newRow("terms inside longer words")
            << QStringList({"Eyes and BRAIN of intact worms; smedwi-1 in the tails"})
            << QStringList({"smedwi-1"}) << QStringList({"brain", "eye", "tail"});
    // Genes and terms repeated across the three cards appear once each.
    QTest::newRow("two cards, genes and terms once")
            << QStringList(
                       {"ovo-1 in the head", "ovo-1 and pc2-1 in the head", "unplaced structure"})
            << QStringList({"ovo-1", "pc2-1"}) << QStringList({"head", "unplaced structure"});
    // Even with no cards the dialog is expected; accepting it emits one geneSelected carrying
    // genes.value(0), which is an empty string here.
    QTest::newRow("no cards") << QStringList() << QStringList() << QStringList();
}

void TestOntologyWidgets::captionScan()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, genes);
    QFETCH(QStringList, terms);

    FixtureLibrary library(QStringLiteral("captions.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    CaptionPanel fixture(library.db(), captions);
    QListWidget *suggestions = listOf(&fixture.panel, QStringLiteral("Suggest Terms"));
    QVERIFY(suggestions);
    suggestions->addItem(QStringLiteral("left from before"));
    QSignalSpy chosen(&fixture.panel, SIGNAL(geneSelected(QString)));

    QStringList offered;
    QString label;
    bool editable = false;
    ModalDriver driver;
    // The handler reads what the dialog offers and then accepts it with OK. A dialog that is not a
    // QInputDialog is left unanswered, so the captured values stay empty and the comparisons fail.
    driver.expectDialog(QStringLiteral("Select Gene"), [&](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        if (!input)
            return;
        offered = input->comboBoxItems();
        label = input->labelText();
        editable = input->isComboBoxEditable();
        auto *buttons = input->findChild<QDialogButtonBox *>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(button(&fixture.panel, QStringLiteral("Scan Caption")), Qt::LeftButton);
    // Fails with the driver's report when the expected dialog never appeared or was not handled.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QCOMPARE(offered, genes);
    QCOMPARE(label, QString::fromLatin1(SelectGeneLabel));
    // The combo box must accept free text so a curator can enter a gene not offered.
    QVERIFY(editable);
    QCOMPARE(chosen.count(), 1);
    // Accepting without a change selects the first offered gene.
    QCOMPARE(chosen.at(0).at(0).toString(), genes.value(0));

    const QStringList found = sorted(texts(suggestions));
    if (published) {
        // The published release has many more names; ours must be among them.
        for (const QString &term : terms) {
            // "unplaced structure" is a term of the small fixture ontology only, so it is not
            // required of the published one.
            if (term != QLatin1String("unplaced structure"))
                QVERIFY2(found.contains(term), qPrintable(term));
        }
    } else {
        QCOMPARE(found, terms);
    }
}

void TestOntologyWidgets::chosenGene_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("emitted");

    // Text typed into the dialog is what geneSelected carries; an empty text in the last row
    // cancels, and nothing is emitted.
    QTest::newRow("first offered") << QStringLiteral("DjPiwi-1") << QStringList({"DjPiwi-1"});
    QTest::newRow("second offered") << QStringLiteral("Piwi-1") << QStringList({"Piwi-1"});
    QTest::newRow("typed by the curator")
            << QStringLiteral("smed-wi-1") << QStringList({"smed-wi-1"});
    QTest::newRow("cancelled") << QString() << QStringList();
}

void TestOntologyWidgets::chosenGene()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, emitted);

    FixtureLibrary library(QStringLiteral("gene.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    CaptionPanel fixture(library.db(), {QStringLiteral("DjPiwi-1 expression")});
    QSignalSpy chosen(&fixture.panel, SIGNAL(geneSelected(QString)));

    ModalDriver driver;
    driver.expectInputDialog(QStringLiteral("Select Gene"))
            .label(QString::fromLatin1(SelectGeneLabel))
            .shows(QStringLiteral("DjPiwi-1"))
            .typeText(typed);
    QTest::mouseClick(button(&fixture.panel, QStringLiteral("Scan Caption")), Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));

    QStringList got;
    for (const QList<QVariant> &arguments : qAsConst(chosen))
        got << arguments.at(0).toString();
    QCOMPARE(got, emitted);
}

void TestOntologyWidgets::checkedTermsAnnotate_data()
{
    // checkIn and uncheckIn name where the term is checked and then unchecked. id and name
    // identify the term, and treeCount is how many tree items carry the name; -1 means "more than
    // one".
    QTest::addColumn<QString>("checkIn");
    QTest::addColumn<QString>("uncheckIn");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("treeCount");

    // No id: a term the tree does not show, found at run time.
    // Where the term is checked and unchecked: "tree", "Selected Terms",
    // "Dorso-Ventral Terms" or "Suggest Terms" (after a caption scan).
    QTest::newRow("tree, brain with copies; off in the list") << "tree"
                                                              << "Selected Terms"
                                                              << "PLANA_0007537"
                                                              << "brain" << -1;
    QTest::newRow("tree, head; off in the tree") << "tree"
                                                 << "tree"
                                                 << "PLANA_0000418"
                                                 << "head" << 1;
    QTest::newRow("dorso-ventral term; off in the list") << "Dorso-Ventral Terms"
                                                         << "Selected Terms"
                                                         << "BSPO_0000079"
                                                         << "dorsal region" << 1;
    QTest::newRow("suggested, in the tree") << "Suggest Terms"
                                            << "Suggest Terms"
                                            << "PLANA_0000421"
                                            << "tail" << 1;
    QTest::newRow("suggested, not in the tree; off in the list")
            << "Suggest Terms"
            << "Selected Terms" << QString() << QString() << 0;
    QTest::newRow("suggested, not in the tree; off where checked")
            << "Suggest Terms"
            << "Suggest Terms" << QString() << QString() << 0;
}

void TestOntologyWidgets::checkedTermsAnnotate()
{
    QFETCH(QString, checkIn);
    QFETCH(QString, uncheckIn);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(int, treeCount);

    FixtureLibrary library(QStringLiteral("terms.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    // Rows without an id use a term outside the shown tree: the fixture's fixed one, or with the
    // published ontology whatever unshownTerm() finds, and the row is skipped when it finds none.
    if (id.isEmpty()) {
        // The small file's own such term; in the published release any one.
        const QPair<QString, QString> term = published
                ? unshownTerm()
                : qMakePair(QStringLiteral("PLANA_0009010"), QStringLiteral("unplaced structure"));
        id = term.first;
        name = term.second;
        if (id.isEmpty())
            QSKIP("the compiled-in ontology has no term outside the shown tops");
    }
    // The caption contains the term's name so that a caption scan puts it in the suggestions list.
    CaptionPanel fixture(library.db(), {name + QStringLiteral(" near the tail")});
    OntologyWidgets &panel = fixture.panel;
    auto *tree = panel.findChild<OntologyTree *>();
    QVERIFY(tree);
    QVERIFY2(OntologyTree::termIndex.contains(id), qPrintable(id));
    const QString expectedId = id;

    QListWidget *selected = listOf(&panel, QStringLiteral("Selected Terms"));
    QListWidget *suggestions = listOf(&panel, QStringLiteral("Suggest Terms"));
    QListWidget *dorsoVentral = listOf(&panel, QStringLiteral("Dorso-Ventral Terms"));
    QVERIFY(selected && suggestions && dorsoVentral);

    // The suggestions list is only filled by a caption scan; the gene dialog is answered with
    // empty text so no gene is chosen.
    if (checkIn == QLatin1String("Suggest Terms") || uncheckIn == QLatin1String("Suggest Terms")) {
        ModalDriver driver;
        driver.expectInputDialog(QStringLiteral("Select Gene")).typeText(QString());
        QTest::mouseClick(button(&panel, QStringLiteral("Scan Caption")), Qt::LeftButton);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    }

    const QList<QTreeWidgetItem *> shown = treeItems(tree, name);
    // A negative count only asks for copies, as the number of brain items depends on which
    // ontology is loaded.
    if (treeCount >= 0)
        QCOMPARE(shown.size(), treeCount);
    else
        QVERIFY2(shown.size() > 1, "brain has copies in the tree");

    // Tree items and list items share no base type, so the item travels as void* next to its view
    // and flip casts it back by the same "tree" test. A missing item yields null.
    auto entryIn = [&](const QString &where) -> QPair<QAbstractItemView *, void *> {
        if (where == QLatin1String("tree"))
            return {tree, shown.value(0)};
        QListWidget *list = listOf(&panel, where);
        const QList<QListWidgetItem *> items
                = list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        return {list, items.value(0)};
    };
    auto flip = [&](const QString &where) {
        auto entry = entryIn(where);
        // QVERIFY here returns only from the lambda, which is why each call to flip is followed by
        // a currentTestFailed() check.
        QVERIFY2(entry.second, qPrintable(where + QLatin1String(": ") + name));
        if (where == QLatin1String("tree"))
            toggle(tree, static_cast<QTreeWidgetItem *>(entry.second));
        else
            toggle(static_cast<QListWidget *>(entry.first),
                   static_cast<QListWidgetItem *>(entry.second));
    };
    // Covers every tree copy and any entry in the suggestion and dorso-ventral lists; the Selected
    // Terms list is checked separately.
    auto everyShownIs = [&](Qt::CheckState state) {
        for (QTreeWidgetItem *item : shown) {
            if (item->checkState(0) != state)
                return false;
        }
        for (QListWidget *list : {suggestions, dorsoVentral}) {
            for (QListWidgetItem *item :
                 list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive)) {
                if (item->checkState() != state)
                    return false;
            }
        }
        return true;
    };
    // Snapshot of the list the term is checked in, or of the dorso-ventral list when it is checked
    // in the tree, to prove unchecking leaves that list's entries alone.
    const QStringList before
            = texts(checkIn == QLatin1String("tree") ? dorsoVentral : listOf(&panel, checkIn));

    flip(checkIn);
    if (QTest::currentTestFailed())
        return;
    // Checking anywhere adds exactly one checked Selected Terms entry and one annotation with the
    // term's id, and checks every other place the name shows.
    QCOMPARE(texts(selected), QStringList({name}));
    QCOMPARE(selected->item(0)->checkState(), Qt::Checked);
    QCOMPARE(annotations(fixture.pattern), QStringList({expectedId + QLatin1Char(' ') + name}));
    QVERIFY(everyShownIs(Qt::Checked));

    flip(uncheckIn);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(texts(selected).isEmpty());
    QVERIFY(annotations(fixture.pattern).isEmpty());
    QVERIFY(everyShownIs(Qt::Unchecked));
    // The lists other than "Selected Terms" keep their entries.
    QCOMPARE(texts(checkIn == QLatin1String("tree") ? dorsoVentral : listOf(&panel, checkIn)),
             before);
    // Lets pending events run once more before the fixture is destroyed.
    QTest::qWait(0);
}

void TestOntologyWidgets::patternTermsAreShown()
{
    const QPair<QString, QString> unshown = unshownTerm();
    ExpressionPattern pattern;
    pattern.addAnnotatedTerm(QStringLiteral("PLANA_0007537"), QStringLiteral("brain"));
    // An id the index lacks: it must not appear in Selected Terms, yet it stays in the pattern.
    pattern.addAnnotatedTerm(QStringLiteral("PLANA_7777777"), QStringLiteral("gone"));
    if (!unshown.first.isEmpty())
        pattern.addAnnotatedTerm(unshown.first, unshown.second);
    OntologyWidgets panel(&pattern);
    auto *tree = panel.findChild<OntologyTree *>();
    QListWidget *selected = listOf(&panel, QStringLiteral("Selected Terms"));
    QVERIFY(tree && selected);

    QStringList expected = {"brain"};
    if (!unshown.first.isEmpty())
        expected << unshown.second;
    QCOMPARE(texts(selected), expected);
    for (QTreeWidgetItem *item : treeItems(tree, QStringLiteral("brain")))
        QCOMPARE(item->checkState(0), Qt::Checked);
    // A term the index lacks stays in the pattern, unseen.
    const int annotated = unshown.first.isEmpty() ? 2 : 3;
    QCOMPARE(pattern.annotatedTerms().size(), annotated);

    // Unchecking the shown entry removes its annotation and no other.
    toggle(selected, selected->item(0));
    QCOMPARE(annotations(pattern).size(), annotated - 1);
    QVERIFY(!annotations(pattern).contains(QStringLiteral("PLANA_0007537 brain")));
    for (QTreeWidgetItem *item : treeItems(tree, QStringLiteral("brain")))
        QCOMPARE(item->checkState(0), Qt::Unchecked);
}

// The tree as shown, one "depth text check" line per item, in shown order.
QStringList treeLines(const QTreeWidget *tree)
{
    QStringList lines;
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item,
                                                                 int depth) {
        // The check state is printed as its Qt enum number: 0 unchecked, 2 checked.
        lines << QStringLiteral("%1 %2 %3").arg(depth).arg(item->text(0)).arg(item->checkState(0));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

void TestOntologyWidgets::laterPanelsShowTheSameTree()
{
    const QPair<QString, QString> unshown = unshownTerm();
    // Both annotated patterns get identical terms so the first and third panels should look the
    // same.
    auto annotated = [&unshown](ExpressionPattern *pattern) {
        pattern->addAnnotatedTerm(QStringLiteral("PLANA_0007537"), QStringLiteral("brain"));
        if (!unshown.first.isEmpty())
            pattern->addAnnotatedTerm(unshown.first, unshown.second);
    };
    struct Seen
    {
        QStringList tree;
        QStringList selected;
        QStringList found;
    };
    // Each panel lives only inside this call, so the next panel is built after the previous one is
    // destroyed. It also runs a search for "brain" and records the sorted names of the selected
    // items.
    auto look = [](ExpressionPattern *pattern) {
        Seen seen;
        OntologyWidgets panel(pattern);
        auto *tree = panel.findChild<OntologyTree *>();
        if (!tree)
            return seen;
        seen.tree = treeLines(tree);
        seen.selected = texts(listOf(&panel, QStringLiteral("Selected Terms")));
        tree->searchTerm(QStringLiteral("brain"));
        for (QTreeWidgetItem *item : tree->selectedItems())
            seen.found << item->text(0);
        seen.found.sort();
        return seen;
    };

    ExpressionPattern first;
    annotated(&first);
    const Seen before = look(&first);
    // The stand-in ontology shows a few dozen lines, the release hundreds.
    QVERIFY(before.tree.size() > (published ? 100 : 20));
    // Some brain line must end in 2, that is, be checked.
    QVERIFY(!before.tree.filter(QRegularExpression(QStringLiteral("^\\d+ brain 2$"))).isEmpty());
    QVERIFY(!before.found.isEmpty());
    // A copy of the shared index, to show that later panels do not rebuild or replace it.
    const QHash<QString, OntologyTreeItem *> index = OntologyTree::termIndex;

    // A pattern without terms finds nothing checked that the first left.
    ExpressionPattern plain;
    const Seen empty = look(&plain);
    QCOMPARE(OntologyTree::termIndex, index);
    QVERIFY(empty.selected.isEmpty());
    QCOMPARE(empty.tree.size(), before.tree.size());
    // A panel for a pattern without terms must show every line unchecked, and no checks may linger
    // on the index's items from the first panel.
    for (const QString &line : empty.tree)
        QVERIFY2(line.endsWith(QLatin1String(" 0")), qPrintable(line));
    for (OntologyTreeItem *master : qAsConst(OntologyTree::termIndex))
        QCOMPARE(master->checkState(0), Qt::Unchecked);

    ExpressionPattern again;
    annotated(&again);
    const Seen after = look(&again);
    // A third annotated panel must reproduce the first panel's tree lines, selection, search
    // result and annotations exactly.
    QCOMPARE(after.tree, before.tree);
    QCOMPARE(after.selected, before.selected);
    QCOMPARE(after.found, before.found);
    QCOMPARE(annotations(again), annotations(first));
}

void TestOntologyWidgets::organToolBar_data()
{
    QTest::addColumn<QString>("organ");
    QTest::addColumn<QStringList>("selectedAfterOn");

    // The action's text is matched to a term name regardless of case; a name with no term selects
    // nothing.
    QTest::newRow("brain, case ignored") << "Brain" << QStringList({"brain"});
    QTest::newRow("eye") << "EYE" << QStringList({"eye"});
    QTest::newRow("no term of that name") << "Neoblast" << QStringList();
}

void TestOntologyWidgets::organToolBar()
{
    QFETCH(QString, organ);
    QFETCH(QStringList, selectedAfterOn);

    ExpressionPattern pattern;
    OntologyWidgets panel(&pattern);
    QToolBar bar;
    QAction *action = bar.addAction(organ);
    action->setCheckable(true);
    // The panel reacts to the toolbar's actionTriggered signal, as it would for the real organ
    // toolbar.
    QObject::connect(&bar, SIGNAL(actionTriggered(QAction *)), &panel,
                     SLOT(organMenuTriggered(QAction *)));
    bar.show();
    panel.show();
    auto *toolButton = qobject_cast<QToolButton *>(bar.widgetForAction(action));
    QVERIFY(toolButton);
    QListWidget *selected = listOf(&panel, QStringLiteral("Selected Terms"));
    QVERIFY(selected);

    // The first click checks the action and selects the organ's term; the second unchecks it and
    // must clear both the list and the annotations.
    QTest::mouseClick(toolButton, Qt::LeftButton);
    QVERIFY(action->isChecked());
    QCOMPARE(texts(selected), selectedAfterOn);
    QCOMPARE(pattern.annotatedTerms().size(), selectedAfterOn.size());

    QTest::mouseClick(toolButton, Qt::LeftButton);
    QVERIFY(!action->isChecked());
    QVERIFY(texts(selected).isEmpty());
    QVERIFY(pattern.annotatedTerms().isEmpty());
}

void TestOntologyWidgets::searchField_data()
{
    QTest::addColumn<int>("key");
    // A key of 0 means clicking the Search button instead of pressing a key.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Search button") << 0;
}

void TestOntologyWidgets::searchField()
{
    QFETCH(int, key);

    ExpressionPattern pattern;
    OntologyWidgets panel(&pattern);
    panel.show();
    auto *tree = panel.findChild<OntologyTree *>();
    auto *edit = panel.findChild<QLineEdit *>();
    QVERIFY(tree && edit);
    QSignalSpy returned(edit, SIGNAL(returnPressed()));

    // A partial name; every match must contain it, case ignored.
    QTest::keyClicks(edit, QStringLiteral("definitive phar"));
    if (key)
        QTest::keyClick(edit, Qt::Key(key));
    else
        QTest::mouseClick(button(&panel, QStringLiteral("Search")), Qt::LeftButton);

    const QList<QTreeWidgetItem *> found = tree->selectedItems();
    QVERIFY(!found.isEmpty());
    for (QTreeWidgetItem *item : found) {
        QVERIFY2(item->text(0).contains(QStringLiteral("definitive phar"), Qt::CaseInsensitive),
                 qPrintable(item->text(0)));
        // Each match must be visible, so all its ancestors have to be expanded.
        for (QTreeWidgetItem *above = item->parent(); above; above = above->parent())
            QVERIFY(above->isExpanded());
    }
    // The key went to the search, not on to the edit.
    QCOMPARE(returned.count(), 0);
}

TARVEL_TEST_MAIN(TestOntologyWidgets)
#include "tst_ontologywidgets.moc"
