#pragma once

#include "ZoomGraphicsView.h"

#include <QHash>
#include <QList>

class QMenu;
class QTimer;

namespace KestrinLab {

class LineOrganType;
class MGOrgan;
class MGRegion;
class Morphology;
class Organ;
class Region;
class RegionType;
class SpotOrganType;
class ViewNotice;

// The graph editor of a morphology: a node per region and organ, lines for
// the links, levers for the numbers of the body plan, and a context menu to
// create, connect, retype and delete regions and to add organs. Every edit
// goes into the record at once and is announced by signMorphologyChanged.
// The morphology is not owned.
class MorphoGraphView : public ZoomGraphicsView
{
    Q_OBJECT

public:
    explicit MorphoGraphView(Morphology *morphology, QWidget *parent = nullptr);
    ~MorphoGraphView() override;

    Morphology *morphology() const { return m_morphology; }
    MGRegion *regionNode(Region *region) const { return m_regionNodes.value(region); }
    // In the order of the morphology's regions.
    QList<MGRegion *> regionNodes() const;
    bool showAllParams() const { return m_showAllParams; }
    MGRegion *organsNode() const { return m_organsNode; }
    double organOpacity() const { return m_organOpacity; }
    // The menu of the last right click.
    QMenu *contextMenu() const { return m_contextMenu; }
    // Says how many parts hold values that no worm reaches.
    ViewNotice *geometryNotice() const { return m_notice; }

    // Told by the graph items.
    void graphItemEdited(QGraphicsItem *item);
    void regionSelectionChanged(MGRegion *node, bool selected);
    void organSelectionChanged(MGOrgan *node, bool selected);

signals:
    void signMorphologyChanged();

public slots:
    void clear();
    void setMorphology(Morphology *m);
    void updateParamsVisibility(bool show);
    void contextMenuCalled(const QPoint &pos);
    void createNewRegion();
    void addRegion2SelecNode();
    void changeRegionType2SelecNode();
    void addSpotOrgan2SelecNode();
    void addLineOrgan2SelecNode();
    void connectSelectedRegions();
    void deleteSelection();
    void updateOrgansVis();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void updateNotice();

private:
    void buildMenus();
    void clearScene();
    void rebuild();
    MGRegion *addRegionNode(Region *region);
    void addOrganNode(MGRegion *regionNode, Organ *organ);
    void layOutNodes();
    void connectNodes(MGRegion *a, MGRegion *b);
    MGRegion *selectedRegionNode() const;
    int senderNumber() const;
    void showOrgans(MGRegion *node, bool selected);

    Morphology *m_morphology = nullptr;
    QHash<Region *, MGRegion *> m_regionNodes;
    QList<RegionType *> m_regionTypes;
    QList<SpotOrganType *> m_spotOrganTypes;
    QList<LineOrganType *> m_lineOrganTypes;
    bool m_rebuilding = false;
    bool m_clearing = false;
    bool m_showAllParams = false;
    double m_organOpacity = 0;
    MGRegion *m_organsNode = nullptr;
    QTimer *m_fadeTimer;
    QMenu *m_contextMenu;
    QMenu *m_createRegionMenu;
    QMenu *m_addRegionMenu;
    QMenu *m_changeTypeMenu;
    QMenu *m_addOrganMenu;
    QAction *m_connectRegionsAction;
    QAction *m_deleteSelectionAction;
    QAction *m_separatorAction;
    ViewNotice *m_notice;
};

} // namespace KestrinLab
