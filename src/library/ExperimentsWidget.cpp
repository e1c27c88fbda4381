/*
 * Sets up the shared record list for experiments and runs each new, copied or edited experiment
 * through ExperimentForm before it is saved. The list model joins the Experiment table to
 * manipulation names and publication titles and is built on the first refresh only. Every later
 * refresh goes to the base class, after which the two id columns of the joined tables are hidden
 * again.
 */
#include "ExperimentsWidget.h"

#include "DB.h"
#include "DataTableView.h"
#include "Experiment.h"
#include "ExperimentForm.h"

#include <QPushButton>
#include <QScopedPointer>
#include <QSqlQueryModel>

namespace KestrinLab {

namespace {

RecordListWidget::Kind experimentKind()
{
    RecordListWidget::Kind kind;
    kind.table = QStringLiteral("Experiment");
    kind.eleName = QStringLiteral("experiment");
    kind.eleNameP = QStringLiteral("experiments");
    kind.inUseTitle = QStringLiteral("Experiment in use");
    kind.inUseBefore = QStringLiteral("The experiment ");
    kind.inUseAfter = QStringLiteral(" cannot be deleted.");
    kind.deleteQuestion = QStringLiteral(
            "This action will completely delete the selected experiments from the database! Are "
            "you sure?");
    return kind;
}

// Positions of the manipulation and publication ids in the joined model, hidden after every
// refresh.
const int manipulationIdColumn = 2;
const int publicationIdColumn = 3;

} // namespace

ExperimentsWidget::ExperimentsWidget(DB *db, QWidget *parent)
    : RecordListWidget(db, experimentKind(), parent)
{
    connect(newButton, &QPushButton::clicked, this, &ExperimentsWidget::newExperiment);
    // The search page has no kind for these: the entries are shown, disabled.
    addSearchAction(tr("Search manipulations"), nullptr);
    addSearchAction(tr("Search morphologies"), nullptr);
    addSearchAction(tr("Search drugs"), nullptr);
    addSearchAction(tr("Search genes"), nullptr);
    addSearchAction(tr("Search publications"), nullptr);
}

void ExperimentsWidget::updateModel(int selectId)
{
    if (!model) {
        // Inner joins: an experiment without manipulation or publication is
        // not listed.
        model = db->newJoinedTableModel(QStringLiteral("Experiment"),
                                        {{QStringLiteral("Manipulation"), QStringLiteral("Name")},
                                         {QStringLiteral("Publication"), QStringLiteral("Title")}});
        // A null model means the joined query could not be built; the list stays empty and the
        // database is reported as damaged.
        if (!model) {
            emit databaseCorrupted();
            return;
        }
        // Sorted by column 1, ascending, since column 0 is hidden by the table view.
        tableView->setModel(model, 1, Qt::AscendingOrder);
    }
    // Built above, so the base re-runs it and reports.
    RecordListWidget::updateModel(selectId);
    tableView->hideColumn(manipulationIdColumn);
    tableView->hideColumn(publicationIdColumn);
}

int ExperimentsWidget::editAndSave(Experiment *experiment)
{
    QScopedPointer<ExperimentForm> form(new ExperimentForm(experiment, db, this));
    if (form->exec() != QDialog::Accepted)
        return 0;
    form.reset();
    return saveRecord(experiment);
}

void ExperimentsWidget::newExperiment()
{
    Experiment experiment;
    const int id = editAndSave(&experiment);
    // 0 means the dialog was cancelled or the save refused; the list is then left as it is.
    if (id == 0)
        return;
    updateModel(id);
    tableView->setFocus();
}

int ExperimentsWidget::copyExperiment(int id)
{
    // The record read from the database lives only inside the block; only the copy built from it
    // is renamed, edited and saved.
    QScopedPointer<Experiment> copy;
    {
        const Experiment loaded(id, db);
        copy.reset(new Experiment(loaded, false));
    }
    copy->setName(copy->name() + QStringLiteral(" - copy"));
    return editAndSave(copy.data());
}

void ExperimentsWidget::editExperiment(int id)
{
    Experiment experiment(id, db);
    editAndSave(&experiment);
}

void ExperimentsWidget::deleteExperiment(int id)
{
    Experiment experiment(id, db);
    eraseRecord(&experiment, experiment.name());
}

} // namespace KestrinLab
