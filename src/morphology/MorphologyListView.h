#pragma once

#include "ZoomGraphicsView.h"

#include <QList>

namespace KestrinLab {

class Morphology;

// Many morphologies, one row each from top to bottom: the numbered name,
// the graph, the worm and the pictures. Shown at scale 1 and scrolled. The
// morphologies are not owned.
class MorphologyListView : public ZoomGraphicsView
{
    Q_OBJECT

public:
    explicit MorphologyListView(QWidget *parent = nullptr);
    ~MorphologyListView() override;

    QList<Morphology *> morphologies() const { return m_morphologies; }

public slots:
    void clear();
    void setMorphologyList(QList<Morphology *> morphologies);

private:
    // Moves the graph of the morphology into this scene with its top edge
    // at y and its left edge at 0; the graph's rectangle.
    QRectF addGraph(Morphology *morphology, qreal y);

    QList<Morphology *> m_morphologies;
};

} // namespace KestrinLab
