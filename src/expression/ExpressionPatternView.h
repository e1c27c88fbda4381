#pragma once

#include "ZoomGraphicsView.h"

#include <QList>

class QAction;
class QLabel;

namespace KestrinLab {

class ClipPathItem;
class ExpressionPattern;
class ExpressionPatternDrawingItem;
class ExpressionPatternOrgan;
class MorphologyItem;
class OrganExpression;

// Shows a pattern's worm with its drawing on top, clipped to the worm's
// outline, and applies the organ tool bar to the drawing and the pattern.
class ExpressionPatternView : public ZoomGraphicsView
{
    Q_OBJECT

public:
    ExpressionPatternView(ExpressionPattern *pattern, QWidget *parent);
    ~ExpressionPatternView() override;

    // Callers build the item on morphologyItem() first.
    void setDrawingItem(ExpressionPatternDrawingItem *item);
    MorphologyItem *morphologyItem() const { return m_morphologyItem; }
    ExpressionPatternDrawingItem *drawingItem() const { return m_drawingItem; }
    // Shown over the view while the stored drawing cannot be read.
    QLabel *drawingNotice() const { return notice; }

public slots:
    void morphologyChanged();
    void organMenuTriggered(QAction *action);
    void clearDrawing();
    void undoDrawing();
    void clear();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    // Keeps the notice across the top of the view.
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateNotice();
    void placeNotice();

    QList<OrganExpression *> organExpressions;
    QList<ExpressionPatternOrgan *> patternOrgans;
    ExpressionPatternDrawingItem *m_drawingItem = nullptr;
    ClipPathItem *clipItem = nullptr;
    ExpressionPattern *pattern;
    MorphologyItem *m_morphologyItem = nullptr;
    QLabel *notice = nullptr;
    // Why the last organ picture chosen was not stamped.
    QString organRefusal;
};

} // namespace KestrinLab
