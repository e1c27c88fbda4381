#pragma once

#include "PreparedDrawing.h"

#include <QColor>
#include <QGraphicsPixmapItem>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QVector>

class QAbstractButton;
class QAbstractSlider;
class QPainter;

namespace KestrinLab {

class ExpressionPattern;

// The painting of one expression pattern over its worm: a colour canvas four
// times finer than the scene, painted with the mouse, stamped with organ
// pictures, and stored as a gray coverage mask in the pattern.
class ExpressionPatternDrawingItem : public QGraphicsPixmapItem
{
public:
    // Each undo step is a full canvas copy: the history keeps at most this
    // many steps, and never more copies than fit in the budget (one always).
    static const int MaxUndoSteps = 50;
    static const qint64 UndoMemoryBudget = qint64(256) * 1024 * 1024;

    ExpressionPatternDrawingItem(ExpressionPattern *pattern, QGraphicsItem *morphologyItem,
                                 QAbstractSlider *sizeSlider, QAbstractSlider *opacitySlider,
                                 QAbstractButton *eraserButton, bool drawable);
    ExpressionPatternDrawingItem(ExpressionPattern *pattern, QGraphicsItem *morphologyItem,
                                 bool drawable);
    // Takes the prepared canvas while it is still the pattern's drawing.
    ExpressionPatternDrawingItem(ExpressionPattern *pattern, QGraphicsItem *morphologyItem,
                                 bool drawable, PreparedDrawing &&prepared);
    ~ExpressionPatternDrawingItem() override;

    void setColor(const QColor &color);
    // rect in canvas pixels
    void clearDrawing(const QRectF &rect);
    void undo();
    void drawOrgan(const QPixmap &organ, bool add);
    void morphologyChanged(QGraphicsItem *morphologyItem);
    void updateExpressionPattern();
    QPixmap getPixmap() const;

    // The stored bytes did not decode: they are kept until the curator
    // paints, stamps or clears.
    bool storedDrawingUnreadable() const { return unreadableDrawing; }
    // The worm asks for a canvas beyond the pixel budget: there is none, and
    // the stored drawing is kept as it is.
    bool canvasRefused() const { return canvasTooLarge; }
    int undoSteps() const { return undoStack.size(); }
    qint64 undoBytes() const;

    static QPixmap colorizeGrayMask(const QPixmap &mask, const QColor &color);
    // As colorizeGrayMask of the grey image's pixmap, without making it.
    static QPixmap colorizeGrayImage(const QImage &gray, const QColor &color);
    // The canvas pixel of each grey level of a stored drawing in this
    // colour; false when this screen's pixmaps hold another format.
    static bool storedDrawingLevels(const QColor &color, QRgb *levels);
    // A stored drawing's grey image in those levels: the canvas as an image,
    // made on any thread.
    static QImage storedDrawingImage(const QImage &gray, const QRgb *levels);
    static QPixmap recolorPixmap(const QPixmap &pixmap, const QColor &color);
    static QPixmap toGrayMask(const QPixmap &pixmap);
    // The coverage of a canvas as an 8-bit gray image (alpha becomes gray).
    static QImage grayMaskImage(const QPixmap &pixmap);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void init(PreparedDrawing prepared = PreparedDrawing());
    QPixmap createEmptyPixmap();
    // The worm's canvas size; empty (canvasTooLarge set) past the budget.
    QSize canvasSize();
    static QPixmap emptyCanvas(const QSize &size);
    void pushUndo();
    void startPainter();
    // The painter on the canvas, begun now if it was not.
    bool paintable();
    void refresh();
    qreal penOpacity() const;

    bool drawable;
    QGraphicsItem *morphologyItem;
    ExpressionPattern *pattern;
    QPixmap *canvas = nullptr;
    QPainter *painter = nullptr;
    QAbstractSlider *sizeSlider;
    QAbstractSlider *opacitySlider;
    QAbstractButton *eraserButton;
    QVector<QPixmap> undoStack;
    bool unreadableDrawing = false;
    bool canvasTooLarge = false;
    // Presses and stamps not undone since the canvas was made; with
    // clearedByUser, whether the canvas no longer shows what was stored.
    int changes = 0;
    bool clearedByUser = false;
};

} // namespace KestrinLab
