// A two-region worm built in the morphology dialog with the X server's own
// mouse (xdotool): right clicks open the real menus, a press, moves and a
// release drag the tail; then OK and the rows in the file. With
// TARVEL_SCREENSHOTS set, the dialog is grabbed from the screen after each
// step. Needs the xcb platform and xdotool (tests/scripts/xvfb_grapheditor.sh
// runs it under a virtual X server); skipped elsewhere.

#include "DB.h"
#include "MGLink.h"
#include "MGRegion.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyItem.h"
#include "MorphologyView.h"
#include "RecordFixtures.h"
#include "Region.h"
#include "RegionType.h"
#include "RegionsLink.h"
#include "TestMain.h"

#include <memory>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Lists the item and then, depth first, each descendant. Each entry gives its type, scene position
// and scene bounding rectangle to six decimals, so two drawings compare as string lists.
QStringList describe(const QGraphicsItem *item)
{
    QStringList parts;
    const QRectF r = item->sceneBoundingRect();
    parts << QStringLiteral("%1 %2,%3 %4,%5,%6,%7")
                     .arg(item->type())
                     .arg(item->scenePos().x(), 0, 'f', 6)
                     .arg(item->scenePos().y(), 0, 'f', 6)
                     .arg(r.x(), 0, 'f', 6)
                     .arg(r.y(), 0, 'f', 6)
                     .arg(r.width(), 0, 'f', 6)
                     .arg(r.height(), 0, 'f', 6);
    for (const QGraphicsItem *child : item->childItems())
        parts << describe(child);
    return parts;
}

// Draws m from scratch in a throwaway scene, which deletes the item when it goes out of scope
// after describe has read it. Comparing this with the live drawing shows whether the dialog keeps
// up with each model change.
QStringList freshDrawing(Morphology *m)
{
    QGraphicsScene scene;
    auto *item = new MorphologyItem(m, nullptr, false, false);
    scene.addItem(item);
    return describe(item);
}

} // namespace

class TestGraphEditorX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twoRegionWormByMouse();

private:
    // The X server's pointer: "mousemove X Y click 3" and so on.
    bool xdo(const QStringList &arguments);
    bool clickAt(const QPoint &global, int button);
    bool chooseEntry(QMenu *menu, const QString &text);
    void shoot(QWidget *window, const QString &name);

    // Path to xdotool, found once in initTestCase.
    QString m_xdotool;
    // Directory for screenshots; when empty, shoot does nothing.
    QString m_screenshots;
};

void TestGraphEditorX::initTestCase()
{
    // A QSKIP in initTestCase skips every test of the class.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a real X server (xcb)");
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (m_xdotool.isEmpty())
        QSKIP("needs xdotool");
    m_screenshots = qEnvironmentVariable("TARVEL_SCREENSHOTS");
}

bool TestGraphEditorX::xdo(const QStringList &arguments)
{
    // QProcess::execute blocks until xdotool exits. 0 means success, while -2 (not started) and -1
    // (crashed) count as failure.
    const int rc = QProcess::execute(m_xdotool, arguments);
    // The server's events reach the program through its event loop.
    QTest::qWait(150);
    return rc == 0;
}

bool TestGraphEditorX::clickAt(const QPoint &global, int button)
{
    // Button numbers are X's: 1 is the left button and 3 the right.
    return xdo({QStringLiteral("mousemove"), QString::number(global.x()),
                QString::number(global.y()), QStringLiteral("click"), QString::number(button)});
}

bool TestGraphEditorX::chooseEntry(QMenu *menu, const QString &text)
{
    // Fails if the menu is not shown within 3 seconds or has no action with exactly this text. The
    // click lands in the middle of the action's rectangle, mapped to screen coordinates.
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()), 1);
    }
    return false;
}

void TestGraphEditorX::shoot(QWidget *window, const QString &name)
{
    if (m_screenshots.isEmpty())
        return;
    QDir().mkpath(m_screenshots);
    const QRect frame = window->frameGeometry();
    // grabWindow with window 0 grabs the screen, so the frame's position picks out the dialog with
    // its title bar.
    const QPixmap shot
            = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    QVERIFY(shot.save(QDir(m_screenshots).filePath(name + QStringLiteral(".png"))));
}

void TestGraphEditorX::twoRegionWormByMouse()
{
    FixtureLibrary library(QStringLiteral("xworm.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    auto m = std::make_unique<Morphology>();
    MorphologyForm form(m.get(), library.db());
    // A fixed geometry keeps the dialog and every clicked point on the screen.
    form.setGeometry(50, 50, 1400, 900);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(300);
    MorphoGraphView *view = form.graphView();
    QWidget *viewport = view->viewport();
    // The screen point over an item's scene position, where xdotool must place the pointer.
    auto global = [view, viewport](const QGraphicsItem *item) {
        return viewport->mapToGlobal(view->mapFromScene(item->scenePos()));
    };

    // Right click on the empty graph: Create region > Head.
    QVERIFY(clickAt(viewport->mapToGlobal(viewport->rect().center()), 3));
    QVERIFY(QTest::qWaitFor([view] { return view->contextMenu()->isVisible(); }, 3000));
    // The submenu hangs on the Create region action, so the action is found first to reach its
    // menu once the entry is chosen.
    QAction *create = nullptr;
    for (QAction *action : view->contextMenu()->actions()) {
        if (action->text() == QLatin1String("Create region"))
            create = action;
    }
    QVERIFY(create && create->menu());
    QVERIFY(chooseEntry(view->contextMenu(), QStringLiteral("Create region")));
    QVERIFY(chooseEntry(create->menu(), QStringLiteral("Head")));
    // QTRY_COMPARE polls until the region appears, since the click reaches the model through the
    // event loop.
    QTRY_COMPARE(m->regions().size(), 1);
    MGRegion *head = view->regionNodes().first();
    shoot(&form, QStringLiteral("1-head"));

    // Select the head, right click on it: Add region > Tail.
    QVERIFY(clickAt(global(head), 1));
    QTRY_VERIFY(head->isSelected());
    QVERIFY(clickAt(global(head), 3));
    QVERIFY(QTest::qWaitFor([view] { return view->contextMenu()->isVisible(); }, 3000));
    QAction *add = nullptr;
    for (QAction *action : view->contextMenu()->actions()) {
        if (action->text() == QLatin1String("Add region"))
            add = action;
    }
    QVERIFY(add && add->menu());
    QVERIFY(chooseEntry(view->contextMenu(), QStringLiteral("Add region")));
    QVERIFY(chooseEntry(add->menu(), QStringLiteral("Tail")));
    QTRY_COMPARE(m->regions().size(), 2);
    QCOMPARE(m->links().size(), 1);
    // fitView brings the new tail into the viewport, which the check below requires before xdotool
    // can press on it.
    view->fitView();
    QTest::qWait(100);
    MGRegion *tail = view->regionNode(m->regions().last());
    QVERIFY(tail);
    QVERIFY(viewport->rect().contains(view->mapFromScene(tail->scenePos())));
    shoot(&form, QStringLiteral("2-head-and-tail"));

    // Drag the tail to the right and down with the button held.
    RegionsLink *link = m->links().first();
    const double distBefore = link->dist();
    const QPoint start = global(tail);
    QVERIFY(xdo({"mousemove", QString::number(start.x()), QString::number(start.y()), "mousedown",
                 "1"}));
    // Five steps of (8, 6) move the pointer 40 right and 30 down. After each step, the dialog's
    // drawing must equal one built afresh from the model.
    for (int i = 1; i <= 5; ++i) {
        QVERIFY(xdo({"mousemove", QString::number(start.x() + 8 * i),
                     QString::number(start.y() + 6 * i)}));
        QCOMPARE(describe(form.morphologyView()->item()), freshDrawing(m.get()));
    }
    QVERIFY(xdo({"mouseup", "1"}));
    QVERIFY(link->dist() != distBefore);
    const QPointF v = tail->pos() - head->pos();
    // The link's stored length must equal the distance between the head and tail nodes.
    QVERIFY(std::abs(link->dist() - std::hypot(v.x(), v.y())) < 1e-9);
    shoot(&form, QStringLiteral("3-tail-dragged"));

    // OK, and the rows in the file once the caller saves.
    auto *box = form.findChild<QDialogButtonBox *>();
    QVERIFY(box);
    QPushButton *ok = box->button(QDialogButtonBox::Ok);
    // The name is set in code and nameChanged invoked by hand before OK.
    form.nameEdit()->setText(QStringLiteral("Mouse worm"));
    form.nameChanged();
    QVERIFY(clickAt(ok->mapToGlobal(ok->rect().center()), 1));
    QTRY_COMPARE(form.result(), int(QDialog::Accepted));
    // Nothing reaches the database until submit; the test requires a positive id back.
    const int id = m->submit(library.db());
    QVERIFY(id > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT COUNT(*) FROM Region WHERE Morphology = %1")
                                   .arg(id))
                     .toInt(),
             2);
    // Links are found through their FromRegion, whose Region row belongs to the saved morphology.
    const QList<Row> links = library.rows(
            QStringLiteral("SELECT l.Dist, l.Ratio FROM RegionsLink l JOIN Region r ON r.Id ="
                           " l.FromRegion WHERE r.Morphology = %1")
                    .arg(id));
    QCOMPARE(links.size(), 1);
    QVERIFY(std::abs(links.first().at(0).toDouble() - link->dist()) < 1e-9);
    // 0.5 is the ratio the test expects for a link made through the menu.
    QCOMPARE(links.first().at(1).toDouble(), 0.5);
}

TARVEL_TEST_MAIN(TestGraphEditorX)
#include "tst_grapheditorx.moc"
