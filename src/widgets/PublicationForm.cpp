/*
 * A dialog that edits a publication's title, URL and year in memory. The two line edits copy their
 * text into the publication only when editing finishes, that is, on Enter or when focus leaves the
 * field. The year spin box writes on each value change. On OK, the stored title is checked against
 * the publication table, together with the title the dialog opened with, and only a passing check
 * accepts; the caller saves.
 */
#include "PublicationForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "Publication.h"
#include "Schema.h"
#include "checkRecordName.h"
#include "disconnectChildren.h"
#include "longTexts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace KestrinLab {

PublicationForm::PublicationForm(Publication *publication, DB *db, QWidget *parent)
    : QDialog(parent)
    , publication(publication)
    , db(db)
{
    // An id of 0 means a publication not yet stored, which has no opening title to compare.
    if (publication->id() == 0) {
        setWindowTitle(tr("New publication"));
    } else {
        setWindowTitle(tr("Edit publication"));
        openingTitle = publication->title();
    }
    createWidgets();
    DialogSettings::keep(this, QSize(300, 128));
}

PublicationForm::~PublicationForm()
{
    disconnectChildren(this);
}

void PublicationForm::createWidgets()
{
    titleEdit = new QLineEdit(this);
    setWholeText(titleEdit, publication->title());
    // The text is stored as typed, untrimmed.
    connect(titleEdit, &QLineEdit::editingFinished, this, &PublicationForm::titleChanged);
    urlEdit = new QLineEdit(this);
    setWholeText(urlEdit, publication->url());
    connect(urlEdit, &QLineEdit::editingFinished, this, &PublicationForm::urlChanged);

    // Range, then connection, then value: a year above the range is written
    // back clamped, one below it is only shown as the minimum.
    yearSpinBox = new QSpinBox(this);
    yearSpinBox->setRange(1, 9999);
    connect(yearSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &PublicationForm::yearChanged);
    // The range change already moved the box from 0 to 1 before the connection existed. For
    // example, a stored year of 0 is clamped to 1, which equals the current value: no signal fires
    // and the publication keeps 0. A stored 12000 becomes 9999, a change that emits and writes
    // 9999 back.
    yearSpinBox->setValue(publication->year());

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("&Title:"), titleEdit);
    form->addRow(tr("&URL:"), urlEdit);
    form->addRow(tr("&Year:"), yearSpinBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PublicationForm::formAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublicationForm::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void PublicationForm::titleChanged()
{
    // Unlike the gene form, the title is not trimmed before it is stored.
    publication->setTitle(wholeText(titleEdit));
}

void PublicationForm::urlChanged()
{
    publication->setURL(wholeText(urlEdit));
}

void PublicationForm::yearChanged(int year)
{
    publication->setYear(year);
}

void PublicationForm::formAccepted()
{
    // When the check fails the dialog stays open; only a passing title reaches accept().
    if (!checkRecordName(this, titleEdit, db, Schema::Publication::table,
                         Schema::Publication::Title, publication->title(), openingTitle,
                         QStringLiteral("Title is empty"),
                         QStringLiteral("The title of a publication cannot be left blank. "
                                        "Please, specify a title for the publication."),
                         QStringLiteral("Publication with same title found"),
                         QStringLiteral("The database already contains a publication with "
                                        "the same title. Please, specify a different title "
                                        "for this publication.")))
        return;
    accept();
}

} // namespace KestrinLab
