#pragma once

#include <QList>
#include <QTreeWidgetItem>

namespace KestrinLab {

// One ontology term in column 0: the name as text, the term id as
// Qt::UserRole data, the definition as tool tip. A term with several parents
// has one master item (in OntologyTree::termIndex) and a copy under each
// other parent; children added to the master are forwarded to every copy.
class OntologyTreeItem : public QTreeWidgetItem
{
public:
    explicit OntologyTreeItem(int type = Type);
    OntologyTreeItem(const OntologyTreeItem &other);
    ~OntologyTreeItem() override;

    QTreeWidgetItem *clone() const override;

    void addChildItem(QTreeWidgetItem *child);

    QList<OntologyTreeItem *> sameTermItems() const;
    QList<QTreeWidgetItem *> childItems() const;

private:
    OntologyTreeItem &operator=(const OntologyTreeItem &) = delete;

    // Not owned: the copies belong to their own parents.
    QList<OntologyTreeItem *> m_sameTermItems;
    // Not owned apart from Qt's child ownership.
    QList<QTreeWidgetItem *> m_childItems;
};

} // namespace KestrinLab
