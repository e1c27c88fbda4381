#include "MorphologiesWidget.h"

#include "DB.h"
#include "DataTableView.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "Species.h"
#include "submitOrReport.h"

#include <memory>

#include <QMessageBox>
#include <QPushButton>
#include <QSqlQueryModel>

namespace KestrinLab {

namespace {

const int nameColumn = 1;
const int speciesIdColumn = 2;
const int speciesNameColumn = 3;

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
    connect(newButton, SIGNAL(clicked()), this, SLOT(newMorphology()));
}

void MorphologiesWidget::updateModel(int selectId)
{
    const bool building = !model;
    if (model) {
        db->refreshModel(model);
    } else {
        model = db->newJoinedTableModel(QStringLiteral("Morphology"),
                                        {{QStringLiteral("Species"), QStringLiteral("Name")}});
        if (!model) {
            emit databaseCorrupted();
            return;
        }
        tableView->setModel(model, nameColumn, Qt::AscendingOrder);
    }
    if (db->isCorrupt()) {
        emit databaseCorrupted();
        return;
    }
    // The sort is stable: by name, and for equal names by species name.
    tableView->sortByColumn(speciesNameColumn, Qt::AscendingOrder);
    tableView->sortByColumn(nameColumn, Qt::AscendingOrder);
    if (building)
        tableView->hideColumn(speciesIdColumn);
    if (selectId != 0)
        tableView->selectRow(DB::findRow(model, selectId));
    selectionChanged();
    emit nEleChanged(model->rowCount(), QStringLiteral("morphology"),
                     QStringLiteral("morphologies"));
}

int MorphologiesWidget::editAndSave(Morphology *morphology)
{
    // One dialog throughout, so that it still knows the name and species
    // the morphology was stored with.
    MorphologyForm form(morphology, db, this);
    forever {
        if (form.exec() != QDialog::Accepted)
            return 0;
        const int id = submitOrReport(morphology, db, QStringLiteral("morphology"), &form);
        if (id > 0)
            return id;
    }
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
    Morphology *copy;
    {
        const Morphology source(id, db);
        copy = new Morphology(source, false);
    }
    std::unique_ptr<Morphology> owned(copy);
    copy->setName(copy->name() + QStringLiteral(" - copy"));

    const int speciesId = copy->species() ? copy->species()->id() : 0;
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
    if (box.exec() != QMessageBox::Yes)
        return 0;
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
    if (!morphology.erase())
        showInUse(name, withFailureReason(QStringLiteral(" cannot be deleted"), db));
}

void MorphologiesWidget::showInUse(const QString &name, const QString &after)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Morphology in use"),
                    QStringLiteral("The morphology \"") + name.toHtmlEscaped()
                            + QStringLiteral("\"") + after,
                    QMessageBox::Cancel, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

} // namespace KestrinLab
