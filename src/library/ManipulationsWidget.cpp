/*
 * Shows the library's manipulations as a record list whose table, labels, in-use texts and
 * referring Experiment column come from one Kind. The base class's copy, edit and delete hooks
 * lead to the manipulation methods here. Each of those methods loads a Manipulation by id and
 * passes it to editAndSave or to eraseRecord. A new or copied manipulation is saved only after its
 * form is accepted.
 */
#include "ManipulationsWidget.h"

#include "DB.h"
#include "DataTableView.h"
#include "Manipulation.h"
#include "ManipulationForm.h"

#include <QPushButton>
#include <QScopedPointer>
#include <QSqlQueryModel>

namespace KestrinLab {

namespace {

RecordListWidget::Kind manipulationKind()
{
    RecordListWidget::Kind kind;
    kind.table = QStringLiteral("Manipulation");
    kind.eleName = QStringLiteral("manipulation");
    kind.eleNameP = QStringLiteral("manipulations");
    // Pairs of table and column that refer to a manipulation; the in-use texts below name an
    // experiment as what holds it.
    kind.references = {{QStringLiteral("Experiment"), QStringLiteral("Manipulation")}};
    kind.inUseTitle = QStringLiteral("Manipulation in use");
    kind.inUseBefore = QStringLiteral("The manipulation ");
    kind.inUseAfter = QStringLiteral(" cannot be deleted because it is part of an experiment.");
    kind.deleteQuestion = QStringLiteral(
            "This action will completely delete the selected manipulations from the database! "
            "Are you sure?");
    return kind;
}

// A column of the model that updateModel hides after every refresh.
const int rootActionColumn = 2;

} // namespace

ManipulationsWidget::ManipulationsWidget(DB *db, QWidget *parent)
    : RecordListWidget(db, manipulationKind(), parent)
{
    connect(newButton, &QPushButton::clicked, this, &ManipulationsWidget::newManipulation);
    // The search page has no kind for these: the entries are shown, disabled.
    addSearchAction(tr("Search experiments"), nullptr);
    addSearchAction(tr("Search morphologies"), nullptr);
    addSearchAction(tr("Search drugs"), nullptr);
    addSearchAction(tr("Search genes"), nullptr);
    addSearchAction(tr("Search species"), nullptr);
    addSearchAction(tr("Search publications"), nullptr);
}

void ManipulationsWidget::updateModel(int selectId)
{
    RecordListWidget::updateModel(selectId);
    // A refreshed model shows every column again.
    tableView->hideColumn(rootActionColumn);
}

int ManipulationsWidget::editAndSave(Manipulation *manipulation)
{
    QScopedPointer<ManipulationForm> form(new ManipulationForm(manipulation, db, this));
    if (form->exec() != QDialog::Accepted)
        return 0;
    // The dialog is destroyed before the save, so it is no longer open while saveRecord runs.
    form.reset();
    return saveRecord(manipulation);
}

void ManipulationsWidget::newManipulation()
{
    Manipulation manipulation(db);
    const int id = editAndSave(&manipulation);
    // 0 means nothing was saved, so the list is left as it was.
    if (id == 0)
        return;
    // Refreshing with the new id selects the new row.
    updateModel(id);
    tableView->setFocus();
}

int ManipulationsWidget::copyManipulation(int id)
{
    QScopedPointer<Manipulation> copy;
    {
        // The loaded manipulation lives only in this block: the copy is built from it and it is
        // destroyed before the dialog opens.
        const Manipulation loaded(id, db);
        copy.reset(new Manipulation(loaded, false));
    }
    // For example, "Heat shock" becomes "Heat shock - copy", which the curator can change in the
    // dialog.
    copy->setName(copy->name() + QStringLiteral(" - copy"));
    return editAndSave(copy.data());
}

void ManipulationsWidget::editManipulation(int id)
{
    Manipulation manipulation(id, db);
    // The saved id is not used, and this method does not refresh the list.
    editAndSave(&manipulation);
}

void ManipulationsWidget::deleteManipulation(int id)
{
    Manipulation manipulation(id, db);
    eraseRecord(&manipulation, manipulation.name());
}

} // namespace KestrinLab
