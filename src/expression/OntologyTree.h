#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <QXmlStreamReader>

namespace KestrinLab {

class OntologyTreeItem;

// The planarian anatomy ontology (":/Planarian_Ontology") as a tree of
// checkable terms under its five top terms, sorted by name. The resource is
// parsed once per process, by the first tree; the items of termIndex live
// until the program ends. A tree shows them while it lives (one tree at a
// time: a tree built while another shows them shows none) and gives them
// back unchecked when it is destroyed.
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
    // Frees every item of termIndex and empties it, so that the next tree
    // parses the resource again. No tree may be showing them.
    static void releaseTermIndex();

    // The column's width at first and at the most.
    static constexpr int shortestLabelWidth = 500;
    static constexpr int widestLabelWidth = 900;

public slots:
    void closeAll();
    void close(QTreeWidgetItem *item);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    // The column grows with the labels that expanding shows, from its first
    // width up to a limit; beyond it labels are elided in the middle.
    void fitLabels();
    bool labelCut(const QModelIndex &index) const;

    void readTermInfo(OntologyTreeItem *item);
    void readTermParents();
    QString readRestriction();
    QString termId() const;
    void giveBackItems();

    QXmlStreamReader reader;
    QList<QTreeWidgetItem *> foundItems;
    bool searching = false;
};

} // namespace KestrinLab
