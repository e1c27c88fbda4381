/*
 * Sets up the shared record list for drugs and fills in its per-record actions, where each dialog
 * asks for a drug name that is unique in the drug table. New, copy and edit store the result
 * through saveRecord, and delete hands the record with its name to eraseRecord. The kind names the
 * experiment-drug link as a table that refers to drugs, with the texts shown when a drug is in use
 * or about to be deleted.
 */
#include "DrugsWidget.h"

#include "Drug.h"
#include "Schema.h"
#include "askUniqueName.h"

#include <QPushButton>

namespace KestrinLab {

namespace {

RecordListWidget::Kind drugKind()
{
    RecordListWidget::Kind kind;
    kind.table = Schema::Drug::table;
    kind.eleName = QStringLiteral("drug");
    kind.eleNameP = QStringLiteral("drugs");
    kind.references = {{Schema::ExperimentDrug::table, Schema::ExperimentDrug::Drug}};
    kind.inUseTitle = QStringLiteral("Drug in use");
    kind.inUseBefore = QStringLiteral("The drug ");
    kind.inUseAfter = QStringLiteral(" cannot be deleted because it is part of an experiment.");
    kind.deleteQuestion = QStringLiteral(
            "This action will completely delete the selected drugs from the database! Are you "
            "sure?");
    return kind;
}

} // namespace

DrugsWidget::DrugsWidget(DB *db, QWidget *parent)
    : RecordListWidget(db, drugKind(), parent)
{
    connect(newButton, &QPushButton::clicked, this, &DrugsWidget::newDrug);
    // The search page has no kind for drugs: the entries are shown, disabled.
    addSearchAction(tr("Search experiments"), nullptr);
    addSearchAction(tr("Search manipulations"), nullptr);
    addSearchAction(tr("Search morphologies"), nullptr);
    addSearchAction(tr("Search Gene"), nullptr);
    addSearchAction(tr("Search species"), nullptr);
    addSearchAction(tr("Search publications"), nullptr);
}

void DrugsWidget::newDrug()
{
    QString name;
    // askUniqueName changes name in place; an empty name afterwards means nothing was given, and
    // no record is made.
    askUniqueName(db, questionParent(), tr("New drug"), Schema::Drug::table, Schema::Drug::Name,
                  name);
    if (name.isEmpty())
        return;
    Drug drug;
    drug.setName(name);
    saveRecord(&drug);
    updateModel(0);
}

int DrugsWidget::copyDrug(int id)
{
    const Drug source(id, db);
    // Only the name is carried over: the copy is a fresh Drug that saveRecord stores as a record
    // of its own.
    QString name = source.name() + QStringLiteral(" - copy");
    askUniqueName(db, questionParent(), tr("Copy drug"), Schema::Drug::table, Schema::Drug::Name,
                  name);
    // 0 tells the caller that nothing was copied; otherwise the result is what saveRecord returned
    // for the new record.
    if (name.isEmpty())
        return 0;
    Drug copy;
    copy.setName(name);
    return saveRecord(&copy);
}

void DrugsWidget::editDrug(int id)
{
    Drug drug(id, db);
    QString name = drug.name();
    askUniqueName(db, questionParent(), tr("Edit drug"), Schema::Drug::table, Schema::Drug::Name,
                  name);
    // A cancelled edit leaves the stored drug unchanged, since nothing is saved.
    if (name.isEmpty())
        return;
    drug.setName(name);
    saveRecord(&drug);
}

void DrugsWidget::deleteDrug(int id)
{
    Drug drug(id, db);
    eraseRecord(&drug, drug.name());
}

} // namespace KestrinLab
