/*
 * Shows one morphology picture as a label whose height follows its width. The constructor loads
 * the pixmap once, and when the image cannot be shown it receives a reason in m_refusal and turns
 * into a red text placeholder. resizeEvent rescales the kept full pixmap to each new width, and
 * the context menu saves that full pixmap or detaches the image and emits deleted.
 */
#include "MorphologyImageWidget.h"

#include "ImageSaver.h"
#include "MorphologyImage.h"

#include <QAction>
#include <QIcon>
#include <QResizeEvent>

namespace KestrinLab {

MorphologyImageWidget::MorphologyImageWidget(MorphologyImage *image, QWidget *parent)
    : QLabel(parent)
    , m_image(image)
    , m_fullPixmap(image->pixmap(&m_refusal))
{
    // Ignored lets the layout set the width freely; resizeEvent then fixes the height.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    if (!m_refusal.isEmpty()) {
        // The red placeholder says why: the picture's bytes stay as stored.
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setMargin(4);
        setStyleSheet(QStringLiteral("QLabel { background: red; color: white; }"));
        setText(m_refusal);
        setToolTip(m_refusal);
    }

    auto *saveAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/picture_save.png")),
                                   tr("Save image..."), this);
    connect(saveAction, &QAction::triggered, this, &MorphologyImageWidget::saveImage);
    auto *deleteAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/picture_delete.png")),
                                     tr("Delete image"), this);
    connect(deleteAction, &QAction::triggered, this, &MorphologyImageWidget::deleteImage);
    addAction(saveAction);
    addAction(deleteAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void MorphologyImageWidget::resizeEvent(QResizeEvent *event)
{
    const int w = width();
    if (!m_refusal.isEmpty()) {
        // At least square like the placeholder, and tall enough for the reason.
        setFixedHeight(qMax(w, heightForWidth(w)));
        QLabel::resizeEvent(event);
        return;
    }
    // An empty picture has no aspect to keep.
    const int h = m_fullPixmap.width() > 0 ? w * m_fullPixmap.height() / m_fullPixmap.width() : 0;
    if (w > 0 && h > 0)
        setPixmap(m_fullPixmap.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    setFixedHeight(h);
    QLabel::resizeEvent(event);
}

void MorphologyImageWidget::saveImage()
{
    ImageSaver::savePixmap(m_fullPixmap, this);
}

void MorphologyImageWidget::deleteImage()
{
    // The widget hides itself rather than being deleted here, and the signal comes after the
    // detach.
    m_image->detach();
    hide();
    emit deleted();
}

} // namespace KestrinLab
