/*
 * Checks that MorphologyListView lays out one row per morphology (a numbered title, the region
 * graph, the worm drawing, then any pictures) in a y-up scene, and that MorphologyListViewerForm
 * loads every morphology of a library behind a progress window that can abort the load. init
 * builds a fresh list.trd fixture, with two pictures added to morphology 79, and cleanup drops it.
 * Scene items are collected by type with itemsOf. Expected positions are derived from a
 * MorphoGraphView and a MorphologyItem built separately for the same morphology, so the test
 * follows their sizes instead of fixed numbers.
 */
#include "DB.h"
#include "MGRegion.h"
#include "ModalDriver.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "MorphologyListView.h"
#include "MorphologyListViewerForm.h"
#include "RecordFixtures.h"
#include "RegionsLink.h"
#include "ShownToolTip.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "elidedText.h"

#include <memory>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Morphology 79 gets two pictures, 1 none; 92 keeps the script's.
QString pictureRows()
{
    // A 40 x 20 and a 10 x 30 picture give morphology 79 two pictures of different aspects in one
    // row.
    return QStringLiteral(
                   "INSERT INTO MorphologyImage (Morphology, Data) VALUES (79, %1), (79, %2);")
            .arg(hex(pngBytes(Qt::blue, 40, 20)), hex(pngBytes(Qt::red, 10, 30)));
}

// Items are collected in ascending stacking order and matched by dynamic_cast, so subclasses count
// too; the tests index the result as row order.
template<typename T>
QList<T *> itemsOf(QGraphicsScene *scene)
{
    QList<T *> found;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
        if (auto *typed = dynamic_cast<T *>(item))
            found << typed;
    }
    return found;
}

} // namespace

class TestMorphologyList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsOfGraphWormAndPictures();
    void longNameTitleIsShort();
    void takenGraphsStayInert();
    void viewerShowsEveryMorphology();
    void abortStopsTheLoading();
    void refusedPictureSaysWhy();

private:
    std::unique_ptr<FixtureLibrary> library;
};

void TestMorphologyList::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestMorphologyList::init()
{
    QSettings().clear();
    library.reset(new FixtureLibrary(QStringLiteral("list.trd"), pictureRows()));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
}

void TestMorphologyList::cleanup()
{
    library.reset();
}

void TestMorphologyList::rowsOfGraphWormAndPictures()
{
    // owned keeps the Morphology objects alive for as long as the view refers to them.
    std::vector<std::unique_ptr<Morphology>> owned;
    QList<Morphology *> morphologies;
    for (int id : {1, 79, 92}) {
        owned.emplace_back(new Morphology(id, library->db()));
        morphologies << owned.back().get();
    }
    morphologies.first()->setName(QStringLiteral("First"));
    MorphologyListView view;
    view.resize(600, 400);
    view.setMorphologyList(morphologies);
    QGraphicsScene *scene = view.scene();

    const QList<QGraphicsTextItem *> titles = itemsOf<QGraphicsTextItem>(scene);
    QCOMPARE(titles.size(), 3);
    const QList<MorphologyItem *> worms = itemsOf<MorphologyItem>(scene);
    QCOMPARE(worms.size(), 3);
    const QList<MGRegion *> nodes = itemsOf<MGRegion>(scene);

    qreal y = 0;
    int pictureCount = 0;
    // Rows go downward from y = 0: the title sits at y, the graph starts 50 lower, and the next
    // row begins h + 60 below that; e.g. with h = 120, the second title is at -50 - 180 = -230.
    for (int i = 0; i < 3; ++i) {
        Morphology *morphology = morphologies.at(i);
        QGraphicsTextItem *title = titles.at(i);
        QCOMPARE(title->toPlainText(), QStringLiteral("%1. %2").arg(i + 1).arg(morphology->name()));
        QCOMPARE(title->pos(), QPointF(0, y));
        // m22 of -1 flips the title so it reads upright in the y-up view.
        QCOMPARE(title->transform().m22(), -1.0);
        QCOMPARE(title->font().family(), QStringLiteral("Arial"));
        QCOMPARE(title->font().pointSize(), 16);
        QVERIFY(title->font().bold());
        y -= 50;

        // The graph as its own editor lays it out, its top edge at y.
        MorphoGraphView graph(morphology, nullptr);
        const QRectF r = graph.scene()->itemsBoundingRect();
        qreal top = -1e9;
        int rowNodes = 0;
        // Scene bottom is the visual top in a y-up view, so the highest region node of this row
        // must not rise above y.
        for (MGRegion *node : nodes) {
            if (morphology->regions().contains(node->region())) {
                ++rowNodes;
                top = qMax(top, node->sceneBoundingRect().bottom());
            }
        }
        QCOMPARE(rowNodes, morphology->regions().size());
        QVERIFY(top <= y + 1e-9);

        MorphologyItem reference(morphology, nullptr, false, false);
        reference.centerOnBoundingRect();
        const QRectF b = reference.boundingRect();
        // The worm is centred 40 past the graph's width and halfway down the graph's height.
        QCOMPARE(worms.at(i)->pos(), QPointF(r.width() + 40 + b.width() / 2, y - r.height() / 2));

        // Pictures are scaled to the taller of worm and graph, h, and placed 40 apart to the right
        // of the worm, each spanning y - h to y.
        const qreal h = qMax(b.height(), r.height());
        qreal x = r.width() + 40 + b.width();
        for (int k = 0; k < morphology->nImages(); ++k) {
            QGraphicsPixmapItem *picture = itemsOf<QGraphicsPixmapItem>(scene).at(pictureCount++);
            QCOMPARE(picture->pos(), QPointF(x + 40, y - h));
            QCOMPARE(picture->pixmap().height(), int(h));
            // Standing in the row, the right way up in the y-up view.
            QCOMPARE(picture->sceneBoundingRect().top(), y - h);
            QCOMPARE(picture->sceneBoundingRect().bottom(), y);
            x += 40 + picture->pixmap().width();
        }
        y -= h + 60;
    }
    QCOMPARE(itemsOf<QGraphicsPixmapItem>(scene).size(), pictureCount);
    // Only morphology 79 has pictures, so exactly its two appear across the whole scene.
    QCOMPARE(pictureCount, 2);
    QCOMPARE(view.transform().m11(), 1.0);
}

void TestMorphologyList::longNameTitleIsShort()
{
    Morphology first(1, library->db());
    Morphology second(79, library->db());
    // 2 << 20 is 2,097,152 zeros between "head" and "tail", far more than a title or a tip may
    // show.
    const QString name
            = QLatin1String("head") + QString(2 << 20, QLatin1Char('0')) + QLatin1String("tail");
    second.setName(name);
    MorphologyListView view;
    view.resize(600, 400);
    view.setMorphologyList({&first, &second});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QList<QGraphicsTextItem *> titles = itemsOf<QGraphicsTextItem>(view.scene());
    QCOMPARE(titles.size(), 2);
    QCOMPARE(titles.at(0)->toPlainText(), QStringLiteral("1. ") + first.name());
    QCOMPARE(titles.at(1)->toPlainText(), QStringLiteral("2. ") + elidedText(name));
    QVERIFY(titles.at(1)->toPlainText().endsWith(QLatin1String("0tail")));
    // Eliding affects only the displayed text; the morphology keeps its full name.
    QVERIFY(second.name() == name);

    // The title's tool tip shows more of the name, bounded too.
    view.resetTransform();
    view.scale(1, -1);
    view.centerOn(titles.at(1));
    const QPoint at = view.mapFromScene(titles.at(1)->sceneBoundingRect().center());
    QVERIFY(view.viewport()->rect().contains(at));
    const QString tip = shownToolTip(view.viewport(), at);
    // The tip must show more than shownTextLength characters but no more than 5000, and keep both
    // ends of the name.
    QVERIFY(tip.size() > shownTextLength && tip.size() <= 5000);
    QVERIFY(tip.startsWith(QLatin1String("head0")));
    QVERIFY(tip.endsWith(QLatin1String("0tail")));
}

void TestMorphologyList::takenGraphsStayInert()
{
    Morphology morphology(1, library->db());
    // Link distances are recorded before the drags so that any change made through the list's
    // graph would show up.
    const QList<RegionsLink *> links = morphology.links();
    QList<double> dists;
    for (RegionsLink *link : links)
        dists << link->dist();

    MorphologyListView view;
    view.resize(500, 400);
    view.setMorphologyList({&morphology});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A drag over every region node of the list: nothing moves, nothing is
    // selected, and nothing reaches the editor that built the graph.
    for (MGRegion *node : itemsOf<MGRegion>(view.scene())) {
        QVERIFY(!(node->flags() & QGraphicsItem::ItemIsMovable));
        const QPoint at = view.mapFromScene(node->scenePos());
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The move is built by hand so that it carries the held left button between press and
        // release.
        QMouseEvent move(QEvent::MouseMove, at + QPoint(30, 20), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 20));
        QVERIFY(!node->isSelected());
    }
    for (int i = 0; i < links.size(); ++i)
        QCOMPARE(links.at(i)->dist(), dists.at(i));
    // clear removes every item from the scene.
    view.clear();
    QCOMPARE(view.scene()->items().size(), 0);
}

void TestMorphologyList::viewerShowsEveryMorphology()
{
    // A fourth morphology named "Another" sorts first by name, ahead of the three "Wild type"
    // rows.
    QVERIFY(library->exec(QStringLiteral("INSERT INTO Morphology (Id, Name, Species) VALUES"
                                         " (300, 'Another', 1);")));
    QWidget window;
    // Loading happens inside the constructor, so the checks below run right after construction.
    MorphologyListViewerForm viewer(library->db(), &window);
    QVERIFY(!viewer.aborted);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Morphology list viewer"));
    QCOMPARE(viewer.size(), QSize(800, 700));
    // Loaded in name order; the progress window is gone.
    QStringList names;
    for (Morphology *morphology : viewer.morphologies())
        names << morphology->name();
    QCOMPARE(names, QStringList({"Another", "Wild type", "Wild type", "Wild type"}));
    QCOMPARE(viewer.listView()->morphologies(), viewer.morphologies());
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<QProgressDialog *>(widget))
            QVERIFY(!progress->isVisible());
    }
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    auto *box = viewer.findChild<QDialogButtonBox *>();
    // The viewer's Close button ends the dialog with Accepted.
    QTest::mouseClick(box->button(QDialogButtonBox::Close), Qt::LeftButton);
    QCOMPARE(viewer.result(), int(QDialog::Accepted));
}

void TestMorphologyList::abortStopsTheLoading()
{
    // Enough morphologies for the progress window to come up: their loads
    // take well over its half second.
    QVERIFY(library->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000)"
            " INSERT INTO Morphology (Id, Name, Species) SELECT 1000 + i, 'Worm ' || i, 1 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80000)"
            " INSERT INTO Region (Morphology, Type) SELECT 1000 + i, 2 FROM n;")));
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ModalDriver driver;
    // An empty title matches the progress dialog; the callback checks its label and clicks its
    // Abort button.
    driver.expectDialog(QString(), [](QDialog *dialog) {
        auto *progress = qobject_cast<QProgressDialog *>(dialog);
        QVERIFY(progress);
        QCOMPARE(progress->labelText(), QStringLiteral("Drawing worms..."));
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Abort"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    // The driver is armed before the constructor because the progress window opens while the
    // constructor is loading.
    MorphologyListViewerForm viewer(library->db(), &window);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(viewer.aborted);
    // After an abort, fewer than all 80003 morphologies are loaded and none of them reaches the
    // list view.
    QVERIFY(viewer.morphologies().size() < 80003);
    QVERIFY(viewer.listView()->morphologies().isEmpty());
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<QProgressDialog *>(widget))
            QVERIFY(!progress->isVisible());
    }
}

void TestMorphologyList::refusedPictureSaysWhy()
{
    // A separate fixture holds one PNG whose header declares 100000 x 100000 pixels.
    FixtureLibrary bombed(QStringLiteral("bombed.trd"),
                          QStringLiteral("INSERT INTO MorphologyImage (Morphology, Data) VALUES "
                                         "(1, %1);")
                                  .arg(hex(TestLibrary::pngDeclaring(100000, 100000))));
    QVERIFY2(bombed.error().isEmpty(), qPrintable(bombed.error()));
    Morphology morphology(1, bombed.db());
    MorphologyListView view;
    view.resize(600, 400);
    view.setMorphologyList({&morphology});

    const QList<QGraphicsPixmapItem *> pictures = itemsOf<QGraphicsPixmapItem>(view.scene());
    QCOMPARE(pictures.size(), 1);
    QGraphicsTextItem *reason = nullptr;
    for (QGraphicsItem *child : pictures.first()->childItems())
        reason = reason ? reason : dynamic_cast<QGraphicsTextItem *>(child);
    QVERIFY(reason);
    QCOMPARE(reason->toPlainText(),
             QStringLiteral("Picture not shown: it declares 100000 x 100000 pixels, more than "
                            "this program reads"));
    // Over the placeholder and upright in the y-up view.
    QVERIFY(pictures.first()->sceneBoundingRect().contains(reason->sceneBoundingRect().topLeft()));
    QCOMPARE(reason->sceneTransform().m22(), -1.0);
}

TARVEL_TEST_MAIN(TestMorphologyList)
#include "tst_morphologylist.moc"
