/*
 * Keeps the pattern's annotations, a tree of ontology terms and three lists (selected,
 * dorso-ventral, suggested) in step by term name. A check change in the tree runs manageListTerms,
 * and one in any list runs manageTreeTerms. Each handler sets the same state on every same-named
 * item elsewhere, so the two re-enter each other. Only the branches that add an entry to Selected
 * Terms also annotate the pattern, and unchecking removes the annotation. patternTerms holds the
 * annotations loaded or made here, and removal looks only there. The caption and drawing scans
 * fill the suggestion list, and the drawing scan also feeds region sums to regionWidget.
 */
#include "OntologyWidgets.h"

#include "AnnotatedOntologyTerm.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternImageWidget.h"
#include "ExpressionPatternView.h"
#include "ImageSaver.h"
#include "MorphologyItem.h"
#include "OntologyTree.h"
#include "OntologyTreeItem.h"
#include "RegionExpressionWidget.h"
#include "setTabChain.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// One entry of the drawing scan: a pixel colour to match exactly, the term suggested when that
// colour is found, and which region sum the pixel adds to.
struct ScanColour
{
    QRgb rgb;
    const char *term;
    int region; // index into the region sums, -1 for none
};

// The flat worm's fill colours and the terms they stand for.
const ScanColour scanColours[] = {
        {0xffff0000u, "PLANA_0000418", 0},  {0xff008080u, "PLANA_0000419", 1},
        {0xffa0a0a4u, "PLANA_0000420", 2},  {0xff0000ffu, "PLANA_0000421", 3},
        {0xfffdf5e6u, "PLANA_0000495", 4},  {0xffffff00u, "PLANA_0000016", -1},
        {0xff008000u, "PLANA_0000097", -1}, {0xff00ff00u, "PLANA_0007537", -1},
        {0xff00ffffu, "PLANA_0000036", -1},
};

// Exact, case-sensitive match on the item text; every list lookup here goes through it.
QList<QListWidgetItem *> itemsNamed(QListWidget *list, const QString &name)
{
    return list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

OntologyWidgets::OntologyWidgets(ExpressionPattern *pattern, QWidget *parent)
    : QGroupBox(tr("Planaria Ontology"), parent)
    , pattern(pattern)
{
    // The widgets must exist before loadPatternTerms fills the lists and checks tree items.
    createWidgets();
    loadPatternTerms();
}

OntologyWidgets::~OntologyWidgets()
{
    // The tree first: it gives the term index's items back unchecked before
    // anything below it goes.
    delete tree;
    tree = nullptr;
    // Items queued by takeLater whose zero-delay timer has not fired yet; that timer is bound to
    // this object and will not run after it is gone, so they are freed here instead.
    qDeleteAll(takenItems);
}

void OntologyWidgets::createWidgets()
{
    tree = new OntologyTree(this);
    tree->setObjectName(QStringLiteral("ontologyTree"));
    selectedList = new QListWidget(this);
    selectedList->setObjectName(QStringLiteral("selectedList"));
    suggestList = new QListWidget(this);
    suggestList->setObjectName(QStringLiteral("suggestList"));
    dorsoVentralList = new QListWidget(this);
    dorsoVentralList->setObjectName(QStringLiteral("dorsoVentralList"));
    dorsoVentralList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    connect(tree, &OntologyTree::itemCollapsed, tree, &OntologyTree::close);
    // Changes cross over: a tree change updates the lists and a list change updates the tree.
    // itemChanged fires for any data change, not only the check box, so both handlers read the
    // check state afresh.
    connect(tree, &OntologyTree::itemChanged, this, &OntologyWidgets::manageListTerms);
    connect(selectedList, &QListWidget::itemChanged, this, &OntologyWidgets::manageTreeTerms);
    connect(suggestList, &QListWidget::itemChanged, this, &OntologyWidgets::manageTreeTerms);
    connect(dorsoVentralList, &QListWidget::itemChanged, this, &OntologyWidgets::manageTreeTerms);

    auto *regionLabel = new QLabel(tr("Relative Expression Levels (%)"), this);
    regionWidget = new RegionExpressionWidget(pattern, this);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(tr("Search Ontology: "), this));
    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchEdit"));
    searchRow->addWidget(searchEdit);
    searchButton = new QPushButton(tr("Search"), this);
    searchRow->addWidget(searchButton);
    connect(searchButton, &QPushButton::clicked, this, &OntologyWidgets::searchTree);
    // The filter turns Return or Enter in the edit into a search (see eventFilter).
    searchEdit->installEventFilter(this);

    scanCaptionButton = new QPushButton(tr("Scan Caption"), this);
    scanCaptionButton->setToolTip(tr("Scan image captions for ontology terms"));
    connect(scanCaptionButton, &QPushButton::clicked, this,
            &OntologyWidgets::scanCaptionButtonClicked);
    scanExpButton = new QPushButton(tr("Scan Expression"), this);
    scanExpButton->setToolTip(tr("Scan expression pattern drawing for ontology terms"));
    connect(scanExpButton, &QPushButton::clicked, this, &OntologyWidgets::scanExpButtonClicked);

    auto *grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 300);
    auto *leftColumn = new QVBoxLayout;
    leftColumn->addWidget(tree);
    leftColumn->addWidget(regionLabel);
    leftColumn->addWidget(regionWidget);
    grid->addLayout(leftColumn, 0, 0);

    auto *selectedBox = new QGroupBox(tr("Selected Terms"), this);
    (new QVBoxLayout(selectedBox))->addWidget(selectedList);
    auto *dorsoVentralBox = new QGroupBox(tr("Dorso-Ventral Terms"), this);
    (new QVBoxLayout(dorsoVentralBox))->addWidget(dorsoVentralList);
    auto *suggestBox = new QGroupBox(tr("Suggest Terms"), this);
    auto *suggestLayout = new QVBoxLayout(suggestBox);
    auto *scanRow = new QHBoxLayout;
    scanRow->addWidget(scanCaptionButton);
    scanRow->addWidget(scanExpButton);
    suggestLayout->addLayout(scanRow);
    suggestLayout->addWidget(suggestList, 1);

    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(selectedBox, 1);
    rightColumn->addWidget(dorsoVentralBox, 0);
    rightColumn->addWidget(suggestBox, 1);
    grid->addLayout(rightColumn, 0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addLayout(grid);
    // Tab follows focusOrder() exactly as it lists the widgets.
    setTabChain(focusOrder(), TabChain::AsGiven);
}

QList<QWidget *> OntologyWidgets::focusOrder() const
{
    return {searchEdit,       searchButton,      tree,          selectedList,
            dorsoVentralList, scanCaptionButton, scanExpButton, suggestList};
}

void OntologyWidgets::setImageWidgets(const QList<ExpressionPatternImageWidget *> &widgets)
{
    imageWidgets = widgets;
}

void OntologyWidgets::saveRegionExpression()
{
    regionWidget->updateExpressionPattern();
}

QListWidgetItem *OntologyWidgets::createListItem(const QTreeWidgetItem *item)
{
    // Copies the visible text, check state, tooltip and the term id held under Qt::UserRole, so an
    // entry can be matched to tree items by name and to annotations by id.
    auto *listItem = new QListWidgetItem(item->text(0));
    listItem->setFlags(listItem->flags() | Qt::ItemIsUserCheckable);
    listItem->setCheckState(item->checkState(0));
    listItem->setToolTip(item->toolTip(0));
    listItem->setData(Qt::UserRole, item->data(0, Qt::UserRole));
    return listItem;
}

QList<QTreeWidgetItem *> OntologyWidgets::treeItemsNamed(const QString &name) const
{
    // A term can sit under several parents, so every copy anywhere in the tree is returned, not
    // just the top-level items.
    return tree->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
}

void OntologyWidgets::loadPatternTerms()
{
    const QList<AnnotatedOntologyTerm *> terms = pattern->annotatedTerms();
    for (AnnotatedOntologyTerm *term : terms) {
        OntologyTreeItem *master = OntologyTree::termIndex.value(term->ontologyTerm());
        // An annotation whose id has no index entry gets no list entry and stays out of
        // patternTerms.
        if (!master)
            continue;
        QListWidgetItem *listItem = createListItem(master);
        listItem->setCheckState(Qt::Checked);
        selectedList->addItem(listItem);
        patternTerms << term;
        // The entry and the annotation exist already, so the tree's change
        // signals find them and add nothing.
        master->setCheckState(0, Qt::Checked);
        // The other places where the name appears in the tree are checked too; their change
        // signals also find the entry and return early.
        for (QTreeWidgetItem *item : treeItemsNamed(master->text(0)))
            item->setCheckState(0, Qt::Checked);
    }
    // Runs after the checks above, so the dorso-ventral entries copy the check states just set.
    fillDorsoVentralTerms();
}

void OntologyWidgets::fillDorsoVentralTerms()
{
    const QStringList names = {QStringLiteral("dorsal region"), QStringLiteral("medial region"),
                               QStringLiteral("ventral region")};
    for (const QString &name : names) {
        const QList<QTreeWidgetItem *> items = treeItemsNamed(name);
        // A name that is missing from the tree or appears more than once gets no entry.
        if (items.size() == 1)
            dorsoVentralList->addItem(createListItem(items.first()));
    }
}

void OntologyWidgets::annotate(const QString &id, const QString &name)
{
    // Records the annotation the pattern returns, so removePatternTerm can later find it by id.
    patternTerms << pattern->addAnnotatedTerm(id, name);
}

void OntologyWidgets::removePatternTerm(const QString &id)
{
    // Only the first annotation with this id is removed. An id with none is a no-op, which lets
    // the re-entering handlers call this repeatedly.
    for (int i = 0; i < patternTerms.size(); ++i) {
        if (patternTerms.at(i)->ontologyTerm() == id) {
            AnnotatedOntologyTerm *term = patternTerms.takeAt(i);
            pattern->removeAnnotatedTerm(term);
            return;
        }
    }
}

void OntologyWidgets::mirrorLists(const QString &name, Qt::CheckState state)
{
    // Setting a check here emits the list's itemChanged, which runs manageTreeTerms for that
    // entry.
    for (QListWidgetItem *item : itemsNamed(suggestList, name))
        item->setCheckState(state);
    for (QListWidgetItem *item : itemsNamed(dorsoVentralList, name))
        item->setCheckState(state);
}

void OntologyWidgets::manageListTerms(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column);
    const QString id = item->data(0, Qt::UserRole).toString();
    const QString name = item->text(0);
    const Qt::CheckState state = item->checkState(0);
    // The Selected Terms entry, found by name, marks the term as already annotated.
    const QList<QListWidgetItem *> found = itemsNamed(selectedList, name);

    if (state == Qt::Checked) {
        // Already selected, either through another tree copy or through re-entry from a list:
        // nothing is added and the spreading stops here.
        if (!found.isEmpty())
            return;
        selectedList->addItem(createListItem(item));
        annotate(id, name);
    } else {
        // Deleted at once, because this signal comes from the tree, not from selectedList.
        for (QListWidgetItem *listItem : found)
            delete selectedList->takeItem(selectedList->row(listItem));
        removePatternTerm(id);
    }
    // Spreads the state to every copy of the term. Each copy re-enters here and, when Checked,
    // returns early at the test above.
    for (QTreeWidgetItem *same : treeItemsNamed(name))
        same->setCheckState(0, state);
    mirrorLists(name, state);
}

void OntologyWidgets::takeLater(QListWidgetItem *item)
{
    selectedList->takeItem(selectedList->row(item));
    // One zero-delay timer serves each batch: it starts only for the first queued item, and
    // deleteTakenItems clears them all.
    if (takenItems.isEmpty())
        QTimer::singleShot(0, this, &OntologyWidgets::deleteTakenItems);
    takenItems << item;
}

void OntologyWidgets::deleteTakenItems()
{
    qDeleteAll(takenItems);
    takenItems.clear();
}

// Example: checking dorsal region in the dorso-ventral list finds its single tree item and checks
// it; manageListTerms then adds the Selected entry and the annotation.
void OntologyWidgets::manageTreeTerms(QListWidgetItem *item)
{
    const QString name = item->text();
    const QString id = item->data(Qt::UserRole).toString();
    const Qt::CheckState state = item->checkState();

    // PartiallyChecked counts as unchecked here.
    if (state != Qt::Checked) {
        if (item->listWidget() == selectedList)
            takeLater(item);
        removePatternTerm(id);
    }
    const QList<QTreeWidgetItem *> treeItems = treeItemsNamed(name);
    // A term the tree does not show (its parents lie outside the shown tops)
    // has no tree item whose change would keep "Selected Terms" and the
    // annotations in step, so that is done here.
    if (treeItems.isEmpty() && state == Qt::Checked) {
        if (itemsNamed(selectedList, name).isEmpty()) {
            // The copy keeps the clicked item's text, id and flags, and the original stays in its
            // own list.
            auto *entry = new QListWidgetItem(*item);
            entry->setCheckState(Qt::Checked);
            selectedList->addItem(entry);
            annotate(id, name);
        }
    } else if (treeItems.isEmpty()) {
        // Freed later, like entries taken inside the sender's own signal.
        for (QListWidgetItem *entry : itemsNamed(selectedList, name))
            takeLater(entry);
    }
    // Where tree items exist, their change signals do the Selected and annotation work through
    // manageListTerms.
    for (QTreeWidgetItem *treeItem : treeItems)
        treeItem->setCheckState(0, state);
    mirrorLists(name, state);
}

void OntologyWidgets::searchTree()
{
    tree->searchTerm(searchEdit->text());
}

bool OntologyWidgets::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == searchEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // The key is consumed, so the edit and its parents never see it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            tree->searchTerm(searchEdit->text());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OntologyWidgets::organMenuTriggered(QAction *action)
{
    const Qt::CheckState state = action->isChecked() ? Qt::Checked : Qt::Unchecked;
    const QList<QTreeWidgetItem *> items
            = tree->findItems(action->text(), Qt::MatchFixedString | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : items)
        item->setCheckState(0, state);
}

void OntologyWidgets::clearSuggestions()
{
    // Deleted directly, because this runs from button clicks, outside any suggestList signal.
    while (suggestList->count() > 0)
        delete suggestList->takeItem(0);
}

void OntologyWidgets::scanExpButtonClicked()
{
    // The list is cleared before the signal, so whatever answers it fills an empty list.
    clearSuggestions();
    emit scanMe();
}

void OntologyWidgets::addSuggestion(QTreeWidgetItem *item)
{
    // Deduplicated by name, so a term found by several cards or colours is listed once.
    if (itemsNamed(suggestList, item->text(0)).isEmpty())
        suggestList->addItem(createListItem(item));
}

void OntologyWidgets::scanCaptionButtonClicked()
{
    clearSuggestions();
    for (ExpressionPatternImageWidget *card : qAsConst(imageWidgets)) {
        const QString caption = card->captionText();
        for (auto it = OntologyTree::termIndex.cbegin(); it != OntologyTree::termIndex.cend();
             ++it) {
            const QString name = it.value()->text(0);
            // Empty names are skipped because every caption contains the empty string. The match
            // is a plain substring, so a short name also matches inside a longer word.
            if (!name.isEmpty() && caption.contains(name, Qt::CaseInsensitive))
                addSuggestion(it.value());
        }
    }
    // The gene dialog opens once the term suggestions are in place.
    scanCaptionGenes();
}

void OntologyWidgets::scanCaptionGenes()
{
    // Each pattern captures group 1 as the gene. Example: in the caption text SMED-wnt1(RNAi) the
    // third pattern captures wnt1(RNAi), and the removal below leaves wnt1.
    const QStringList sources = {QStringLiteral("(\\w+-\\d+)"), QStringLiteral("(\\w+\\d-\\d+)"),
                                 QStringLiteral("SMED-(\\S+)"), QStringLiteral("DJ(\\S+)")};
    QList<QRegularExpression> expressions;
    for (const QString &source : sources)
        expressions << QRegularExpression(source, QRegularExpression::CaseInsensitiveOption);

    QStringList genes;
    for (ExpressionPatternImageWidget *card : qAsConst(imageWidgets)) {
        const QString caption = card->captionText();
        for (const QRegularExpression &expression : qAsConst(expressions)) {
            QRegularExpressionMatchIterator matches = expression.globalMatch(caption);
            while (matches.hasNext()) {
                QString gene = matches.next().captured(1);
                gene.remove(QStringLiteral("(RNAi)"), Qt::CaseSensitive);
                // Genes are kept in the order they are first found, with case-sensitive duplicates
                // dropped.
                if (!genes.contains(gene, Qt::CaseSensitive))
                    genes << gene;
            }
        }
    }

    bool ok = false;
    // Shown even when no gene was found. The combo box is editable, so a name can also be typed,
    // and ok stays false on Cancel.
    const QString gene = QInputDialog::getItem(
            this, tr("Select Gene"),
            tr("The following genes have been found in the image captions.\n"
               "Select a gene and click OK to use it, otherwise click Cancel."),
            genes, 0, true, &ok);
    if (ok)
        emit geneSelected(gene);
}

void OntologyWidgets::scanExpression(Morphology *morphology, ExpressionPatternView *view)
{
    if (!view || !view->drawingItem() || !morphology)
        return;
    const QImage drawing
            = view->drawingItem()->getPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const int width = drawing.width();
    const int height = drawing.height();
    if (width <= 0 || height <= 0) {
        // An empty drawing reports every region as zero.
        regionWidget->setRegionValues(0, 0, 0, 0, 0);
        return;
    }

    QGraphicsScene scene;
    scene.addItem(new MorphologyItem(morphology, nullptr, true, false));
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    QPainter painter(&picture);
    // With antialiasing off, fills keep their exact table colours; blended edge pixels would match
    // no entry.
    painter.setRenderHint(QPainter::Antialiasing, false);
    scene.render(&painter, QRectF(picture.rect()), scene.sceneRect(), Qt::KeepAspectRatio);
    painter.end();

    // Stretch the worm's painted extent over the whole drawing.
    ImageSaver::cropImage(picture, 0);
    // If cropping leaves nothing, a blank transparent picture the size of the drawing is used, so
    // the scanlines read below stay in range.
    if (picture.isNull()) {
        picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        picture.fill(0);
    } else {
        // Both images now have the same size, so pixel (x, y) of the drawing reads the worm at (x,
        // y).
        picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Unpremultiplied, so pixels compare directly with the table's plain QRgb values.
    picture = picture.convertToFormat(QImage::Format_ARGB32);

    const int colourCount = int(sizeof(scanColours) / sizeof(scanColours[0]));
    double sums[5] = {0, 0, 0, 0, 0};
    // One flag per table entry, so each term is suggested at most once per scan.
    bool found[colourCount] = {};
    for (int y = 0; y < height; ++y) {
        const QRgb *coverage = reinterpret_cast<const QRgb *>(drawing.constScanLine(y));
        const QRgb *worm = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // The drawing's alpha weighs each pixel: 255 counts as 1.0 and 128 as about 0.5, and
            // transparent pixels are skipped.
            const int g = qAlpha(coverage[x]);
            if (g == 0)
                continue;
            const QRgb colour = worm[x];
            for (int c = 0; c < colourCount; ++c) {
                if (scanColours[c].rgb != colour)
                    continue;
                if (!found[c]) {
                    found[c] = true;
                    // A term missing from the index is simply not suggested.
                    if (OntologyTreeItem *item
                        = OntologyTree::termIndex.value(QLatin1String(scanColours[c].term)))
                        addSuggestion(item);
                }
                if (scanColours[c].region >= 0)
                    sums[scanColours[c].region] += g / 255.0;
                // Only the first matching entry counts for a pixel.
                break;
            }
        }
    }
    // Region indexes 0 to 4 feed head, pre-parapharyngeal, parapharyngeal, tail and blastema, and
    // setRegionValues turns the sums into percentages.
    regionWidget->setRegionValues(sums[0], sums[1], sums[2], sums[3], sums[4]);
}

} // namespace KestrinLab
