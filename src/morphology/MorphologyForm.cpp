/*
 * Edits one morphology in place in a window whose graph editor, worm view and pattern cards all
 * hold the same Morphology pointer, so a change made in one is seen by the others once they
 * redraw. The graph editor's change signal redraws the worm view, and the species chooser reaches
 * the morphology through speciesChosen and speciesComboChanged; species created or edited from the
 * chooser are saved at once by runSpeciesForm. The constructor must run createWidgets before
 * orderTabs, the event filter and readSettings, because all three use widgets it makes. OK goes
 * through formAccepted, which checks the name, species, uniqueness and pattern cards before
 * accepting, and the All parameters toggle is kept in QSettings between sessions.
 */
#include "MorphologyForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "ExpressionPatternsWidget.h"
#include "MorphoGraphView.h"
#include "Morphology.h"
#include "MorphologyImage.h"
#include "MorphologyImageWidget.h"
#include "MorphologyView.h"
#include "RecordChooser.h"
#include "Species.h"
#include "SpeciesForm.h"
#include "choosePicture.h"
#include "disconnectChildren.h"
#include "longTexts.h"
#include "setTabChain.h"
#include "submitOrReport.h"

#include <memory>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// The QSettings group that holds showAllParameters; readSettings and writeSettings must use the
// same group or the toggle is never restored.
const char *const SettingsGroup = "MorphologyForm";

// A species never stored (a NULL column reads as one) is no species.
int storedSpeciesIdOf(const Morphology *morphology)
{
    const Species *species = morphology->species();
    // Both a missing species and an id of 0 or below give 0, so callers test a single value: a
    // Species built with id -1 counts as no species here.
    return species && species->id() > 0 ? species->id() : 0;
}

} // namespace

MorphologyForm::MorphologyForm(Morphology *morphology, DB *db, QWidget *parent)
    : QDialog(parent)
    , morphology(morphology)
    , db(db)
{
    // Builds m_patternsWidget and every other member pointer; orderTabs, the filter below and
    // readSettings all dereference them.
    createWidgets();
    orderTabs();
    // Cards join the patterns' box while the dialog is open.
    if (QWidget *cards = m_patternsWidget->widget())
        cards->installEventFilter(this);
    // Last, because checking the restored action emits toggled into the graph and worm views,
    // which must already exist.
    readSettings();
}

MorphologyForm::~MorphologyForm()
{
    disconnectChildren(this);
    // The action read here is a child of the dialog, and QObject children are deleted only after
    // this body, so it is still alive.
    writeSettings();
}

QComboBox *MorphologyForm::speciesCombo() const
{
    return m_speciesChooser->comboBox();
}

void MorphologyForm::createWidgets()
{
    setWindowFlags(Qt::Window);
    resize(800, 700);
    // An id of 0 marks a morphology not yet stored. For a stored one, the name and species taken
    // now are the baseline formAccepted compares against; a new one keeps an empty name and
    // species 0.
    if (morphology->id() != 0) {
        setWindowTitle(tr("Edit morphology"));
        storedName = morphology->name();
        storedSpeciesId = storedSpeciesIdOf(morphology);
    } else {
        setWindowTitle(tr("New morphology"));
    }

    // The patterns widget, graph editor and worm view below all receive the same morphology, not
    // copies of it.
    m_patternsWidget = new ExpressionPatternsWidget(morphology, db, this);
    m_patternsWidget->setObjectName(QStringLiteral("patternsWidget"));
    m_patternsWidget->setMinimumWidth(200);

    m_graphView = new MorphoGraphView(morphology, this);
    m_graphView->setObjectName(QStringLiteral("graphView"));
    m_graphView->setMinimumSize(200, 100);
    m_graphView->setMaximumWidth(600);
    m_morphologyView = new MorphologyView(morphology, this);
    m_morphologyView->setObjectName(QStringLiteral("morphologyView"));
    m_morphologyView->setMinimumSize(200, 100);
    m_morphologyView->setMaximumWidth(600);
    // A body plan edited in the graph only reaches the worm view through this signal.
    connect(m_graphView, &MorphoGraphView::signMorphologyChanged, m_morphologyView,
            &MorphologyView::morphologyChanged);

    m_nameEdit = new QLineEdit(this);
    setWholeText(m_nameEdit, morphology->name());
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    // Copies the name into the morphology when editing finishes; formAccepted calls nameChanged
    // again for text typed since then.
    connect(m_nameEdit, &QLineEdit::editingFinished, this, &MorphologyForm::nameChanged);
    auto *nameLabel = new QLabel(tr("Name:"), this);
    nameLabel->setBuddy(m_nameEdit);

    m_speciesChooser
            = new RecordChooser(RecordChooser::EditButton | RecordChooser::NewButton, this);
    m_speciesChooser->setSource(db, QStringLiteral("Species"), QStringLiteral("Name"));
    QComboBox *combo = m_speciesChooser->comboBox();
    combo->setObjectName(QStringLiteral("speciesCombo"));
    combo->setMinimumContentsLength(5);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_speciesChooser->button(RecordChooser::EditButton)
            ->setObjectName(QStringLiteral("editSpeciesButton"));
    m_speciesChooser->button(RecordChooser::NewButton)
            ->setObjectName(QStringLiteral("newSpeciesButton"));
    // New starts from a blank Species and Edit loads the chosen id; either way runSpeciesForm
    // takes the object and the lambda returns its saved id, or 0.
    m_speciesChooser->setEditor([this](RecordChooser::Action action, int id) {
        return runSpeciesForm(action == RecordChooser::New ? new Species()
                                                           : new Species(id, this->db));
    });
    // The chooser shows the record's species before anything listens to it;
    // without one the morphology takes the first species.
    const int speciesId = storedSpeciesIdOf(morphology);
    if (speciesId > 0) {
        m_speciesChooser->setCurrentId(speciesId);
    } else {
        // With no positive id at the top of the list the morphology stays without a species, and
        // formAccepted will then refuse it.
        const int firstId = m_speciesChooser->idAt(0);
        m_speciesChooser->setCurrentId(firstId);
        if (firstId > 0)
            morphology->setSpecies(new Species(firstId, db));
    }
    // Connected only after the initial selection above, so setting it in the constructor runs
    // neither speciesChosen nor a redraw.
    connect(m_speciesChooser, &RecordChooser::currentIdChanged, this,
            &MorphologyForm::speciesChosen);
    auto *speciesLabel = new QLabel(tr("Species:"), this);
    speciesLabel->setBuddy(combo);

    m_imagesColumn = new QWidget(this);
    m_imagesColumn->setObjectName(QStringLiteral("imagesColumn"));
    m_imagesColumn->setFixedWidth(100);
    imagesLayout = new QVBoxLayout(m_imagesColumn);
    imagesLayout->setContentsMargins(0, 0, 0, 0);
    // One picture widget per stored image; the column stays hidden when there are none, until
    // addImage shows it.
    const int nImages = morphology->nImages();
    for (int i = 0; i < nImages; ++i)
        addImageWidget(morphology->image(i));
    m_imagesColumn->setVisible(nImages > 0);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // OK is routed through formAccepted's checks instead of straight to accept; Cancel rejects
    // without any check.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &MorphologyForm::formAccepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &MorphologyForm::reject);
    m_buttonBox = buttonBox;

    auto *newPatternButton = new QPushButton(tr("New Expression Pattern"), this);
    newPatternButton->setObjectName(QStringLiteral("newPatternButton"));
    m_newPatternButton = newPatternButton;
    // The button and the Edit menu action both add a pattern card; the ChildAdded filter then
    // reorders Tab.
    connect(newPatternButton, &QPushButton::clicked, m_patternsWidget,
            &ExpressionPatternsWidget::newExpressionPatternWidget);

    auto *menuBar = new QMenuBar(this);
    QMenu *viewMenu = menuBar->addMenu(tr("&View"));
    m_allParametersAction
            = new QAction(QIcon(QStringLiteral(":/Images/silkicons/application_view_detail.png")),
                          tr("&All parameters"), this);
    m_allParametersAction->setObjectName(QStringLiteral("allParametersAction"));
    m_allParametersAction->setShortcut(QKeySequence(tr("Ctrl+A")));
    m_allParametersAction->setStatusTip(tr("Show all the parameters in the graph."));
    m_allParametersAction->setCheckable(true);
    // One toggle sets both views, so restoring a checked state in readSettings redraws both of
    // them.
    connect(m_allParametersAction, &QAction::toggled, m_graphView,
            &MorphoGraphView::updateParamsVisibility);
    connect(m_allParametersAction, &QAction::toggled, m_morphologyView,
            &MorphologyView::updateParamsVisibility);
    viewMenu->addAction(m_allParametersAction);
    QMenu *editMenu = menuBar->addMenu(tr("&Edit"));
    m_newPatternAction = new QAction(QIcon(QStringLiteral(":/Images/silkicons/add.png")),
                                     tr("&New expression pattern..."), this);
    m_newPatternAction->setObjectName(QStringLiteral("newPatternAction"));
    m_newPatternAction->setStatusTip(tr("Create a new expression pattern"));
    connect(m_newPatternAction, &QAction::triggered, m_patternsWidget,
            &ExpressionPatternsWidget::newExpressionPatternWidget);
    editMenu->addAction(m_newPatternAction);

    // Left to right: graph, worm, pattern cards, pictures.
    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(m_graphView);
    splitter->addWidget(m_morphologyView);
    splitter->addWidget(m_patternsWidget);
    splitter->addWidget(m_imagesColumn);

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_nameEdit);
    auto *speciesRow = new QHBoxLayout;
    speciesRow->addWidget(speciesLabel);
    speciesRow->addWidget(m_speciesChooser, 1);
    auto *bottomRow = new QHBoxLayout;
    bottomRow->addWidget(newPatternButton);
    bottomRow->addStretch();
    bottomRow->addWidget(buttonBox);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(speciesRow);
    layout->addSpacing(10);
    layout->addWidget(splitter, 1);
    layout->addSpacing(10);
    layout->addLayout(bottomRow);
    layout->setMenuBar(menuBar);
}

void MorphologyForm::orderTabs()
{
    setTabChain({m_nameEdit, m_speciesChooser, m_graphView, m_morphologyView, m_patternsWidget,
                 m_imagesColumn, m_newPatternButton, m_buttonBox},
                TabChain::WithInsides);
}

bool MorphologyForm::eventFilter(QObject *watched, QEvent *event)
{
    // A card arrives whole once the box has its new layout.
    if (event->type() == QEvent::ChildAdded && watched == m_patternsWidget->widget()
        && !m_tabsQueued) {
        // The flag merges a burst of ChildAdded events into one reorder: three cards added in one
        // pass queue a single orderTabs. It is cleared before orderTabs runs, so the next card can
        // queue again.
        m_tabsQueued = true;
        QMetaObject::invokeMethod(
                this,
                [this] {
                    m_tabsQueued = false;
                    orderTabs();
                },
                Qt::QueuedConnection);
    }
    // The event is only observed, never consumed.
    return QDialog::eventFilter(watched, event);
}

void MorphologyForm::readSettings()
{
    DialogSettings::keep(this, QSize(800, 700));
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    // The default is false and only a stored true checks the action, so a fresh install leaves All
    // parameters off and emits no toggled signal.
    if (settings.value(QStringLiteral("showAllParameters"), false).toBool())
        m_allParametersAction->setChecked(true);
    settings.endGroup();
}

void MorphologyForm::writeSettings()
{
    // Size and state are written by DialogSettings as the dialog goes.
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.setValue(QStringLiteral("showAllParameters"), m_allParametersAction->isChecked());
    settings.endGroup();
}

void MorphologyForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    // All other keys keep QDialog's handling, including Enter pressing the default button.
    QDialog::keyPressEvent(e);
}

void MorphologyForm::nameChanged()
{
    morphology->setName(wholeText(m_nameEdit));
}

void MorphologyForm::speciesComboChanged(int index)
{
    // A negative index means the combo has no current item.
    if (index < 0)
        return;
    const int id = m_speciesChooser->idAt(index);
    // Skips ids of 0 or below and the species the morphology already holds. After runSpeciesForm
    // hands the morphology the saved object and the chooser then selects its id, this test keeps
    // that object instead of loading a second copy.
    if (id <= 0 || storedSpeciesIdOf(morphology) == id)
        return;
    morphology->setSpecies(new Species(id, db));
}

void MorphologyForm::speciesChosen(int id)
{
    // Reads the combo's current index rather than the id passed in, then redraws only for a real
    // record.
    speciesComboChanged(m_speciesChooser->comboBox()->currentIndex());
    if (id > 0) {
        m_morphologyView->morphologyChanged();
        m_patternsWidget->morphologyChanged();
    }
}

int MorphologyForm::runSpeciesForm(Species *edited)
{
    // Until released, the unique_ptr deletes the species on every early return: a cancelled form
    // or a failed save.
    std::unique_ptr<Species> species(edited);
    {
        // The form lives only in this scope and is gone before the save.
        SpeciesForm form(species.get(), db, this);
        if (form.exec() != QDialog::Accepted)
            return 0;
    }
    // An id of 0 or below means nothing was saved, and 0 goes back to the chooser.
    const int id = submitOrReport(species.get(), db, QStringLiteral("species"), this);
    if (id <= 0)
        return 0;
    // The morphology takes the saved object itself; the chooser then
    // selects it and the worms redraw.
    morphology->setSpecies(species.release());
    return id;
}

void MorphologyForm::editSpecies()
{
    m_speciesChooser->run(RecordChooser::Edit);
}

void MorphologyForm::newSpecies()
{
    m_speciesChooser->run(RecordChooser::New);
}

void MorphologyForm::addImageWidget(MorphologyImage *image)
{
    // A null image adds no widget.
    if (!image)
        return;
    auto *widget = new MorphologyImageWidget(image, m_imagesColumn);
    connect(widget, &MorphologyImageWidget::deleted, this, &MorphologyForm::imageDeleted);
    // Stretch 1 shares the column's height among the pictures.
    imagesLayout->addWidget(widget, 1);
}

void MorphologyForm::addImage()
{
    const QByteArray bytes = choosePicture(this);
    // Empty bytes mean no picture was chosen or read; nothing is added.
    if (bytes.isEmpty())
        return;
    addImageWidget(morphology->addImage(bytes));
    // The column may have been hidden while the morphology had no pictures.
    m_imagesColumn->show();
}

void MorphologyForm::imageDeleted()
{
    // MorphologyImageWidget detaches its image before it emits deleted, so the count read here
    // already includes that deletion.
    if (morphology->nImages() == 0)
        m_imagesColumn->hide();
}

void MorphologyForm::formAccepted()
{
    // The edit may still hold a name typed since it last lost the focus.
    nameChanged();
    // The first failed check warns, moves the focus to the field at fault and leaves the dialog
    // open.
    if (morphology->name().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Name is empty"),
                             QStringLiteral("The name of a morphology cannot be left blank. "
                                            "Please, specify a name for the morphology."),
                             QMessageBox::Ok, QMessageBox::Ok);
        m_nameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int speciesId = storedSpeciesIdOf(morphology);
    if (speciesId == 0) {
        QMessageBox::warning(this, QStringLiteral("Species is empty"),
                             QStringLiteral("The species of a morphology cannot be left blank. "
                                            "Please, specify a species for the morphology."),
                             QMessageBox::Ok, QMessageBox::Ok);
        speciesCombo()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A stored morphology that keeps its stored name and species would otherwise find its own row.
    // For example, editing name A with species 3 and changing nothing skips the query, while
    // renaming it to B runs it; a new morphology, with id 0, always runs it.
    const bool unchanged = morphology->id() != 0 && morphology->name() == storedName
            && speciesId == storedSpeciesId;
    if (!unchanged
        && db->existsPair(QStringLiteral("Morphology"), QStringLiteral("Name"), morphology->name(),
                          QStringLiteral("Species"), speciesId)) {
        QMessageBox::warning(this, QStringLiteral("Morphology with same name found"),
                             QStringLiteral("The database already contains a morphology with the "
                                            "same name and species. Please, specify a different "
                                            "name for this morphology."),
                             QMessageBox::Ok, QMessageBox::Ok);
        m_nameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The pattern cards get the last check before the dialog closes as accepted.
    if (!m_patternsWidget->isAcceptable())
        return;
    accept();
}

} // namespace KestrinLab
