/*
 * Builds the manipulation dialog: a name row, the action graph on the left, and six panels of
 * which one is visible at a time. A selection change in the graph reaches actionSelecChanged,
 * which clears every designer and shows the panel for the selected action's kind, or the resultant
 * piece when no single action is selected. Graph edits reach the result view directly through
 * signManipulationGraphChanged. The name is written into the manipulation when editing finishes
 * and again on OK, where formAccepted rejects blank or duplicate names before accepting.
 */
#include "ManipulationForm.h"

#include "CropAction.h"
#include "CropDesigner.h"
#include "DB.h"
#include "DialogSettings.h"
#include "IrradiationAction.h"
#include "IrradiationDesigner.h"
#include "JoinAction.h"
#include "JoinDesigner.h"
#include "Manipulation.h"
#include "ManipulationGraphView.h"
#include "ManipulationView.h"
#include "MorphologyAction.h"
#include "MorphologyActionDesigner.h"
#include "RemoveAction.h"
#include "RemoveDesigner.h"
#include "disconnectChildren.h"
#include "longTexts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace KestrinLab {

ManipulationForm::ManipulationForm(Manipulation *manipulation, DB *db, QWidget *parent)
    : QDialog(parent)
    , manipulation(manipulation)
    , db(db)
{
    setWindowFlags(Qt::Window);
    resize(600, 600);
    // Id 0 is an unsaved manipulation. storedName is kept only for a saved one, so OK can tell a
    // rename from the name it already has in the library.
    if (manipulation->id() != 0) {
        setWindowTitle(tr("Edit worm manipulation"));
        storedName = manipulation->name();
    } else {
        setWindowTitle(tr("New worm manipulation"));
    }

    nameEdit = new QLineEdit(this);
    setWholeText(nameEdit, manipulation->name());
    // editingFinished comes on Return or on losing focus, and writes the name into the
    // manipulation straight away.
    connect(nameEdit, &QLineEdit::editingFinished, this, &ManipulationForm::nameChanged);
    auto *nameLabel = new QLabel(tr("Name:"), this);
    nameLabel->setBuddy(nameEdit);

    graphView = new ManipulationGraphView(manipulation, db, this);
    connect(graphView, &ManipulationGraphView::signActionSelecChanged, this,
            &ManipulationForm::actionSelecChanged);

    resultView = new ManipulationView(this);
    resultView->setManipulation(manipulation);
    // The result view follows graph edits without passing through the form.
    connect(graphView, &ManipulationGraphView::signManipulationGraphChanged, resultView,
            &ManipulationView::updateManipulation);

    morphologyDesigner = new MorphologyActionDesigner(db, this);
    connect(morphologyDesigner, &MorphologyActionDesigner::morphologyChanged, this,
            &ManipulationForm::morphologyHasChanged);
    removeDesigner = new RemoveDesigner(this);
    cropDesigner = new CropDesigner(this);
    joinDesigner = new JoinDesigner(this);
    irradiationDesigner = new IrradiationDesigner(this);

    auto *graphLabel = new QLabel(tr("Manipulation:"), this);
    graphLabel->setBuddy(graphView);
    resultPanel = panel(new QLabel(tr("Resultant piece:"), this), resultView);
    morphologyPanel = panel(new QLabel(tr("Morphology selector:"), this), morphologyDesigner);
    removePanel = panel(new QLabel(tr("Remove action:"), this), removeDesigner);
    cropPanel = panel(new QLabel(tr("Crop action:"), this), cropDesigner);
    joinPanel = panel(new QLabel(tr("Join action:"), this), joinDesigner);
    irradiationPanel = panel(new QLabel(tr("Irradiation action:"), this), irradiationDesigner);
    // Only the resultant piece is visible at first, the same state actionSelecChanged gives when
    // nothing is selected.
    for (QWidget *shown : panels()) {
        if (shown != resultPanel)
            shown->hide();
    }

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ManipulationForm::formAccepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ManipulationForm::reject);

    auto *nameRow = new QHBoxLayout();
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameEdit);
    auto *graphColumn = new QVBoxLayout();
    graphColumn->addWidget(graphLabel);
    graphColumn->addWidget(graphView);
    auto *body = new QHBoxLayout();
    body->addLayout(graphColumn);
    for (QWidget *each : panels())
        body->addWidget(each);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addSpacing(10);
    // Graph, name and OK are locked, and every designer panel is disabled; the result panel stays
    // enabled because it only displays.
    if (manipulation->isDamaged()) {
        // Shown as far as it could be read; saving it would lose the rest.
        auto *damage = new QLabel(
                tr("This manipulation is damaged in the library and is shown read-only: %1")
                        .arg(manipulation->loadFaults().join(QLatin1Char(' '))),
                this);
        damage->setObjectName(QStringLiteral("damageLabel"));
        damage->setWordWrap(true);
        layout->addWidget(damage);
        graphView->setReadOnly(true);
        nameEdit->setReadOnly(true);
        buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
        for (QWidget *each : panels()) {
            if (each != resultPanel)
                each->setEnabled(false);
        }
    }
    layout->addLayout(body);
    layout->addSpacing(10);
    layout->addWidget(buttonBox);

    DialogSettings::keep(this);
}

ManipulationForm::~ManipulationForm()
{
    disconnectChildren(this);
    // The caller may free the manipulation next: nothing reaches back to it.
    disconnect(graphView, nullptr, this, nullptr);
    disconnect(graphView, nullptr, resultView, nullptr);
}

QWidget *ManipulationForm::panel(QLabel *label, QWidget *content)
{
    label->setBuddy(content);
    auto *widget = new QWidget(this);
    auto *box = new QVBoxLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(label);
    box->addWidget(content);
    return widget;
}

QList<QWidget *> ManipulationForm::panels() const
{
    return {resultPanel, morphologyPanel, removePanel, cropPanel, joinPanel, irradiationPanel};
}

void ManipulationForm::morphologyHasChanged(int morphologyId)
{
    // Relays the morphology designer's change to whoever listens on the form.
    emit morphologyChanged(morphologyId);
}

void ManipulationForm::actionSelecChanged(ManipulationAction *action)
{
    for (QWidget *each : panels())
        each->hide();
    // Every designer is cleared, not only the one that was visible, so none keeps pointing at the
    // previous action. deleteSelection clears the selection before removing actions, so this runs
    // with a null action before any action goes.
    resultView->clear();
    morphologyDesigner->clear();
    removeDesigner->clear();
    cropDesigner->clear();
    joinDesigner->clear();
    irradiationDesigner->clear();

    // No action means no single node is selected (none, several, or a non-node item), so the whole
    // manipulation's result is shown.
    if (!action) {
        resultPanel->show();
        resultView->setManipulation(manipulation);
        return;
    }
    // Each static_cast relies on kind() matching the action's real subclass.
    switch (action->kind()) {
    case ManipulationActionKind::MorphologyAction:
        morphologyPanel->show();
        morphologyDesigner->setMorphologyAction(static_cast<MorphologyAction *>(action));
        break;
    case ManipulationActionKind::RemoveAction:
        removePanel->show();
        removeDesigner->setRemoveAction(static_cast<RemoveAction *>(action));
        break;
    case ManipulationActionKind::CropAction:
        cropPanel->show();
        cropDesigner->setCropAction(static_cast<CropAction *>(action));
        break;
    case ManipulationActionKind::JoinAction:
        joinPanel->show();
        joinDesigner->setJoinAction(static_cast<JoinAction *>(action));
        break;
    case ManipulationActionKind::IrradiationAction:
        irradiationPanel->show();
        irradiationDesigner->setIrradiationAction(static_cast<IrradiationAction *>(action));
        break;
    }
}

void ManipulationForm::nameChanged()
{
    // The manipulation changes at once; it reaches the library only when the caller saves it after
    // the dialog is accepted.
    manipulation->setName(wholeText(nameEdit));
}

void ManipulationForm::formAccepted()
{
    // OK is disabled for a damaged tree; the check is repeated here as well.
    if (manipulation->isDamaged())
        return;
    // What is typed counts, whether or not the edit lost the focus.
    nameChanged();
    const QString name = manipulation->name();
    // Trimming makes a name of only spaces count as blank, though the name kept in the
    // manipulation is untrimmed.
    if (name.trimmed().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Name is empty"),
                             QStringLiteral("The name of a manipulation cannot be left blank. "
                                            "Please, specify a name for the manipulation."),
                             QMessageBox::Ok, QMessageBox::Ok);
        nameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The lookup is skipped for a saved manipulation whose name is unchanged, where it would find
    // the manipulation itself, and also when there is no database. For example, with stored name
    // "A", typing "A" skips the check, while typing "B" warns if a "B" already exists.
    if ((manipulation->id() == 0 || name != storedName) && db
        && db->exists(QStringLiteral("Manipulation"), QStringLiteral("Name"), name)) {
        QMessageBox::warning(this, QStringLiteral("Manipulation with same name found"),
                             QStringLiteral("The database already contains a manipulation with "
                                            "the same name. Please, specify a different name "
                                            "for this manipulation."),
                             QMessageBox::Ok, QMessageBox::Ok);
        nameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Closes with an accepted result; saving is left to the caller.
    accept();
}

} // namespace KestrinLab
