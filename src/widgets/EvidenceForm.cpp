/*
 * A dialog that edits the name of an assay type held in an Evidence object. The name edit writes
 * into that object when editing finishes. OK runs checkRecordName against the assay type table
 * with both the current name and the name at opening, and the dialog only accepts when that check
 * passes. The size and maximized state persist through DialogSettings.
 */
#include "EvidenceForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "Evidence.h"
#include "Schema.h"
#include "checkRecordName.h"
#include "disconnectChildren.h"
#include "longTexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace KestrinLab {

EvidenceForm::EvidenceForm(Evidence *evidence, DB *db, QWidget *parent)
    : QDialog(parent)
    , evidence(evidence)
    , db(db)
{
    // Id 0 is treated as a new assay type; openingName then stays empty.
    if (evidence->id() == 0) {
        setWindowTitle(tr("New assay type"));
    } else {
        setWindowTitle(tr("Edit assay type"));
        openingName = evidence->name();
    }
    createWidgets();
    // The layout's size, not a blank window's, is what a first run shows.
    adjustSize();
    // After adjustSize, so the layout's size is the default that DialogSettings records.
    DialogSettings::keep(this);
}

EvidenceForm::~EvidenceForm()
{
    disconnectChildren(this);
}

void EvidenceForm::createWidgets()
{
    auto *form = new QFormLayout;
    nameEdit = new QLineEdit(this);
    setWholeText(nameEdit, evidence->name());
    connect(nameEdit, &QLineEdit::editingFinished, this, &EvidenceForm::nameChanged);
    form->addRow(tr("&Name:"), nameEdit);

    // Cancel goes straight to reject without any check; only OK goes through formAccepted.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &EvidenceForm::formAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &EvidenceForm::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void EvidenceForm::nameChanged()
{
    evidence->setName(wholeText(nameEdit));
}

void EvidenceForm::formAccepted()
{
    // A failed check returns here and leaves the dialog open for another try.
    if (!checkRecordName(this, nameEdit, db, Schema::Evidence::table, Schema::Evidence::Name,
                         evidence->name(), openingName, QStringLiteral("Name is empty"),
                         QStringLiteral("The name of an assay type cannot be left blank. "
                                        "Please, specify a name for the assay type."),
                         QStringLiteral("Assay type with same name found"),
                         QStringLiteral("The database already contains an assay type with the "
                                        "same name. Please, specify a different name for this "
                                        "assay type.")))
        return;
    accept();
}

} // namespace KestrinLab
