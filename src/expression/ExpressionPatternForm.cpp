/*
 * Builds and runs the dialog that edits one expression pattern: its publication and gene, comment,
 * the drawing on its worm, the organ buttons, its image cards and the ontology panel. The comment,
 * publication, gene, colour and added or detached images go into the pattern as they are edited,
 * while the drawing and the region expression are written only when OK passes the checks in
 * formAccepted. Publication and gene are chosen with RecordChooser widgets whose editors run the
 * publication and gene forms and hand each saved object to the pattern. createWidgets builds in a
 * fixed order: the view and ontology panel come before the organ bar and pen tools that connect to
 * them, and every widget exists before orderFocus lays out the Tab chain.
 */
#include "ExpressionPatternForm.h"

#include "BuildSettings.h"
#include "DB.h"
#include "DialogSettings.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternDrawingItem.h"
#include "ExpressionPatternImageWidget.h"
#include "ExpressionPatternOrgan.h"
#include "ExpressionPatternView.h"
#include "Gene.h"
#include "GeneForm.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "OntologyWidgets.h"
#include "OrganExpression.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "RecordChooser.h"
#include "Schema.h"
#include "Species.h"
#include "TypeRegistry.h"
#include "choosePicture.h"
#include "disconnectChildren.h"
#include "elidedText.h"
#include "longTexts.h"
#include "serviceAddress.h"
#include "setTabChain.h"
#include "submitOrReport.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QSqlError>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// An empty identifier gives a link without address.
QString linkText(const QString &label, const QString &base, const QString &path, const QString &id)
{
    // An identifier of megabytes is no address a service takes.
    const QString url = id.isEmpty() || id.size() > longFieldLength
            ? QString()
            : base + path + encodedForLink(id);
    // The address is HTML-escaped so it stays inside the href quotes; an empty id gives a link
    // whose href is empty.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), label);
}

// Maps an organ name to its icon in the resources; a name not in the table gets the generic
// database page icon.
QString organIcon(const QString &name)
{
    static const QHash<QString, QString> icons = {
            {QStringLiteral("Brain"), QStringLiteral("brain")},
            {QStringLiteral("Eye"), QStringLiteral("eyes")},
            {QStringLiteral("Definitive Pharynx"), QStringLiteral("pharynx")},
            {QStringLiteral("Ventral Nerve Cord"), QStringLiteral("nervecords")},
            {QStringLiteral("Neoblast"), QStringLiteral("neoblasts")},
            {QStringLiteral("Digestive System"), QStringLiteral("digestivesystem")},
            {QStringLiteral("Testis"), QStringLiteral("testis")},
            {QStringLiteral("Parenchymal Compartment"), QStringLiteral("parenchynalCompartment")},
            {QStringLiteral("Auricles"), QStringLiteral("auricles")},
            {QStringLiteral("Ovary"), QStringLiteral("ovary")},
            {QStringLiteral("Anterior Primary Gut Branch"),
             QStringLiteral("anteriorprimarygutbranch")},
            {QStringLiteral("Left Posterior Primary Gut Branch"),
             QStringLiteral("leftposteriorprimarygutbranch")},
            {QStringLiteral("Right Posterior Primary Gut Branch"),
             QStringLiteral("rightposteriorprimarygutbranch")},
            {QStringLiteral("Anterior Sensory Cells"), QStringLiteral("anteriorsensorycells")},
            {QStringLiteral("Protonephridia"), QStringLiteral("flamecells")},
    };
    const auto found = icons.constFind(name);
    if (found == icons.constEnd())
        return QStringLiteral(":/Images/silkicons/page_white_database.png");
    // Example: "Eye" gives ":/Images/organ icons/eyes.png".
    return QStringLiteral(":/Images/organ icons/") + found.value() + QStringLiteral(".png");
}

} // namespace

// The morphology is read from the pattern once here; the morphology row, the gene form and the
// ontology scan all use this pointer.
ExpressionPatternForm::ExpressionPatternForm(ExpressionPattern *pattern, DB *db, QWidget *parent)
    : QDialog(parent)
    , morphology(pattern->morphology())
    , pattern(pattern)
    , db(db)
{
    createWidgets();
    DialogSettings::keep(this, QSize(800, 700));
}

ExpressionPatternForm::ExpressionPatternForm(ExpressionPattern *pattern, bool addImage, DB *db,
                                             QWidget *parent)
    : ExpressionPatternForm(pattern, db, parent)
{
    // The picture chooser opens from the event loop after the constructor has returned, so the
    // caller's code after construction runs first.
    if (addImage)
        QTimer::singleShot(0, this, &ExpressionPatternForm::addExpImage);
}

ExpressionPatternForm::~ExpressionPatternForm()
{
    // The children go after this class's members.
    disconnectChildren(this);
    // The focus handler is connected to the application, not to a child, and captures this, so it
    // is cut here before the form is gone.
    disconnect(stripFocus);
}

void ExpressionPatternForm::createWidgets()
{
    // Qt::Window gives the dialog a normal window frame; a pattern id of 0 marks one not yet
    // stored.
    setWindowFlags(Qt::Window);
    setWindowTitle(pattern->id() != 0 ? tr("Edit expression pattern")
                                      : tr("New expression pattern"));
    // createViews must precede createOrganToolBar and createPenTools, which connect to view and
    // ontologyWidgets and put the drawing item on the view.
    QFormLayout *references = createReferenceRows();
    createViews();
    QGroupBox *organsGroup = createOrganToolBar();
    QGroupBox *imagesGroup = createImageStrip();
    QGroupBox *patternGroup = createPenTools();
    QHBoxLayout *bottom = createButtons();
    layOutScreens(references, patternGroup, imagesGroup, organsGroup, bottom);
    orderFocus();
    // Tab into a strip from outside it shows the field it reached.
    stripFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        for (QScrollArea *strip : qAsConst(scrolledStrips)) {
            // Margins of 0 scroll only as far as needed to show the whole field.
            if (strip && now && strip->widget() && strip->widget()->isAncestorOf(now))
                strip->ensureWidgetVisible(now, 0, 0);
        }
    });
}

// Tab goes down the screen and, within a row, from left to right; the
// widgets were made in another order.
void ExpressionPatternForm::orderFocus()
{
    QList<QWidget *> order;
    // Each chooser adds its combo, then its Edit and New buttons; a chooser not made yet is
    // skipped.
    for (RecordChooser *chooser : {publicationChooser, geneChooser}) {
        if (!chooser)
            continue;
        order << chooser->comboBox() << chooser->button(RecordChooser::EditButton)
              << chooser->button(RecordChooser::NewButton);
    }
    // penWidgets holds the view and the pen tools in their column order.
    order << commentEdit << penWidgets;
    if (organToolBar) {
        const QList<QAction *> actions = organToolBar->actions();
        for (QAction *action : actions) {
            // Separators have no button to focus.
            if (!action->isSeparator())
                order << organToolBar->widgetForAction(action);
        }
    }
    for (ExpressionPatternImageWidget *card : qAsConst(imageWidgets))
        order << card->focusOrder();
    if (ontologyWidgets)
        order << ontologyWidgets->focusOrder();
    order << addImageButton << colorButton;
    if (buttonBox && buttonBox->layout()) {
        // The box lays its buttons out in the platform's order.
        QLayout *boxLayout = buttonBox->layout();
        for (int i = 0; i < boxLayout->count(); ++i) {
            if (QWidget *button = boxLayout->itemAt(i)->widget())
                order << button;
        }
    }
    // Runs again from updateImagesLayout each time the cards change, so new cards join the chain.
    setTabChain(order, TabChain::AsGiven);
}

// The morphology, publication, gene and comment rows above the drawing.
QFormLayout *ExpressionPatternForm::createReferenceRows()
{
    QString morphologyText;
    // With no morphology the field is empty; one without species shows its name and a trailing
    // dash.
    if (morphology) {
        morphologyText = morphology->name() + QStringLiteral(" - ");
        if (morphology->species())
            morphologyText += morphology->species()->name();
    }
    // Shown only: elided, whole in its tool tip.
    auto *morphologyEdit = new QLineEdit(elidedText(morphologyText), this);
    morphologyEdit->setObjectName(QStringLiteral("morphologyEdit"));
    // The tool tip is set only when elision actually shortened the text.
    if (morphologyEdit->text().size() < morphologyText.size())
        morphologyEdit->setToolTip(elidedToolTip(morphologyText));
    // Disabled: the morphology is shown but not changed here.
    morphologyEdit->setEnabled(false);

    createPublicationRow();
    createGeneRow();

    commentEdit = new QTextEdit(this);
    commentEdit->setObjectName(QStringLiteral("commentEdit"));
    setWholeText(commentEdit, pattern->comment());
    commentEdit->setFixedHeight(40);
    // Tab leaves the comment for the next field.
    commentEdit->setTabChangesFocus(true);
    // Each change writes the whole comment into the pattern, not only on OK.
    connect(commentEdit, &QTextEdit::textChanged, this, &ExpressionPatternForm::commentChanged);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Morphology:"), morphologyEdit);
    // The publication row uses its own label, which holds the link to the paper, instead of a
    // plain text label.
    publicationLabel->setBuddy(publicationChooser->comboBox());
    form->addRow(publicationLabel, publicationChooser);
    // The links stand between the combo and its buttons.
    QHBoxLayout *geneRow = geneChooser->rowLayout();
    geneRow->insertWidget(1, uniprotLabel);
    geneRow->insertWidget(2, smedgdLabel);
    geneRow->insertWidget(3, genbankLabel);
    auto *geneLabel = new QLabel(tr("Gene:"), this);
    geneLabel->setBuddy(geneChooser->comboBox());
    form->addRow(geneLabel, geneChooser);
    auto *commentLabel = new QLabel(tr("Comments:"), this);
    commentLabel->setBuddy(commentEdit);
    form->addRow(commentLabel, commentEdit);
    return form;
}

// The publication combo with its buttons, and its label that links to it.
void ExpressionPatternForm::createPublicationRow()
{
    publicationChooser
            = new RecordChooser(RecordChooser::EditButton | RecordChooser::NewButton, this);
    // The combo lists the publication table by title.
    publicationChooser->setSource(db, Schema::Publication::table, Schema::Publication::Title);
    publicationChooser->comboBox()->setObjectName(QStringLiteral("publicationCombo"));
    publicationChooser->button(RecordChooser::EditButton)
            ->setObjectName(QStringLiteral("editPublicationButton"));
    publicationChooser->button(RecordChooser::NewButton)
            ->setObjectName(QStringLiteral("newPublicationButton"));
    // A pattern without a publication passes id 0.
    publicationChooser->setCurrentId(pattern->publication() ? pattern->publication()->id() : 0);
    // New opens the form on an empty Publication, Edit on the record of the given id;
    // runPublicationForm takes ownership and returns the saved id, or 0.
    publicationChooser->setEditor([this](RecordChooser::Action action, int id) {
        return runPublicationForm(action == RecordChooser::New ? new Publication
                                                               : new Publication(id, db));
    });
    // A choice in the combo replaces the pattern's publication at once.
    connect(publicationChooser, &RecordChooser::currentIdChanged, this,
            &ExpressionPatternForm::choosePatternPublication);
    publicationLabel = new QLabel(tr("Publications"), this);
    publicationLabel->setObjectName(QStringLiteral("publicationLabel"));
    publicationLabel->setOpenExternalLinks(true);
    // Runs after the label exists, since updatePublicationLink sets its text.
    updatePublicationLink();
}

// The gene combo with its buttons and the links to outside databases.
void ExpressionPatternForm::createGeneRow()
{
    geneChooser = new RecordChooser(RecordChooser::EditButton | RecordChooser::NewButton, this);
    // The combo lists the gene table by name.
    geneChooser->setSource(db, Schema::Gene::table, Schema::Gene::Name);
    geneChooser->comboBox()->setObjectName(QStringLiteral("geneCombo"));
    geneChooser->button(RecordChooser::EditButton)->setObjectName(QStringLiteral("editGeneButton"));
    geneChooser->button(RecordChooser::NewButton)->setObjectName(QStringLiteral("newGeneButton"));
    // A pattern without a gene passes id 0.
    geneChooser->setCurrentId(pattern->gene() ? pattern->gene()->id() : 0);
    geneChooser->setEditor([this](RecordChooser::Action action, int id) {
        // As for publications: an empty Gene for New, the record of the given id for Edit, owned
        // by runGeneForm.
        return runGeneForm(action == RecordChooser::New ? new Gene : new Gene(id, db));
    });
    connect(geneChooser, &RecordChooser::currentIdChanged, this,
            &ExpressionPatternForm::choosePatternGene);
    // The labels start as plain names; updateGeneLinks turns them into links and leaves them as
    // they are when the pattern has no gene.
    uniprotLabel = new QLabel(QStringLiteral("Uniprot"), this);
    uniprotLabel->setObjectName(QStringLiteral("uniprotLabel"));
    uniprotLabel->setOpenExternalLinks(true);
    smedgdLabel = new QLabel(QStringLiteral("SmedGD"), this);
    smedgdLabel->setObjectName(QStringLiteral("smedgdLabel"));
    smedgdLabel->setOpenExternalLinks(true);
    genbankLabel = new QLabel(QStringLiteral("GenBank"), this);
    genbankLabel->setObjectName(QStringLiteral("genbankLabel"));
    genbankLabel->setOpenExternalLinks(true);
    updateGeneLinks();
}

// The worm the pattern is drawn on, and the ontology panel that reads it.
void ExpressionPatternForm::createViews()
{
    // The view shows the pattern on its morphology; the pen tools and organ bar connect to it
    // afterwards.
    view = new ExpressionPatternView(pattern, this);
    view->setObjectName(QStringLiteral("patternView"));
    view->setFixedWidth(200);

    ontologyWidgets = new OntologyWidgets(pattern, this);
    ontologyWidgets->setObjectName(QStringLiteral("ontologyWidgets"));
    // A scan requested by the panel runs through the form, which supplies its morphology and view.
    connect(ontologyWidgets, &OntologyWidgets::scanMe, this,
            &ExpressionPatternForm::scanExpression);
    // A gene picked in the panel comes back here by name.
    connect(ontologyWidgets, &OntologyWidgets::geneSelected, this,
            &ExpressionPatternForm::geneSelectedInOntWidget);
}

QGroupBox *ExpressionPatternForm::createOrganToolBar()
{
    organToolBar = new QToolBar(this);
    organToolBar->setObjectName(QStringLiteral("organToolBar"));
    organToolBar->setOrientation(Qt::Horizontal);
    organToolBar->addSeparator();
    // Each action's data is its index in organExpressions, kept as a member.
    organExpressions = TypeRegistry::instance()->organExpressions();
    for (int i = 0; i < organExpressions.size(); ++i) {
        const QString name = organExpressions.at(i)->name();
        // The text shows in the bar's overflow menu and as the tool tip: a
        // name of megabytes is elided. The ontology widgets find the organ's
        // term by this text; no term is long enough to be elided.
        const QString shown = elidedText(name);
        auto *action = new QAction(QIcon(organIcon(name)), shown, organToolBar);
        if (shown != name)
            action->setToolTip(elidedToolTip(name));
        action->setCheckable(true);
        action->setData(i);
        const QList<ExpressionPatternOrgan *> organs = pattern->organs();
        // An organ already in the pattern starts checked, matched by name; the first match ends
        // the search.
        for (ExpressionPatternOrgan *organ : organs) {
            if (organ->organExpression() && organ->organExpression()->name() == name) {
                action->setChecked(true);
                break;
            }
        }
        organToolBar->addAction(action);
        // A tool bar's buttons take no focus of their own; these are
        // reached by Tab and pressed with Space.
        if (QWidget *button = organToolBar->widgetForAction(action))
            button->setFocusPolicy(Qt::TabFocus);
        organToolBar->addSeparator();
    }
    // The icons are shown 30 x 80.
    organToolBar->setIconSize(QSize(30, 80));
    // Each triggered organ action reaches the view first, then the ontology panel, in connection
    // order.
    connect(organToolBar, &QToolBar::actionTriggered, view,
            &ExpressionPatternView::organMenuTriggered);
    connect(organToolBar, &QToolBar::actionTriggered, ontologyWidgets,
            &OntologyWidgets::organMenuTriggered);

    // The whole bar in a strip that scrolls: a tool bar narrower than its
    // buttons would hide some behind its extension menu, out of Tab's reach.
    auto *organsArea = new QScrollArea(this);
    organsArea->setObjectName(QStringLiteral("organsArea"));
    organsArea->setFrameShape(QFrame::NoFrame);
    organsArea->setFocusPolicy(Qt::NoFocus);
    organsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    organsArea->setWidget(organToolBar);
    // The strip takes the width it is given; the bar's own width would widen
    // the dialog.
    organsArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Tall enough for the bar plus a horizontal scroll bar, since vertical scrolling is off.
    organsArea->setMinimumHeight(organToolBar->sizeHint().height()
                                 + organsArea->horizontalScrollBar()->sizeHint().height());
    // Listed so the focus handler scrolls this strip to a focused organ button.
    scrolledStrips << organsArea;

    auto *organsGroup = new QGroupBox(tr("Organs"), this);
    auto *organsLayout = new QVBoxLayout(organsGroup);
    // The strip's scroll bar takes the place of the margins above and below
    // it, so the images above keep their height.
    const QMargins margins = organsLayout->contentsMargins();
    // Only the top and bottom margins are removed; left and right stay as the style gives them.
    organsLayout->setContentsMargins(margins.left(), 0, margins.right(), 0);
    organsLayout->addWidget(organsArea);
    return organsGroup;
}

// One card per image of the pattern, in a strip that scrolls.
QGroupBox *ExpressionPatternForm::createImageStrip()
{
    // Cards are made before the strip's layout exists; updateImagesLayout places them below.
    const QList<ExpressionImage *> images = pattern->images();
    for (ExpressionImage *image : images)
        addImageWidget(image);

    auto *imagesFrame = new QFrame;
    imagesLayout = new QHBoxLayout(imagesFrame);
    // SetMinimumSize keeps the frame as wide as all its cards, so the area scrolls rather than
    // squeezing them.
    imagesLayout->setSizeConstraint(QLayout::SetMinimumSize);
    imagesLayout->setContentsMargins(0, 0, 0, 0);
    imagesLayout->setSpacing(5);
    imagesArea = new QScrollArea(this);
    imagesArea->setObjectName(QStringLiteral("imagesArea"));
    imagesArea->setWidgetResizable(true);
    imagesArea->setMinimumWidth(250);
    imagesArea->setFrameShape(QFrame::NoFrame);
    // Tab goes to the cards' fields, and the area scrolls to show them.
    imagesArea->setFocusPolicy(Qt::NoFocus);
    // Listed so the focus handler scrolls this strip to a focused card field.
    scrolledStrips << imagesArea;
    imagesArea->setWidget(imagesFrame);
    // Places the cards, hides the area when there are none, widens it for the widest card and lays
    // the Tab order.
    updateImagesLayout();
    auto *imagesGroup = new QGroupBox(tr("Expression Images"), this);
    auto *imagesGroupLayout = new QVBoxLayout(imagesGroup);
    imagesGroupLayout->addWidget(imagesArea);
    return imagesGroup;
}

// Size, opacity, erase, clear and undo beside the view, and the drawing item
// they steer.
QGroupBox *ExpressionPatternForm::createPenTools()
{
    auto *sizeLabel = new QLabel(tr("Size"), this);
    auto *sizeSlider = new QSlider(this);
    sizeSlider->setObjectName(QStringLiteral("sizeSlider"));
    // Pen width from 1 to 100 canvas pixels, starting at the widest.
    sizeSlider->setRange(1, 100);
    sizeSlider->setTickPosition(QSlider::TicksBelow);
    sizeSlider->setTickInterval(5);
    sizeSlider->setValue(100);
    sizeSlider->setToolTip(tr("Select Pen Size"));
    auto *opacityLabel = new QLabel(tr("Opacity"), this);
    auto *opacitySlider = new QSlider(this);
    opacitySlider->setObjectName(QStringLiteral("opacitySlider"));
    // Opacity steps from 1 to 10, starting at 10, which the drawing item turns into full opacity.
    opacitySlider->setRange(1, 10);
    opacitySlider->setTickPosition(QSlider::TicksBelow);
    opacitySlider->setTickInterval(1);
    opacitySlider->setValue(10);
    opacitySlider->setToolTip(tr("Select Pen Opacity"));
    auto *eraseButton = new QPushButton(tr("Erase"), this);
    eraseButton->setObjectName(QStringLiteral("eraseButton"));
    eraseButton->setCheckable(true);
    eraseButton->setFixedSize(60, 25);
    auto *clearButton = new QPushButton(tr("Clear"), this);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    clearButton->setFixedSize(60, 25);
    // Clear and Undo go through the view, which holds the drawing item.
    connect(clearButton, &QPushButton::clicked, view, &ExpressionPatternView::clearDrawing);
    auto *undoButton = new QPushButton(tr("Undo"), this);
    undoButton->setObjectName(QStringLiteral("undoButton"));
    undoButton->setFixedSize(60, 25);
    // Ctrl+Z presses Undo from anywhere in the dialog.
    undoButton->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    connect(undoButton, &QPushButton::clicked, view, &ExpressionPatternView::undoDrawing);

    // The drawing item is made after the sliders and erase button, which it reads at every press;
    // true makes it editable.
    drawingItem = new ExpressionPatternDrawingItem(pattern, view->morphologyItem(), sizeSlider,
                                                   opacitySlider, eraseButton, true);
    view->setDrawingItem(drawingItem);
    // This order is the Tab order orderFocus gives the drawing column.
    penWidgets = {view, sizeSlider, opacitySlider, eraseButton, clearButton, undoButton};

    auto *penTools = new QVBoxLayout;
    penTools->addWidget(sizeLabel);
    penTools->addWidget(sizeSlider, 1);
    penTools->addWidget(opacityLabel);
    penTools->addWidget(opacitySlider, 1);
    penTools->addWidget(eraseButton);
    penTools->addWidget(clearButton);
    penTools->addWidget(undoButton);
    auto *patternGroup = new QGroupBox(tr("Expression Pattern"), this);
    auto *patternLayout = new QHBoxLayout(patternGroup);
    patternLayout->setContentsMargins(0, 0, 0, 0);
    patternLayout->addWidget(view);
    patternLayout->addLayout(penTools);
    // Maximum width keeps the drawing column at its own size; the images group takes the extra
    // width.
    patternGroup->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Expanding);
    return patternGroup;
}

QHBoxLayout *ExpressionPatternForm::createButtons()
{
    colorButton = new QPushButton(tr("Change Expression Color"), this);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    connect(colorButton, &QPushButton::clicked, this,
            &ExpressionPatternForm::selectColorButtonClicked);
    addImageButton = new QPushButton(tr("Add Image"), this);
    addImageButton->setObjectName(QStringLiteral("addImageButton"));
    addImageButton->setToolTip(tr("Add an image from a publication"));
    connect(addImageButton, &QPushButton::clicked, this, &ExpressionPatternForm::addExpImage);
    // OK goes to formAccepted, which may keep the dialog open; Cancel rejects with no further
    // step.
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ExpressionPatternForm::formAccepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ExpressionPatternForm::reject);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(addImageButton);
    bottom->addWidget(colorButton);
    bottom->addStretch();
    bottom->addWidget(buttonBox);
    return bottom;
}

void ExpressionPatternForm::layOutScreens(QFormLayout *references, QGroupBox *patternGroup,
                                          QGroupBox *imagesGroup, QGroupBox *organsGroup,
                                          QHBoxLayout *bottom)
{
    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *groups = new QHBoxLayout;
    groups->addWidget(patternGroup);
    // The stretch of 1 gives spare width to the images, not to the drawing column.
    groups->addWidget(imagesGroup, 1);
    leftLayout->addLayout(groups, 1);
    leftLayout->addWidget(organsGroup);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    // The splitter lets the curator share the width between the drawing side and the ontology
    // panel.
    splitter->addWidget(ontologyWidgets);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(references);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
}

ExpressionPatternImageWidget *ExpressionPatternForm::addImageWidget(ExpressionImage *image)
{
    // Each card is recorded with its image, so removing the card detaches that image from the
    // pattern.
    auto *card = new ExpressionPatternImageWidget(image, db, this);
    connect(card, &ExpressionPatternImageWidget::removeMe, this,
            &ExpressionPatternForm::removeExpImgWidget);
    imageWidgets << card;
    cardImages.insert(card, image);
    return card;
}

void ExpressionPatternForm::updateImagesLayout()
{
    // All cards are taken out and put back in list order, so the layout follows imageWidgets.
    for (ExpressionPatternImageWidget *card : qAsConst(imageWidgets))
        imagesLayout->removeWidget(card);
    for (ExpressionPatternImageWidget *card : qAsConst(imageWidgets)) {
        imagesLayout->addWidget(card);
        card->show();
    }
    // With no cards the area is hidden.
    imagesArea->setVisible(!imageWidgets.isEmpty());
    // A card is shown whole across, its scroll bar beside it.
    int cardWidth = 0;
    for (ExpressionPatternImageWidget *card : qAsConst(imageWidgets))
        cardWidth = qMax(cardWidth, card->minimumSizeHint().width());
    imagesArea->setMinimumWidth(
            qMax(250, cardWidth + imagesArea->verticalScrollBar()->sizeHint().width()));
    // The ontology panel gets the current cards each time they change.
    ontologyWidgets->setImageWidgets(imageWidgets);
    orderFocus();
}

void ExpressionPatternForm::updateGeneLinks()
{
    // Without a gene the labels keep their previous text.
    Gene *gene = pattern->gene();
    if (!gene)
        return;
    // Each link is the service base, a fixed path and the encoded id; an empty or oversized id
    // gives an empty href.
    uniprotLabel->setText(linkText(QStringLiteral("Uniprot"), serviceBase(TARVEL_UNIPROT_URL),
                                   QStringLiteral("/uniprot/"), gene->uniprotId()));
    smedgdLabel->setText(linkText(QStringLiteral("SmedGD"), serviceBase(TARVEL_SMEDGD_URL),
                                  QStringLiteral("/cgi-bin/gb2/gbrowse/SmedSxlv31/?"),
                                  gene->smedGD()));
    genbankLabel->setText(linkText(QStringLiteral("GenBank"), serviceBase(TARVEL_GENBANK_URL),
                                   QStringLiteral("/nuccore/"), gene->genBankId()));
}

void ExpressionPatternForm::updatePublicationLink()
{
    QString url;
    // No publication, or an empty address, gives a link with an empty href.
    if (pattern->publication() && !pattern->publication()->url().isEmpty()) {
        const QString stored = pattern->publication()->url();
        // Only a web page becomes a link; any other address is left as text.
        if (!isWebAddress(stored)) {
            // The label becomes plain text, without a link.
            publicationLabel->setText(QStringLiteral("Publication:"));
            return;
        }
        // A stored address is taken as typed, but encoded so that it stays one
        // attribute of the link.
        url = QUrl(stored.trimmed(), QUrl::TolerantMode).toString(QUrl::FullyEncoded);
    }
    // The encoded address is also HTML-escaped, so a quote cannot end the attribute.
    publicationLabel->setText(
            QStringLiteral("<a href=\"%1\">Publication</a>:").arg(url.toHtmlEscaped()));
}

void ExpressionPatternForm::formAccepted()
{
    // Gene is checked first, then publication: the first one missing is reported and gets focus,
    // and the dialog stays open.
    if (!pattern->gene()) {
        QMessageBox::warning(this, QStringLiteral("Gene is empty"),
                             QStringLiteral("The gene of an expression pattern cannot be left "
                                            "blank. Please, specify a gene for the expression "
                                            "pattern."),
                             QMessageBox::Ok, QMessageBox::Ok);
        geneChooser->comboBox()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!pattern->publication()) {
        QMessageBox::warning(this, QStringLiteral("Publication is empty"),
                             QStringLiteral("The publication of an expression pattern cannot be "
                                            "left blank. Please, specify a publication for the "
                                            "expression pattern."),
                             QMessageBox::Ok, QMessageBox::Ok);
        publicationChooser->comboBox()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Any card that is not acceptable stops OK before anything is written.
    for (ExpressionPatternImageWidget *card : qAsConst(imageWidgets)) {
        if (!card->isAcceptable())
            return;
    }
    // Only now are the drawing and the region expression written into the pattern, and accept
    // closes the dialog.
    drawingItem->updateExpressionPattern();
    ontologyWidgets->saveRegionExpression();
    accept();
}

void ExpressionPatternForm::commentChanged()
{
    // Writes the whole comment text on each change.
    pattern->setComment(wholeText(commentEdit));
}

void ExpressionPatternForm::publicationComboChanged(int index)
{
    // Maps the combo index to its record id and handles it as a chooser change.
    choosePatternPublication(publicationChooser->idAt(index));
}

void ExpressionPatternForm::geneComboChanged(int index)
{
    // Maps the combo index to its record id and handles it as a chooser change.
    choosePatternGene(geneChooser->idAt(index));
}

void ExpressionPatternForm::choosePatternPublication(int id)
{
    // An id of 0 or less keeps the current publication rather than clearing it.
    if (id <= 0)
        return;
    // A new Publication is loaded only when the id differs from the one held.
    if (!pattern->publication() || pattern->publication()->id() != id)
        pattern->setPublication(new Publication(id, db));
    // The link is refreshed even when the publication stays.
    updatePublicationLink();
}

void ExpressionPatternForm::choosePatternGene(int id)
{
    // An id of 0 or less keeps the current gene rather than clearing it.
    if (id <= 0)
        return;
    // A new Gene is loaded only when the id differs from the one held.
    if (!pattern->gene() || pattern->gene()->id() != id)
        pattern->setGene(new Gene(id, db));
    updateGeneLinks();
}

void ExpressionPatternForm::editPublication()
{
    // Runs the chooser's editor as its Edit button would.
    publicationChooser->run(RecordChooser::Edit);
}

void ExpressionPatternForm::newPublication()
{
    // Runs the chooser's editor as its New button would.
    publicationChooser->run(RecordChooser::New);
}

void ExpressionPatternForm::editGene()
{
    // Runs the chooser's editor as its Edit button would.
    geneChooser->run(RecordChooser::Edit);
}

void ExpressionPatternForm::newGene()
{
    // Runs the chooser's editor as its New button would.
    geneChooser->run(RecordChooser::New);
}

void ExpressionPatternForm::newGene(QString s)
{
    auto *gene = new Gene;
    // A null string leaves the name blank; the ontology panel passes a gene name not found in the
    // table.
    if (!s.isNull())
        gene->setName(s);
    // runGeneForm gives 0 when the form is cancelled or the save fails, and that id goes to
    // selectSaved as well.
    geneChooser->selectSaved(runGeneForm(gene));
}

int ExpressionPatternForm::runGeneForm(Gene *edited)
{
    // Owns the gene until it is saved: a cancel or failed save deletes it on return.
    std::unique_ptr<Gene> gene(edited);
    {
        // The form is in its own scope so it is closed and destroyed before the gene is saved.
        GeneForm form(gene.get(), db, morphology ? morphology->species() : nullptr, this);
        if (form.exec() != QDialog::Accepted)
            return 0;
    }
    // A result of 0 or less means nothing was saved, and the gene is deleted.
    const int id = submitOrReport(gene.get(), db, QStringLiteral("gene"), this);
    if (id <= 0)
        return 0;
    // The pattern takes this object; the combo then finds it there.
    pattern->setGene(gene.release());
    return id;
}

int ExpressionPatternForm::runPublicationForm(Publication *edited)
{
    // Owns the publication until it is saved: a cancel or failed save deletes it on return.
    std::unique_ptr<Publication> publication(edited);
    {
        // The form is in its own scope so it is closed and destroyed before the publication is
        // saved.
        PublicationForm form(publication.get(), db, this);
        if (form.exec() != QDialog::Accepted)
            return 0;
    }
    // A result of 0 or less means nothing was saved, and the publication is deleted.
    const int id = submitOrReport(publication.get(), db, QStringLiteral("publication"), this);
    if (id <= 0)
        return 0;
    // The pattern takes this object; the combo then finds it there.
    pattern->setPublication(publication.release());
    return id;
}

void ExpressionPatternForm::addExpImage()
{
    const QByteArray bytes = choosePicture(this);
    // Empty bytes mean no picture was chosen.
    if (bytes.isEmpty())
        return;
    // The image is added to the pattern at once, before OK.
    auto *image = new ExpressionImage(pattern, bytes);
    pattern->addExpressionImage(image);
    addImageWidget(image);
    updateImagesLayout();
}

void ExpressionPatternForm::removeExpImgWidget(ExpressionPatternImageWidget *card)
{
    // A card not in the list, such as one already removed, is ignored.
    if (!imageWidgets.removeOne(card))
        return;
    ExpressionImage *image = cardImages.take(card);
    // The image is detached from the pattern; a card without an entry only loses its widget.
    if (image)
        image->detach();
    imagesLayout->removeWidget(card);
    card->hide();
    // The card's own button is still delivering the click that got here.
    card->deleteLater();
    updateImagesLayout();
}

void ExpressionPatternForm::scanExpression()
{
    ontologyWidgets->scanExpression(morphology, view);
}

void ExpressionPatternForm::selectColorButtonClicked()
{
    // An invalid colour means the colour dialog was cancelled.
    const QColor color = QColorDialog::getColor(pattern->color(), nullptr, QString());
    if (!color.isValid())
        return;
    // The pattern's colour is set first, then the canvas is recoloured to it with its coverage
    // kept.
    pattern->setColor(color);
    drawingItem->setColor(color);
}

void ExpressionPatternForm::geneSelectedInOntWidget(QString s)
{
    // A gene name not in the table opens a new gene form with that name.
    if (!db->exists(Schema::Gene::table, Schema::Gene::Name, s)) {
        newGene(s);
        return;
    }
    // An existing gene is loaded by the id of its name and replaces the pattern's gene.
    auto *gene = new Gene(db->findId(Schema::Gene::table, Schema::Gene::Name, s), db);
    pattern->setGene(gene);
    // The chooser is told the id so the combo shows the gene.
    geneChooser->selectSaved(gene->id());
}

void ExpressionPatternForm::keyPressEvent(QKeyEvent *e)
{
    // Escape would throw away every edit of the pattern.
    if (e->key() == Qt::Key_Escape) {
        // The ignored key never reaches QDialog, so Escape does not reject; Cancel still does.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace KestrinLab
