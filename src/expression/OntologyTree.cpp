/*
 * Builds a checkable tree of the planarian ontology from an OWL/XML resource, which is parsed in
 * two passes into the process-wide termIndex. The first pass makes one master item per Class with
 * its id, label and definition. The second pass reads each Class's subClassOf links: the master
 * goes under its first parent, and a clone goes under each further part_of or surface_of parent.
 * Later trees reuse the index instead of parsing again. The column width follows expanding and
 * collapsing, and a tool tip shows any cut label whole. On destruction a tree hands its top items
 * back unchecked, and a static object frees the index when the program exits.
 */
#include "OntologyTree.h"

#include "OntologyTreeItem.h"

#include <functional>

#include <QFile>
#include <QHelpEvent>
#include <QMessageBox>
#include <QToolTip>

namespace KestrinLab {

QHash<QString, OntologyTreeItem *> OntologyTree::termIndex;

namespace {

// A first parent of owl#Thing adopts nothing, so the term keeps no parent item.
const QString thingId = QStringLiteral("owl#Thing");
// Marks a subClassOf that is not a part_of or surface_of restriction; such parents are skipped
// after the first.
const QString unwantedParent = QStringLiteral("-1");

// "a/b/PLANA_1" gives "PLANA_1"; with no slash, lastIndexOf returns -1 and mid(0) keeps the whole
// text.
QString afterLastSlash(const QStringRef &text)
{
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    return text.mid(slash + 1).toString();
}

// The resource attribute of the element the reader is on, cut to its last segment, or an empty
// string when there is none.
QString resourceId(const QXmlStreamReader &reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == QLatin1String("resource"))
            return afterLastSlash(attribute.value());
    }
    return QString();
}

} // namespace

OntologyTree::OntologyTree(QWidget *parent)
    : QTreeWidget(parent)
{
    buildTree();
    setMinimumWidth(250);
    // The column starts at its narrowest width; fitLabels widens it later.
    setColumnWidth(0, shortestLabelWidth);
    // Labels too long for the widest column keep both their ends.
    setTextElideMode(Qt::ElideMiddle);
    connect(this, &QTreeView::expanded, this, &OntologyTree::fitLabels);
    connect(this, &QTreeView::collapsed, this, &OntologyTree::fitLabels);
}

void OntologyTree::fitLabels()
{
    // During a search every expansion would refit the column; searchTerm fits it once at the end
    // instead.
    if (searching)
        return;
    // A column hint of 1200 is held to 900 and one of 300 is raised to 500.
    const int wanted = qBound(shortestLabelWidth, sizeHintForColumn(0), widestLabelWidth);
    if (wanted != columnWidth(0))
        setColumnWidth(0, wanted);
}

bool OntologyTree::labelCut(const QModelIndex &index) const
{
    const QRect shown = visualRect(index);
    // An empty rect covers rows scrolled out of sight or under a collapsed parent.
    if (!index.isValid() || shown.isEmpty())
        return false;
    QStyleOptionViewItem option = viewOptions();
    option.rect = shown;
    const int needed = itemDelegate(index)->sizeHint(option, index).width();
    // Elided in its column, or running past either side of the view.
    const QRect inView = shown.intersected(viewport()->rect());
    // A label needing 600 pixels in a 500-pixel column counts as cut, and so does one scrolled
    // past the left edge.
    return needed > shown.width() || shown.left() < 0 || needed > inView.width();
}

bool OntologyTree::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // A label not seen whole shows whole in the tool tip, above the
        // definition.
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (labelCut(index)) {
            QString text = index.data(Qt::DisplayRole).toString();
            const QString definition = index.data(Qt::ToolTipRole).toString();
            if (!definition.isEmpty())
                text += QStringLiteral("\n\n") + definition;
            // Passing the item's rect hides the tip once the mouse leaves that row.
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
            // Consumed, so the default tool tip (the definition alone) does not replace this one.
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

OntologyTree::~OntologyTree()
{
    giveBackItems();
}

void OntologyTree::giveBackItems()
{
    // Taken out before Qt would free them with the tree.
    QList<QTreeWidgetItem *> shown;
    // takeTopLevelItem detaches without deleting, so the items outlive this tree.
    while (topLevelItemCount() > 0)
        shown << takeTopLevelItem(0);
    if (shown.isEmpty())
        return;
    // The next tree starts as the first did: nothing checked, anywhere
    // (terms outside the tree are checked through their masters).
    std::function<void(QTreeWidgetItem *)> uncheck = [&uncheck](QTreeWidgetItem *item) {
        item->setCheckState(0, Qt::Unchecked);
        for (int i = 0; i < item->childCount(); ++i)
            uncheck(item->child(i));
    };
    for (QTreeWidgetItem *item : qAsConst(shown))
        uncheck(item);
    for (OntologyTreeItem *item : qAsConst(termIndex)) {
        if (!item->parent() && !shown.contains(item))
            uncheck(item);
    }
}

void OntologyTree::releaseTermIndex()
{
    // Items without a parent item, with everything below them (Qt frees
    // the children with their parents). Collected first: deleting one frees
    // the index items below it.
    QList<OntologyTreeItem *> roots;
    for (OntologyTreeItem *item : qAsConst(termIndex)) {
        if (!item->parent())
            roots.append(item);
    }
    // Emptied before the deletes, so no lookup during the deletion reaches an item already freed.
    termIndex.clear();
    qDeleteAll(roots);
}

namespace {

// The index lives as long as the program; its items go with the statics.
struct TermIndexRelease
{
    // termIndex is defined earlier in this file, so it is destroyed after this object and is still
    // whole when the items are freed.
    ~TermIndexRelease() { OntologyTree::releaseTermIndex(); }
} termIndexRelease;

} // namespace

void OntologyTree::buildTree()
{
    setColumnCount(1);
    setHeaderLabel(tr("Ontology Tree"));
    // Only the first tree parses; an index already filled is reused.
    if (termIndex.isEmpty())
        loadOntology();
    static const char *const topTerms[] = {"PLANA_0000021", "PLANA_0000400", "PLANA_0000112",
                                           "PLANA_0000040", "UBERON_0000000"};
    for (const char *id : topTerms) {
        // A top id missing from the resource gives null and is skipped.
        OntologyTreeItem *item = termIndex.value(QLatin1String(id));
        // Items another tree shows stay there.
        if (item && !item->treeWidget() && !item->parent())
            addTopLevelItem(item);
    }
    // Sorting is turned on after the items are added, so they are sorted once, by name.
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
}

bool OntologyTree::loadOntology()
{
    QFile file(QStringLiteral(":/Planarian_Ontology"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::warning(this, tr("Error Opening"), tr("Error: cannot open"), QMessageBox::Ok);
        return false;
    }

    // The helpers below all read through this member reader, from wherever it currently stands.
    reader.setDevice(&file);
    // Enters the root element; the inner loop walks its direct children.
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("Class")) {
                auto *item = new OntologyTreeItem(0);
                readTermInfo(item);
                const QString id = item->data(0, Qt::UserRole).toString();
                // A repeated id keeps the later Class; the earlier item is
                // nobody's child yet.
                delete termIndex.value(id);
                // The Class's id, taken from its about attribute in readTermInfo, keys the index.
                termIndex.insert(id, item);
            } else {
                reader.skipCurrentElement();
            }
        }
    }

    // Parents may come after their children in the file: a second pass.
    reader.clear();
    file.seek(0);
    reader.setDevice(&file);
    if (reader.readNextStartElement()) {
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("Class"))
                readTermParents();
            else
                reader.skipCurrentElement();
        }
    }
    // Detached before the local file is closed and destroyed.
    reader.setDevice(nullptr);
    return true;
}

QString OntologyTree::termId() const
{
    // Must be called while the reader sits on a Class start element.
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == QLatin1String("about"))
            return afterLastSlash(attribute.value());
    }
    return QString();
}

void OntologyTree::readTermInfo(OntologyTreeItem *item)
{
    item->setData(0, Qt::UserRole, termId());
    // Kept when the Class has no label element.
    item->setText(0, QStringLiteral("Name_Not_Found"));
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        // Both definition elements fill the tool tip; the later one wins.
        if (name == QLatin1String("IAO_0000115") || name == QLatin1String("PLANA_0000108"))
            item->setToolTip(0, reader.readElementText(QXmlStreamReader::IncludeChildElements));
        else if (name == QLatin1String("label"))
            item->setText(0, reader.readElementText(QXmlStreamReader::IncludeChildElements));
        else
            reader.skipCurrentElement();
    }
}

QString OntologyTree::readRestriction()
{
    bool wanted = false;
    QString target;
    while (reader.readNextStartElement()) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("onProperty")) {
            QString resource;
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (attribute.name() == QLatin1String("resource"))
                    resource = attribute.value().toString();
            }
            bool ok = false;
            // "…/BFO_0000050" ends in "0000050", which gives 50; an ending that is not a number
            // leaves ok false.
            const int property = resource.right(7).toInt(&ok);
            // part_of (BFO_0000050) and surface_of (BSPO_0015008)
            if (ok && (property == 50 || property == 15008))
                wanted = true;
        } else if (name == QLatin1String("someValuesFrom")
                   || name == QLatin1String("allValuesFrom")) {
            target = resourceId(reader);
        }
        // Each child is skipped to its end, after its attributes have been read, so the next
        // readNextStartElement finds its sibling.
        reader.skipCurrentElement();
    }
    // onProperty and the values element may come in either order; the target counts only if the
    // property matched.
    return wanted ? target : unwantedParent;
}

void OntologyTree::readTermParents()
{
    const QString id = termId();
    QStringList parents;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("subClassOf")) {
            reader.skipCurrentElement();
            continue;
        }
        QString parent;
        bool hasResource = false;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &attribute : attributes) {
            if (attribute.name() == QLatin1String("resource")) {
                parent = afterLastSlash(attribute.value());
                hasResource = true;
            }
        }
        if (hasResource) {
            // A plain subClassOf with a resource names its parent directly; its body is skipped.
            reader.skipCurrentElement();
        } else if (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("Restriction")) {
                parent = readRestriction();
            } else {
                parent = unwantedParent;
                reader.skipCurrentElement();
            }
            // Closes the enclosing subClassOf after its first child element has been read.
            reader.skipCurrentElement(); // the rest of subClassOf
        } else {
            // readNextStartElement returning false already left the reader at the end of
            // subClassOf.
            continue; // an empty subClassOf names no parent
        }
        // Duplicates are dropped, and the file's order is kept, so the first parent stays first.
        if (!parents.contains(parent))
            parents.append(parent);
    }

    OntologyTreeItem *master = termIndex.value(id);
    // A Class absent from the first pass has no master to place.
    if (parents.isEmpty() || !master)
        return;
    const QString &first = parents.first();
    // The first parent takes the master itself; a term naming itself is not placed under itself.
    if (first != thingId && first != id) {
        if (OntologyTreeItem *adopter = termIndex.value(first))
            adopter->addChildItem(master);
    }
    for (int i = 1; i < parents.size(); ++i) {
        const QString &parent = parents.at(i);
        if (parent == unwantedParent || parent == id)
            continue;
        if (OntologyTreeItem *adopter = termIndex.value(parent))
            adopter->addChildItem(master->clone());
    }
}

void OntologyTree::searchTerm(const QString &text)
{
    // The column is fitted once, to what the search opened.
    searching = true;
    // The previous search's expansions and selection are cleared first.
    closeAll();
    for (QTreeWidgetItem *item : qAsConst(foundItems))
        item->setSelected(false);
    foundItems.clear();
    // MatchContains without MatchCaseSensitive matches regardless of case, anywhere in the label.
    foundItems = findItems(text, Qt::MatchContains | Qt::MatchRecursive, 0);
    for (QTreeWidgetItem *item : qAsConst(foundItems)) {
        // Opens every ancestor, so the found item can be seen.
        for (QTreeWidgetItem *shown = item; shown; shown = shown->parent())
            shown->setExpanded(true);
        item->setSelected(true);
    }
    searching = false;
    fitLabels();
}

void OntologyTree::closeAll()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        close(topLevelItem(i));
}

void OntologyTree::close(QTreeWidgetItem *item)
{
    if (!item)
        return;
    item->setExpanded(false);
    // Collapses the whole subtree, so reopening an item does not bring back its old expanded
    // children.
    for (int i = 0; i < item->childCount(); ++i)
        close(item->child(i));
}

} // namespace KestrinLab
