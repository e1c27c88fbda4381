#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

namespace KestrinLab {

class MorphologyImage;

// One picture of a morphology, scaled to the widget's width with its aspect
// kept, with "Save image..." and "Delete image" in its context menu.
class MorphologyImageWidget : public QLabel
{
    Q_OBJECT

public:
    MorphologyImageWidget(MorphologyImage *image, QWidget *parent = nullptr);

    MorphologyImage *image() const { return m_image; }
    const QPixmap &fullPixmap() const { return m_fullPixmap; }
    // Why the picture is not shown; empty when it is.
    QString refusal() const { return m_refusal; }

signals:
    void deleted();

public slots:
    void saveImage();
    void deleteImage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    MorphologyImage *m_image;
    QString m_refusal;
    QPixmap m_fullPixmap;
};

} // namespace KestrinLab
