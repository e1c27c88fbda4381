#include "MorphologyView.h"

#include "MorphologyItem.h"

#include <QGraphicsScene>

namespace KestrinLab {

MorphologyView::MorphologyView(Morphology *morphology, QWidget *parent)
    : ZoomGraphicsView(parent, true, true)
    , m_morphology(morphology)
{
    if (m_morphology) {
        m_item = new MorphologyItem(m_morphology, nullptr, false, false);
        scene()->addItem(m_item);
    }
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
}

void MorphologyView::draw(bool withFlags)
{
    scene()->clear();
    m_item = nullptr;
    if (!m_morphology)
        return;
    m_item = withFlags ? new MorphologyItem(m_morphology, nullptr, flat, organSymbols)
                       : new MorphologyItem(m_morphology, nullptr, false, false);
    scene()->addItem(m_item);
    fitView();
}

void MorphologyView::setMorphology(Morphology *m)
{
    m_morphology = m;
    draw(false);
}

void MorphologyView::morphologyChanged()
{
    if (!m_morphology)
        return;
    draw(true);
}

void MorphologyView::updateParamsVisibility(bool isBasicMode)
{
    flat = isBasicMode;
    organSymbols = isBasicMode;
    morphologyChanged();
}

} // namespace KestrinLab
