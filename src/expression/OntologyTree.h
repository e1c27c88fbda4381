#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace KestrinLab {

class OntologyTreeItem;

// The planarian anatomy ontology (":/Planarian_Ontology") as a tree of
// checkable terms under its five top terms, sorted by name. The first tree
// built while termIndex is empty parses the resource and owns every item of
// the index until it is destroyed; only that tree frees them.
class OntologyTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit OntologyTree(QWidget *parent = nullptr);
    ~OntologyTree() override;

    void buildTree();
    bool loadOntology();
    void searchTerm(const QString &text);

    // Term id to master item; one per process, shared by every tree.
    static QHash<QString, OntologyTreeItem *> termIndex;

public slots:
    void closeAll();
    void close(QTreeWidgetItem *item);

private:
    void readTermInfo(OntologyTreeItem *item);
    void readTermParents();
    QString readRestriction();
    QString termId() const;

    QXmlStreamReader reader;
    QList<QTreeWidgetItem *> foundItems;
    // True for the tree that filled termIndex.
    bool ownsIndex = false;
};

} // namespace KestrinLab
