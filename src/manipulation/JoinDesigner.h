#pragma once

#include "ZoomGraphicsView.h"

#include <QList>
#include <QRectF>

namespace KestrinLab {

class JoinAction;
class ManipulationItem;
class ViewNotice;

// Places the second piece of a join against the first: dragging the piece
// moves it, dragging around it turns it. Only what the curator does is
// written into the join, in radians for the turn, so showing or leaving a
// join never changes its stored values. An offset or a turn that is not
// finite or lies far outside any worm is shown at a safe place (0) and told
// in a notice until the piece is dragged or turned.
class JoinDesigner : public ZoomGraphicsView
{
    Q_OBJECT

public:
    explicit JoinDesigner(QWidget *parent);
    ~JoinDesigner() override;

    JoinAction *joinAction() const { return action; }
    ManipulationItem *first() const { return firstItem; }
    ManipulationItem *second() const { return secondItem; }
    ViewNotice *geometryNotice() const { return notice; }

signals:
    void joinChanged();

public slots:
    void setJoinAction(JoinAction *joinAction);
    void clear();
    void updateActions();
    // Writes what the curator moved or turned since the last write.
    void productChanged(QList<QRectF> region);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double cursorAngle(const QPoint &viewPoint) const;
    // The turn the piece is shown with, in radians.
    double shownRot() const;
    void updateNotice();

    JoinAction *action = nullptr;
    ManipulationItem *firstItem = nullptr;
    ManipulationItem *secondItem = nullptr;
    double lastAngle = -1;
    bool moved = false;
    bool turned = false;
    double turnedRot = 0;
    ViewNotice *notice;
};

} // namespace KestrinLab
