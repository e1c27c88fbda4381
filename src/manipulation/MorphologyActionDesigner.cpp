/*
 * Edits the worm of one MorphologyAction. A combo over the library's Morphology table picks a
 * stored worm, while Edit, Copy and New open MorphologyForm on a Morphology object. When the form
 * is accepted, that object is saved through submitOrReport and given to the action. updatingCombo
 * silences the combo's change slot while adoptMorphology refreshes the model and selects the saved
 * row, so the reselection does not load the same worm a second time. Without a db there is no
 * model, and the combo paths return early.
 */
#include "MorphologyActionDesigner.h"

#include "DB.h"
#include "Manipulation.h"
#include "Morphology.h"
#include "MorphologyAction.h"
#include "MorphologyForm.h"
#include "MorphologyView.h"
#include "submitOrReport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

MorphologyActionDesigner::MorphologyActionDesigner(DB *db, QWidget *parent)
    : QWidget(parent)
    , db(db)
{
    // No model without a database: the combo then stays empty.
    if (db)
        morphologyModel
                = db->newOrderedTableModel(QStringLiteral("Morphology"), QStringLiteral("Name"));
    morphologyCombo = new QComboBox(this);
    morphologyCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (morphologyModel) {
        morphologyCombo->setModel(morphologyModel);
        // Column 1 is what the combo shows; getModelRowId reads a row's id.
        morphologyCombo->setModelColumn(1);
    }
    morphologyCombo->setObjectName(QStringLiteral("morphologyCombo"));
    editButton = new QPushButton(tr("Edit"), this);
    copyButton = new QPushButton(tr("Copy"), this);
    newButton = new QPushButton(tr("New"), this);
    morphologyView = new MorphologyView(this);
    morphologyView->setObjectName(QStringLiteral("morphologyView"));

    auto *buttons = new QHBoxLayout();
    buttons->addWidget(editButton);
    buttons->addWidget(copyButton);
    buttons->addWidget(newButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(morphologyCombo);
    layout->addLayout(buttons);
    layout->addWidget(morphologyView);

    connect(editButton, &QPushButton::clicked, this, &MorphologyActionDesigner::editMorphology);
    connect(copyButton, &QPushButton::clicked, this, &MorphologyActionDesigner::copyMorphology);
    connect(newButton, &QPushButton::clicked, this, &MorphologyActionDesigner::newMorphology);
    connect(morphologyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MorphologyActionDesigner::morphologyComboBoxChanged);
}

MorphologyActionDesigner::~MorphologyActionDesigner()
{
    // The combo must not read a model that is gone.
    morphologyCombo->setModel(new QSqlQueryModel(morphologyCombo));
    delete morphologyModel;
}

void MorphologyActionDesigner::selectRowOf(int morphologyId)
{
    if (morphologyModel)
        morphologyCombo->setCurrentIndex(DB::findRow(morphologyModel, morphologyId));
}

void MorphologyActionDesigner::setMorphologyAction(MorphologyAction *morphologyAction)
{
    action = morphologyAction;
    // A null action still clears action, so the slots below do nothing, but the view keeps what it
    // showed.
    if (!action)
        return;
    Morphology *morphology = action->morphology();
    // action is set before the row is chosen, so the change slot runs; it returns early when the
    // row's id is that of the action's own morphology. A missing morphology asks for id 0.
    selectRowOf(morphology ? morphology->id() : 0);
    morphologyView->setMorphology(morphology);
}

void MorphologyActionDesigner::clear()
{
    morphologyView->clear();
}

void MorphologyActionDesigner::morphologyComboBoxChanged(int newIndex)
{
    // Ignored with no action, no selection, no model, or during the reselection in
    // adoptMorphology.
    if (!action || newIndex == -1 || updatingCombo || !morphologyModel)
        return;
    const int id = DB::getModelRowId(morphologyModel, newIndex);
    // Picking the worm the action already has keeps its object instead of loading a fresh copy.
    if (action->morphology() && id == action->morphology()->id())
        return;
    // Loaded from the library by id; the view and the action both get the new object.
    auto *morphology = new Morphology(id, db, false);
    morphologyView->setMorphology(morphology);
    action->setMorphology(morphology);
    emit morphologySelectedChanged();
}

void MorphologyActionDesigner::editMorphology()
{
    // The form works on a copy, so a cancel leaves the action's morphology untouched.
    if (action && action->morphology())
        runMorphologyForm(new Morphology(*action->morphology(), true));
}

void MorphologyActionDesigner::copyMorphology()
{
    if (!action || !action->morphology())
        return;
    auto *copy = new Morphology(*action->morphology(), false);
    // Example: a worm named "N2" is offered as "N2 - copy".
    copy->setName(copy->name() + QStringLiteral(" - copy"));
    runMorphologyForm(copy);
}

void MorphologyActionDesigner::newMorphology()
{
    if (action)
        runMorphologyForm(new Morphology());
}

void MorphologyActionDesigner::runMorphologyForm(Morphology *morphology)
{
    auto *form = new MorphologyForm(morphology, db, this);
    // Modal. Either way the morphology stays this method's to dispose of: it is adopted on accept
    // and deleted on cancel.
    const bool accepted = form->exec() == QDialog::Accepted;
    delete form;
    if (accepted)
        adoptMorphology(morphology);
    else
        delete morphology;
}

int MorphologyActionDesigner::adoptMorphology(Morphology *morphology)
{
    // Nothing is saved without an action or a database; any id of 0 or less counts as refused.
    const int id = action && db ? submitOrReport(morphology, db, tr("morphology"), this) : 0;
    if (id <= 0) {
        delete morphology;
        return 0;
    }
    // Set around the refresh and reselection, so the change slot does not replace the object
    // adopted just below.
    updatingCombo = true;
    if (morphologyModel)
        db->refreshModel(morphologyModel);
    selectRowOf(id);
    updatingCombo = false;
    action->setMorphology(morphology);
    morphologyView->setMorphology(morphology);
    // Other leaves of the same worm show the edit; their old copies are
    // never written back, as stored morphologies are saved by id.
    if (Manipulation *manipulation = action->manipulation()) {
        const QList<ManipulationAction *> actions = manipulation->actions();
        for (ManipulationAction *other : actions) {
            // Only the other morphology leaves are checked; the action itself already has the
            // saved object.
            if (other == action || other->kind() != ManipulationActionKind::MorphologyAction)
                continue;
            auto *leaf = static_cast<MorphologyAction *>(other);
            if (leaf->morphology() && leaf->morphology()->id() == id)
                leaf->setMorphology(new Morphology(id, db, false));
        }
    }
    // Sent with the saved id, after every leaf on that worm has reloaded it.
    emit morphologyChanged(id);
    return id;
}

} // namespace KestrinLab
