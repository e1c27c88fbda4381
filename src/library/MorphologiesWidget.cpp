/*
 * Lists morphologies joined with the name of their species, shown through a SortKeysProxyModel
 * ordered by name and then species name. The first call to updateModel builds the model and the
 * proxy, and later calls refresh them in place. clearModel undoes this and detaches the view
 * before it frees the proxy. Deleting checks two tables that refer to a morphology before erasing
 * it. Copying refuses a name and species pair that already exists, then asks for confirmation.
 */
#include "MorphologiesWidget.h"

#include "DB.h"
#include "DataTableView.h"
#include "Morphology.h"
#include "SortKeysProxyModel.h"
#include "Species.h"
#include "editAndSaveMorphology.h"
#include "showCritical.h"
#include "submitOrReport.h"

#include <memory>

#include <QMessageBox>
#include <QPushButton>
#include <QSqlQueryModel>

namespace KestrinLab {

namespace {

// Columns of the joined model: column 0 and the species id are hidden, while the name and the
// joined species name are shown.
const int nameColumn = 1;
const int speciesIdColumn = 2;
const int speciesNameColumn = 3;

// No references or in-use texts here: deleteMorphology makes its own checks and writes its own
// messages.
RecordListWidget::Kind morphologyKind()
{
    RecordListWidget::Kind kind;
    kind.table = QStringLiteral("Morphology");
    kind.eleName = QStringLiteral("morphology");
    kind.eleNameP = QStringLiteral("morphologies");
    kind.deleteQuestion = QStringLiteral(
            "This action will completely delete the selected morphologies from the database! Are "
            "you sure?");
    return kind;
}

} // namespace

MorphologiesWidget::MorphologiesWidget(DB *db, QWidget *parent)
    : RecordListWidget(db, morphologyKind(), parent)
{
    connect(newButton, &QPushButton::clicked, this, &MorphologiesWidget::newMorphology);
}

MorphologiesWidget::~MorphologiesWidget()
{
    // Detaches the view and frees the proxy before the widget goes away.
    clearModel();
}

void MorphologiesWidget::updateModel(int selectId)
{
    if (model) {
        // Detached while the rows come in: the proxies would re-sort for
        // every chunk that is fetched.
        orderModel->setSourceModel(nullptr);
        db->refreshModel(model);
        orderModel->setSourceModel(model);
    } else {
        // First call: joining Species adds its Name as the species name column.
        model = db->newJoinedTableModel(QStringLiteral("Morphology"),
                                        {{QStringLiteral("Species"), QStringLiteral("Name")}});
        // Without a model the view is left untouched and the library is reported as corrupted.
        if (!model) {
            emit databaseCorrupted();
            return;
        }
        orderModel = new SortKeysProxyModel({nameColumn, speciesNameColumn}, this);
        orderModel->setSourceModel(model);
        tableView->setModel(orderModel, nameColumn, Qt::AscendingOrder);
    }
    // Checked after both a refresh and a first build; a corrupted library stops here, before
    // sorting or selecting.
    if (db->isCorrupt()) {
        emit databaseCorrupted();
        return;
    }
    noteListFault(QStringLiteral("morphologies"));
    // By name, and for equal names by species name: the keys give that
    // order and the view's sort keeps tied rows in it.
    tableView->sortByColumn(nameColumn, Qt::AscendingOrder);
    // A refreshed model shows every column again.
    tableView->hideColumn(0);
    tableView->hideColumn(speciesIdColumn);
    // A selectId of 0 selects nothing; otherwise the row is found by id in the proxy's order.
    if (selectId != 0)
        tableView->selectRow(DB::findRow(orderModel, selectId));
    selectionChanged();
    emit nEleChanged(model->rowCount(), QStringLiteral("morphology"),
                     QStringLiteral("morphologies"));
}

void MorphologiesWidget::clearModel()
{
    // The view lets go of the proxy first, so it holds no pointer to the object deleted next.
    tableView->setModel(nullptr, nameColumn, Qt::AscendingOrder);
    delete orderModel;
    orderModel = nullptr;
    RecordListWidget::clearModel();
}

int MorphologiesWidget::editAndSave(Morphology *morphology)
{
    return editAndSaveMorphology(morphology, db, this);
}

void MorphologiesWidget::newMorphology()
{
    Morphology morphology;
    const int id = editAndSave(&morphology);
    if (id == 0)
        return;
    updateModel(id);
    tableView->setFocus();
}

int MorphologiesWidget::copyMorphology(int id)
{
    // The source morphology exists only inside the block; the copy is built from it with false.
    Morphology *copy;
    {
        const Morphology source(id, db);
        copy = new Morphology(source, false);
    }
    // From here on, every return frees the copy.
    std::unique_ptr<Morphology> owned(copy);
    copy->setName(copy->name() + QStringLiteral(" - copy"));

    // A morphology without a species is checked against species id 0.
    const int speciesId = copy->species() ? copy->species()->id() : 0;
    // For example, a copy named "Pyramidal - copy" with species 3 is refused when a morphology of
    // that name and species 3 already exists.
    if (db->existsPair(QStringLiteral("Morphology"), QStringLiteral("Name"), copy->name(),
                       QStringLiteral("Species"), speciesId)) {
        QMessageBox::warning(this, QStringLiteral("Morphology with same name found"),
                             QStringLiteral("The database already contains a morphology with the "
                                            "same name and species. Please, specify a different "
                                            "name for this morphology."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return 0;
    }

    QMessageBox box;
    box.setText(QStringLiteral("Copying Morphology..."));
    box.setInformativeText(QStringLiteral("Are you sure you want to copy this morphology?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Yes);
    // Cancel, or closing the box, saves nothing and returns 0.
    if (box.exec() != QMessageBox::Yes)
        return 0;
    // The copy is saved without a dialog, under its " - copy" name.
    return saveRecord(copy);
}

void MorphologiesWidget::editMorphology(int id)
{
    Morphology morphology(id, db);
    editAndSave(&morphology);
}

void MorphologiesWidget::deleteMorphology(int id)
{
    Morphology morphology(id, db);
    const QString name = morphology.name();
    // MorphologyAction is checked before ResultantMorphology; the first table that refers to the
    // id decides the message, and nothing is erased.
    if (db->exists(QStringLiteral("MorphologyAction"), QStringLiteral("Morphology"), id)) {
        showInUse(name,
                  QStringLiteral(" cannot be deleted because it is part of an experiment "
                                 "manipulation."));
        return;
    }
    if (db->exists(QStringLiteral("ResultantMorphology"), QStringLiteral("Morphology"), id)) {
        showInUse(name, QStringLiteral(" cannot be deleted because it is part of an experiment."));
        return;
    }
    // A failed erase is reported with the reason the library gives.
    if (!morphology.erase())
        showInUse(name, withFailureReason(QStringLiteral(" cannot be deleted"), db));
}

void MorphologiesWidget::showInUse(const QString &name, const QString &after)
{
    showCritical(this, QStringLiteral("Morphology in use"),
                 QStringLiteral("The morphology \"%1\"") + after, {name});
}

} // namespace KestrinLab
