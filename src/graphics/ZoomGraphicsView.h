#pragma once

#include <QGraphicsView>

class QAction;

namespace KestrinLab {

// The base of every graphics view of the program: owns its scene, zooms with
// the wheel while Control is held, fits the scene on resize, can show the
// y axis upwards, and saves its picture from its context menu.
class ZoomGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    ZoomGraphicsView(QWidget *parent, bool autoFit, bool flipY);
    ~ZoomGraphicsView() override;

    // Subclasses call it after they rebuild their items.
    void fitView();

public slots:
    void saveImage();
    // Without a dialog and without a message; false when nothing was saved.
    bool saveImage(const QString &filename);

protected:
    // What fitView frames: every item of the scene, unless a view knows its
    // drawing shows less (children clipped away still count in the scene's
    // rectangle).
    virtual QRectF framedRect() const;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QAction *saveImageAction;
    bool autoFit;
    bool flipY;
    bool ctrlPressed;
    bool fitting;
};

} // namespace KestrinLab
