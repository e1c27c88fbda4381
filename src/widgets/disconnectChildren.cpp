/*
 * Cuts every connection from any descendant of owner to owner itself.
 */
#include "disconnectChildren.h"

#include <QObject>

namespace KestrinLab {

void disconnectChildren(QObject *owner)
{
    const QList<QObject *> children = owner->findChildren<QObject *>();
    for (QObject *child : children)
        child->disconnect(owner);
}

} // namespace KestrinLab
