#include "OntologyTreeItem.h"

#include "OntologyTree.h"

namespace KestrinLab {

OntologyTreeItem::OntologyTreeItem(int type)
    : QTreeWidgetItem(type)
{
    setCheckState(0, Qt::Unchecked);
}

// QTreeWidgetItem's copy takes every role (text, id, tool tip, check state)
// and the flags, but no children; those come again as clones so that the
// copy shows the master's subtree.
OntologyTreeItem::OntologyTreeItem(const OntologyTreeItem &other)
    : QTreeWidgetItem(other)
{
    const QString id = data(0, Qt::UserRole).toString();
    OntologyTreeItem *master = OntologyTree::termIndex.value(id);
    if (master && master != this)
        master->m_sameTermItems.append(this);
    for (QTreeWidgetItem *child : other.m_childItems)
        addChildItem(child->clone());
}

OntologyTreeItem::~OntologyTreeItem() = default;

QTreeWidgetItem *OntologyTreeItem::clone() const
{
    return new OntologyTreeItem(*this);
}

void OntologyTreeItem::addChildItem(QTreeWidgetItem *child)
{
    addChild(child);
    m_childItems.append(child);
    // A snapshot: cloning the child may register further copies of this term.
    const QList<OntologyTreeItem *> copies = m_sameTermItems;
    for (OntologyTreeItem *copy : copies)
        copy->addChildItem(child->clone());
}

QList<OntologyTreeItem *> OntologyTreeItem::sameTermItems() const
{
    return m_sameTermItems;
}

QList<QTreeWidgetItem *> OntologyTreeItem::childItems() const
{
    return m_childItems;
}

} // namespace KestrinLab
