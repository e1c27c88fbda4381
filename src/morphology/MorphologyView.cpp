/*
 * Shows one morphology as a single worm item in its own scene, plus a notice naming the regions
 * and organs the item leaves undrawn. draw rebuilds the item from scratch; only morphologyChanged
 * passes the flat and organSymbols flags, so setMorphology always draws the plain worm. clear
 * drops both the item and the morphology pointer.
 */
#include "MorphologyView.h"

#include "LeftOutGeometry.h"
#include "MorphologyItem.h"
#include "ViewNotice.h"

#include <QGraphicsScene>

namespace KestrinLab {

MorphologyView::MorphologyView(Morphology *morphology, QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
    , m_morphology(morphology)
    , m_notice(new ViewNotice(this))
{
    m_notice->setObjectName(QStringLiteral("geometryNotice"));
    if (m_morphology) {
        // The first item is always plain and is not fitted to the view.
        m_item = new MorphologyItem(m_morphology, nullptr, false, false);
        scene()->addItem(m_item);
    }
    updateNotice();
}

MorphologyView::MorphologyView(QWidget *parent)
    : MorphologyView(nullptr, parent)
{ }

MorphologyView::~MorphologyView()
{
    clear();
}

void MorphologyView::clear()
{
    scene()->clear();
    m_item = nullptr;
    m_morphology = nullptr;
    updateNotice();
}

void MorphologyView::draw(bool withFlags)
{
    scene()->clear();
    m_item = nullptr;
    if (!m_morphology) {
        updateNotice();
        return;
    }
    // With flags, the item uses the two settings from updateParamsVisibility; without them, both
    // are false.
    m_item = withFlags ? new MorphologyItem(m_morphology, nullptr, flat, organSymbols)
                       : new MorphologyItem(m_morphology, nullptr, false, false);
    scene()->addItem(m_item);
    updateNotice();
    fitView();
}

void MorphologyView::updateNotice()
{
    LeftOutGeometry leftOut;
    if (m_item) {
        leftOut.regions = m_item->leftOutRegions();
        leftOut.organs = m_item->leftOutOrgans();
    }
    if (leftOut.isEmpty()) {
        m_notice->setNotice(QString());
        return;
    }
    // A total of exactly one picks the singular sentence; two or more pick the plural.
    const QString text = leftOut.total() == 1
            ? tr("%1 is not drawn: its values are not finite or lie far outside any worm. "
                 "The stored values are kept.")
            : tr("%1 are not drawn: their values are not finite or lie far outside any worm. "
                 "The stored values are kept.");
    m_notice->setNotice(text.arg(leftOut.parts()));
}

void MorphologyView::setMorphology(Morphology *m)
{
    m_morphology = m;
    draw(false);
}

void MorphologyView::morphologyChanged()
{
    // Without a morphology there is nothing to redraw, and the notice stays as it was.
    if (!m_morphology)
        return;
    draw(true);
}

void MorphologyView::updateParamsVisibility(bool isBasicMode)
{
    // One toggle drives both settings, then redraws at once with the flags applied.
    flat = isBasicMode;
    organSymbols = isBasicMode;
    morphologyChanged();
}

} // namespace KestrinLab
