#pragma once

#include "ZoomGraphicsView.h"

namespace KestrinLab {

class Manipulation;
class ManipulationItem;
class ViewNotice;

// The piece of worm a whole manipulation yields, with the y axis up. What
// the piece leaves out is told in a notice over it.
class ManipulationView : public ZoomGraphicsView
{
    Q_OBJECT

public:
    explicit ManipulationView(QWidget *parent);

    Manipulation *shownManipulation() const { return manipulation; }
    ManipulationItem *item() const { return manipulationItem; }
    ViewNotice *geometryNotice() const { return notice; }

public slots:
    void setManipulation(Manipulation *manipulation);
    // Rebuilds the piece of the manipulation shown, keeping the zoom.
    void updateManipulation();
    void clear();

protected:
    // The visible piece: the parts a crop or a removal clips away do not
    // widen the frame.
    QRectF framedRect() const override;

private:
    void build();
    void updateNotice();

    Manipulation *manipulation = nullptr;
    ManipulationItem *manipulationItem = nullptr;
    ViewNotice *notice;
};

} // namespace KestrinLab
