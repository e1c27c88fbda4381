/*
 * Keeps a word-wrapped label across the top of its parent view: setNotice shows or hides it by its
 * text, and a filter on the view places it again on each resize.
 */
#include "ViewNotice.h"

#include <QEvent>
#include <QFrame>

namespace KestrinLab {

ViewNotice::ViewNotice(QWidget *view)
    : QLabel(view)
{
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; color: #7a0000; "
                                 "border: 1px solid #c08000; padding: 4px; }"));
    hide();
    view->installEventFilter(this);
}

void ViewNotice::setNotice(const QString &text)
{
    setText(text);
    setToolTip(text);
    if (text.isEmpty()) {
        hide();
        return;
    }
    place();
    raise();
    show();
}

bool ViewNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !text().isEmpty())
        place();
    return QLabel::eventFilter(watched, event);
}

void ViewNotice::place()
{
    QWidget *view = parentWidget();
    const auto *frame = qobject_cast<const QFrame *>(view);
    const int margin = (frame ? frame->frameWidth() : 0) + 4;
    const int noticeWidth = qMax(1, view->width() - 2 * margin);
    // As tall as the wrapped text needs at that width, but never taller than the view's inside;
    // both sizes stay at least 1.
    const int noticeHeight
            = qMin(heightForWidth(noticeWidth), qMax(1, view->height() - 2 * margin));
    setGeometry(margin, margin, noticeWidth, noticeHeight);
}

} // namespace KestrinLab
