/*
 * Builds the experiment dialog: name field, publication chooser with link label, drug and gene
 * tables, manipulation chooser with preview and Edit/Copy/New buttons, and result sets, all laid
 * out and chained for Tab. Choices are written into the Experiment at once. The publication and
 * manipulation editors run as modal sub-dialogs and save through submitOrReport; the experiment
 * receives the record only when a positive id comes back. formAccepted reads the name again, then
 * checks manipulation, publication, an empty name and name uniqueness in that order, and the
 * result sets have the last word. The window size is read under one settings group at construction
 * and written back at destruction.
 */
#include "ExperimentForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "Experiment.h"
#include "ExperimentDrugsWidget.h"
#include "ExperimentGenesWidget.h"
#include "Manipulation.h"
#include "ManipulationForm.h"
#include "ManipulationView.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "RecordChooser.h"
#include "ResultSetsWidget.h"
#include "disconnectChildren.h"
#include "longTexts.h"
#include "setTabChain.h"
#include "submitOrReport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

const char *const settingsGroup = "ExperimentForm";

// Only web pages are opened from the link; other stored addresses give a
// link without address.
QString publicationAddress(const Publication *publication)
{
    if (!publication || publication->url().isEmpty())
        return QString();
    // Surrounding spaces are trimmed, and the scheme is compared in lower case, so a scheme typed
    // as HTTPS in capitals still passes.
    const QUrl url(publication->url().trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    // The address is percent-encoded here; updateLink also HTML-escapes it for the href attribute.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

ExperimentForm::ExperimentForm(Experiment *experiment, DB *db, QWidget *parent)
    : QDialog(parent)
    , experiment(experiment)
    , db(db)
{
    // Id 0 marks a new experiment. storedName is kept only for an existing one, so formAccepted
    // can skip the uniqueness query while the name is unchanged.
    if (experiment->id() != 0) {
        setWindowTitle(tr("Edit experiment"));
        storedName = experiment->name();
    } else {
        setWindowTitle(tr("New experiment"));
    }
    setWindowFlags(Qt::Window);

    nameEdit = new QLineEdit;
    setWholeText(nameEdit, experiment->name());
    connect(nameEdit, &QLineEdit::editingFinished, this, &ExperimentForm::nameChanged);

    publicationCombo = new RecordChooser(RecordChooser::EditButton | RecordChooser::NewButton);
    publicationCombo->setSource(db, QStringLiteral("Publication"), QStringLiteral("Title"));
    // Edit reloads the chosen publication by id; any other action builds an empty one.
    publicationCombo->setEditor([this](RecordChooser::Action action, int id) {
        return runPublicationForm(action == RecordChooser::Edit, id);
    });
    connect(publicationCombo, &RecordChooser::currentIdChanged, this,
            &ExperimentForm::publicationChosen);
    // This runs after the connect. If it emits currentIdChanged, publicationChosen returns early
    // because the id already matches the experiment's publication.
    publicationCombo->setCurrentId(experiment->publication() ? experiment->publication()->id() : 0);
    publicationChooser()->setObjectName(QStringLiteral("publicationCombo"));
    publicationCombo->button(RecordChooser::EditButton)
            ->setObjectName(QStringLiteral("editPublicationButton"));
    publicationCombo->button(RecordChooser::NewButton)
            ->setObjectName(QStringLiteral("newPublicationButton"));

    drugsWidget = new ExperimentDrugsWidget(experiment, db, this);
    genesWidget = new ExperimentGenesWidget(experiment, db, this);

    manipulationView = new ManipulationView(nullptr);
    manipulationView->setMinimumWidth(50);
    // Its buttons stand under it, beside the preview.
    manipulationCombo = new RecordChooser(RecordChooser::NoButton);
    manipulationCombo->setSource(db, QStringLiteral("Manipulation"), QStringLiteral("Name"));
    manipulationCombo->setEditor([this](RecordChooser::Action action, int id) {
        return runManipulationForm(action, id);
    });
    connect(manipulationCombo, &RecordChooser::currentIdChanged, this,
            &ExperimentForm::manipulationChosen);
    manipulationChooser()->setObjectName(QStringLiteral("manipulationCombo"));
    manipulationView->setObjectName(QStringLiteral("manipulationPreview"));
    // Without a manipulation, the combo keeps its initial choice and the preview stays empty.
    if (experiment->manipulation()) {
        manipulationCombo->setCurrentId(experiment->manipulation()->id());
        manipulationView->setManipulation(experiment->manipulation());
    }
    auto *editManipulationButton = new QPushButton(tr("Edit"));
    auto *copyManipulationButton = new QPushButton(tr("Copy"));
    auto *newManipulationButton = new QPushButton(tr("New"));
    editManipulationButton->setObjectName(QStringLiteral("editManipulationButton"));
    copyManipulationButton->setObjectName(QStringLiteral("copyManipulationButton"));
    newManipulationButton->setObjectName(QStringLiteral("newManipulationButton"));
    connect(editManipulationButton, &QPushButton::clicked, this,
            &ExperimentForm::editActionsManipulation);
    connect(copyManipulationButton, &QPushButton::clicked, this,
            &ExperimentForm::copyActionsManipulation);
    connect(newManipulationButton, &QPushButton::clicked, this,
            &ExperimentForm::newActionsManipulation);
    auto *manipulationBox = new QGroupBox(tr("Manipulation"));

    resultSetsWidget = new ResultSetsWidget(experiment, db, this);
    // A morphology change in the result sets reloads the chosen manipulation for the preview.
    connect(resultSetsWidget, &ResultSetsWidget::morphologyChanged, this,
            &ExperimentForm::morphologyHasChanged);

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ExperimentForm::formAccepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ExperimentForm::reject);
    publicationLink = new QLabel;
    publicationLink->setOpenExternalLinks(true);
    // Called only after publicationLink exists, because updateLink writes into it.
    updateLink();

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Name:"), nameEdit);
    form->addRow(publicationLink, publicationCombo);
    auto *tables = new QHBoxLayout;
    tables->addWidget(drugsWidget, 1);
    tables->addWidget(genesWidget, 1);
    // Room for the drugs' three columns: a narrower table scrolls their
    // titles out of sight.
    drugsWidget->setMinimumWidth(drugsWidget->sizeHint().width());
    auto *leftColumn = new QVBoxLayout;
    leftColumn->addLayout(form);
    leftColumn->addLayout(tables);

    auto *manipulationButtons = new QVBoxLayout;
    manipulationButtons->addStretch();
    manipulationButtons->addWidget(editManipulationButton);
    manipulationButtons->addWidget(copyManipulationButton);
    manipulationButtons->addWidget(newManipulationButton);
    auto *manipulationRow = new QHBoxLayout;
    manipulationRow->addWidget(manipulationView);
    manipulationRow->addLayout(manipulationButtons);
    auto *manipulationColumn = new QVBoxLayout(manipulationBox);
    manipulationColumn->addWidget(manipulationCombo);
    manipulationColumn->addLayout(manipulationRow);

    auto *top = new QHBoxLayout;
    top->addLayout(leftColumn);
    // The manipulation box takes the top row's spare width, beside the left column.
    top->addWidget(manipulationBox, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    // Stretch 1 against 10 gives the result sets most of the extra height: of 110 spare pixels,
    // about 100 go to them and 10 to the top.
    layout->addWidget(resultSetsWidget, 10);
    layout->addWidget(buttonBox);

    // Down the left column, then the manipulation beside it, then the
    // result sets under both.
    QList<QWidget *> order {nameEdit, publicationChooser(),
                            publicationCombo->button(RecordChooser::EditButton),
                            publicationCombo->button(RecordChooser::NewButton)};
    order << drugsWidget->focusOrder() << genesWidget->focusOrder();
    order << manipulationChooser() << manipulationView << editManipulationButton
          << copyManipulationButton << newManipulationButton;
    order << resultSetsWidget->focusOrder();
    order << buttonBox->button(QDialogButtonBox::Ok) << buttonBox->button(QDialogButtonBox::Cancel);
    setTabChain(order, TabChain::AsGiven);

    DialogSettings::read(this, QLatin1String(settingsGroup), QSize(1000, 800));
}

ExperimentForm::~ExperimentForm()
{
    disconnectChildren(this);
    DialogSettings::write(this, QLatin1String(settingsGroup));
    // The preview goes before the experiment's manipulation it shows.
    delete manipulationView;
}

void ExperimentForm::updateLink()
{
    // The empty address of an unusable URL still gives a link element, only with an empty href.
    publicationLink->setText(
            QStringLiteral("<a href=\"%1\">Publication</a>:")
                    .arg(publicationAddress(experiment->publication()).toHtmlEscaped()));
}

void ExperimentForm::showManipulation(Manipulation *manipulation)
{
    manipulationView->setManipulation(manipulation);
}

QComboBox *ExperimentForm::publicationChooser() const
{
    return publicationCombo->comboBox();
}

QComboBox *ExperimentForm::manipulationChooser() const
{
    return manipulationCombo->comboBox();
}

void ExperimentForm::morphologyHasChanged(int morphologyId)
{
    Q_UNUSED(morphologyId);
    // Reloads by the combo's id rather than the experiment's manipulation; with no choice (id 0 or
    // below) nothing changes.
    const int id = manipulationCombo->currentId();
    if (id <= 0)
        return;
    // Any of its morphologies may have changed.
    manipulationView->clear();
    // The view is cleared first so it drops the old manipulation before the experiment is given a
    // new one.
    experiment->setManipulation(new Manipulation(id, db));
    showManipulation(experiment->manipulation());
}

void ExperimentForm::nameChanged()
{
    // Called on editingFinished and again from formAccepted, so typed text counts even without
    // leaving the field.
    experiment->setName(wholeText(nameEdit));
}

void ExperimentForm::publicationChosen(int publicationId)
{
    // Non-positive ids and the experiment's current publication are ignored, so re-selecting does
    // not replace the Publication object.
    if (publicationId <= 0
        || (experiment->publication() && experiment->publication()->id() == publicationId))
        return;
    experiment->setPublication(new Publication(publicationId, db));
    updateLink();
}

void ExperimentForm::editPublication()
{
    publicationCombo->run(RecordChooser::Edit);
}

void ExperimentForm::newPublication()
{
    publicationCombo->run(RecordChooser::New);
}

int ExperimentForm::runPublicationForm(bool edit, int publicationId)
{
    auto *publication = edit ? new Publication(publicationId, db) : new Publication;
    auto *form = new PublicationForm(publication, db, this);
    const bool accepted = form->exec() == QDialog::Accepted;
    // The form is deleted before saving; until it is handed to the experiment, the publication
    // belongs to this method.
    delete form;
    // A refused save is said with its reason; the experiment keeps its own.
    const int id
            = accepted ? submitOrReport(publication, db, QStringLiteral("publication"), this) : 0;
    if (id <= 0) {
        // On cancel or a refused save, the new object is deleted and the experiment's publication
        // is left as it was.
        delete publication;
        return 0;
    }
    experiment->setPublication(publication);
    updateLink();
    return id;
}

void ExperimentForm::manipulationChosen(int manipulationId)
{
    if (manipulationId <= 0)
        return;
    // A new Manipulation is loaded only for a different id; re-choosing the current one just shows
    // it again.
    if (!experiment->manipulation() || experiment->manipulation()->id() != manipulationId) {
        manipulationView->clear();
        experiment->setManipulation(new Manipulation(manipulationId, db));
    }
    showManipulation(experiment->manipulation());
}

void ExperimentForm::editActionsManipulation()
{
    manipulationCombo->run(RecordChooser::Edit);
}

void ExperimentForm::copyActionsManipulation()
{
    manipulationCombo->run(RecordChooser::Copy);
}

void ExperimentForm::newActionsManipulation()
{
    manipulationCombo->run(RecordChooser::New);
}

int ExperimentForm::runManipulationForm(int action, int manipulationId)
{
    Manipulation *manipulation = nullptr;
    // New starts empty and Edit loads by id. Copy loads by id, builds a copy and appends " - copy"
    // to the name, so a manipulation named Wild type becomes Wild type - copy.
    if (action == RecordChooser::New) {
        manipulation = new Manipulation(db);
    } else {
        manipulation = new Manipulation(manipulationId, db);
        if (action == RecordChooser::Copy) {
            auto *copy = new Manipulation(*manipulation, false);
            delete manipulation;
            manipulation = copy;
            manipulation->setName(manipulation->name() + QStringLiteral(" - copy"));
        }
    }
    auto *form = new ManipulationForm(manipulation, db, this);
    // Morphology edits made inside the manipulation form reach the result sets while it runs; the
    // connection ends when the form is deleted.
    connect(form, &ManipulationForm::morphologyChanged, resultSetsWidget,
            &ResultSetsWidget::morphologyHasChanged);
    const bool accepted = form->exec() == QDialog::Accepted;
    delete form;
    const int id
            = accepted ? submitOrReport(manipulation, db, QStringLiteral("manipulation"), this) : 0;
    if (id <= 0) {
        // Cancelled or refused, the loaded or copied object is discarded and the experiment keeps
        // its manipulation.
        delete manipulation;
        return 0;
    }
    // Same order as in manipulationChosen: the preview lets go before the experiment's
    // manipulation is replaced.
    manipulationView->clear();
    experiment->setManipulation(manipulation);
    showManipulation(manipulation);
    return id;
}

void ExperimentForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Ignoring the key keeps QDialog::keyPressEvent, and with it reject, from ever seeing
        // Escape.
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool ExperimentForm::focusNextPrevChild(bool next)
{
    // When the base finds no widget to move to, its result is passed on and nothing is scrolled.
    if (!QDialog::focusNextPrevChild(next))
        return false;
    // Tab from outside into the result sets shows the field it reached, as
    // Tab between their fields does.
    QWidget *focused = focusWidget();
    if (focused && resultSetsWidget->widget()->isAncestorOf(focused))
        resultSetsWidget->ensureWidgetVisible(focused);
    return true;
}

void ExperimentForm::formAccepted()
{
    // What is typed counts, whether or not the edit lost the focus.
    nameChanged();
    // Shows the warning, then puts the focus on the field at fault; each check below returns at
    // its first failure.
    auto refuse = [this](const QString &title, const QString &text, QWidget *focus) {
        QMessageBox::warning(this, title, text, QMessageBox::Ok, QMessageBox::Ok);
        focus->setFocus();
    };
    if (!experiment->manipulation()) {
        refuse(tr("Manipulation is empty"),
               tr("The manipulation of an experiment cannot be left blank. Please, specify a "
                  "manipulation for the experiment."),
               manipulationCombo->comboBox());
        return;
    }
    if (!experiment->publication()) {
        refuse(tr("Publication is empty"),
               tr("The publication of an experiment cannot be left blank. Please, specify a "
                  "publication for the experiment."),
               publicationCombo->comboBox());
        return;
    }
    const QString name = experiment->name();
    if (name.isEmpty()) {
        refuse(tr("Name is empty"),
               tr("The name of an experiment cannot be left blank. Please, specify a name for "
                  "this experiment."),
               nameEdit);
        return;
    }
    // An unchanged name of a saved experiment would find that experiment itself. So the query runs
    // only for new experiments or a changed name: editing A and keeping A skips it.
    if ((experiment->id() == 0 || name != storedName)
        && db->exists(QStringLiteral("Experiment"), QStringLiteral("Name"), name)) {
        refuse(tr("Experiment with same name found"),
               tr("The database already contains an experiment with the same name. Please, "
                  "specify a different name for this experiment."),
               nameEdit);
        return;
    }
    // If the result sets refuse, the dialog stays open.
    if (resultSetsWidget->isAcceptable())
        accept();
}

} // namespace KestrinLab
