#pragma once

#include "ZoomGraphicsView.h"

namespace KestrinLab {

class Morphology;
class MorphologyItem;
class ViewNotice;

// Shows one worm. The morphology is not owned: its owner calls clear() or
// setMorphology() with another one before deleting it.
class MorphologyView : public ZoomGraphicsView
{
    Q_OBJECT

public:
    MorphologyView(Morphology *morphology, QWidget *parent = nullptr);
    explicit MorphologyView(QWidget *parent = nullptr);
    ~MorphologyView() override;

    Morphology *morphology() const { return m_morphology; }
    MorphologyItem *item() const { return m_item; }
    bool isFlat() const { return flat; }
    bool showsOrganSymbols() const { return organSymbols; }
    // Says how many parts of the worm are left out of the drawing.
    ViewNotice *geometryNotice() const { return m_notice; }

public slots:
    void clear();
    void setMorphology(Morphology *m);
    // Redraws the record as it is now.
    void morphologyChanged();
    void updateParamsVisibility(bool isBasicMode);

private:
    void draw(bool withFlags);
    void updateNotice();

    Morphology *m_morphology = nullptr;
    MorphologyItem *m_item = nullptr;
    bool flat = false;
    bool organSymbols = false;
    ViewNotice *m_notice;
};

} // namespace KestrinLab
