/*
 * A dialog that edits a species' name, UniProt id and PlanMine id in memory. Each line edit copies
 * its text into the species only when editing finishes, on Enter or when focus leaves the field.
 * On OK, the stored name is checked against the species table, together with the name the dialog
 * opened with, and only a passing check accepts; the caller saves.
 */
#include "SpeciesForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "Schema.h"
#include "Species.h"
#include "checkRecordName.h"
#include "disconnectChildren.h"
#include "longTexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace KestrinLab {

SpeciesForm::SpeciesForm(Species *species, DB *db, QWidget *parent)
    : QDialog(parent)
    , species(species)
    , db(db)
{
    // An id of 0 marks a species not yet stored; only a stored species keeps its opening name for
    // the check.
    if (species->id() == 0) {
        setWindowTitle(tr("New species"));
    } else {
        setWindowTitle(tr("Edit species"));
        openingName = species->name();
    }
    createWidgets();
    // The layout's size, not a blank window's, is what a first run shows.
    adjustSize();
    DialogSettings::keep(this);
}

SpeciesForm::~SpeciesForm()
{
    disconnectChildren(this);
}

void SpeciesForm::createWidgets()
{
    nameEdit = new QLineEdit(this);
    setWholeText(nameEdit, species->name());
    // The name reaches the species only when editing finishes, not on each keystroke.
    connect(nameEdit, &QLineEdit::editingFinished, this, &SpeciesForm::nameChanged);
    uniprotIdEdit = new QLineEdit(this);
    setWholeText(uniprotIdEdit, species->uniprotId());
    connect(uniprotIdEdit, &QLineEdit::editingFinished, this, &SpeciesForm::UniprotIdChanged);
    planMineIdEdit = new QLineEdit(this);
    setWholeText(planMineIdEdit, species->planMineId());
    connect(planMineIdEdit, &QLineEdit::editingFinished, this, &SpeciesForm::PlanMineIdChanged);

    auto *form = new QFormLayout;
    form->addRow(tr("&Name:"), nameEdit);
    form->addRow(tr("&UniprotId:"), uniprotIdEdit);
    form->addRow(tr("&PlanMine:"), planMineIdEdit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SpeciesForm::formAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &SpeciesForm::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void SpeciesForm::nameChanged()
{
    // The name is stored exactly as typed; unlike the gene form, it is not trimmed.
    species->setName(wholeText(nameEdit));
}

void SpeciesForm::UniprotIdChanged()
{
    species->setUniprotId(wholeText(uniprotIdEdit));
}

void SpeciesForm::PlanMineIdChanged()
{
    species->setPlanMineId(wholeText(planMineIdEdit));
}

void SpeciesForm::formAccepted()
{
    // The check reads the name stored in the species; when it fails, the dialog stays open.
    if (!checkRecordName(this, nameEdit, db, Schema::Species::table, Schema::Species::Name,
                         species->name(), openingName, QStringLiteral("Name is empty"),
                         QStringLiteral("The name of a species cannot be left blank. Please, "
                                        "specify a name for the species."),
                         QStringLiteral("Species with same name found"),
                         QStringLiteral("The database already contains a species with the "
                                        "same name. Please, specify a different name for "
                                        "this species.")))
        return;
    // The species already holds its edits, so accepting only closes the dialog.
    accept();
}

} // namespace KestrinLab
