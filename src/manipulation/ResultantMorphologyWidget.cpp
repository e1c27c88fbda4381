#include "ResultantMorphologyWidget.h"

#include "ComboBoxNoWheel.h"
#include "DB.h"
#include "DoubleSpinBoxNoWheel.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyView.h"
#include "ResultantMorphology.h"
#include "submitOrReport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

ResultantMorphologyWidget::ResultantMorphologyWidget(ResultantMorphology *resultantMorphology,
                                                     DB *db, QWidget *parent)
    : QGroupBox(parent)
    , resultantMorphology(resultantMorphology)
    , db(db)
{
    morphologyModel
            = db->newOrderedTableModel(QStringLiteral("Morphology"), QStringLiteral("Name"));
    morphologyCombo = new ComboBoxNoWheel;
    morphologyCombo->setMinimumContentsLength(5);
    // Sized by that length, not by measuring every morphology name.
    morphologyCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Given its model, a combo selects the first row: that must not reach
    // the record, so the combo is heard only once it shows the record's own.
    updatingCombo = true;
    morphologyCombo->setModel(morphologyModel);
    morphologyCombo->setModelColumn(1);
    const Morphology *morphology = resultantMorphology->morphology();
    morphologyCombo->setCurrentIndex(
            DB::findRow(morphologyModel, morphology ? morphology->id() : 0));
    updatingCombo = false;
    connect(morphologyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ResultantMorphologyWidget::morphologyComboBoxChanged);

    morphologyCombo->setObjectName(QStringLiteral("cardMorphologyCombo"));
    morphologyView = new MorphologyView;
    morphologyView->setObjectName(QStringLiteral("cardMorphologyView"));
    morphologyView->setMinimumHeight(100);
    showRecordMorphology();

    editButton = new QPushButton(tr("Edit"));
    copyButton = new QPushButton(tr("Copy"));
    newButton = new QPushButton(tr("New"));
    removeButton = new QPushButton(tr("Remove"));
    connect(editButton, &QPushButton::clicked, this, &ResultantMorphologyWidget::editMorphology);
    connect(copyButton, &QPushButton::clicked, this, &ResultantMorphologyWidget::copyMorphology);
    connect(newButton, &QPushButton::clicked, this, &ResultantMorphologyWidget::newMorphology);
    connect(removeButton, &QPushButton::clicked, this,
            &ResultantMorphologyWidget::removeResultantMorphology);

    frequencyBox = new DoubleSpinBoxNoWheel;
    frequencyBox->setRange(0, 1);
    frequencyBox->setSingleStep(0.05);
    frequencyBox->setDecimals(2);
    frequencyBox->setValue(resultantMorphology->frequency());
    connect(frequencyBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ResultantMorphologyWidget::freqChanged);
    auto *frequencyLabel = new QLabel(tr("Frequency:"));
    frequencyLabel->setBuddy(frequencyBox);

    auto *column = new QVBoxLayout;
    column->addWidget(editButton);
    column->addWidget(copyButton);
    column->addWidget(newButton);
    column->addStretch();
    column->addWidget(frequencyLabel);
    column->addWidget(frequencyBox);
    column->addWidget(removeButton);
    auto *row = new QHBoxLayout;
    row->addWidget(morphologyView, 1);
    row->addLayout(column);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(morphologyCombo);
    layout->addLayout(row);
}

ResultantMorphologyWidget::~ResultantMorphologyWidget()
{
    // The combo goes before its model.
    delete morphologyCombo;
    delete morphologyModel;
}

QList<QWidget *> ResultantMorphologyWidget::focusOrder() const
{
    return {morphologyCombo, morphologyView, editButton,  copyButton,
            newButton,       frequencyBox,   removeButton};
}

void ResultantMorphologyWidget::showRecordMorphology()
{
    Morphology *morphology = resultantMorphology->morphology();
    if (morphology)
        morphologyView->setMorphology(morphology);
    else
        morphologyView->clear();
}

void ResultantMorphologyWidget::freqChanged(double value)
{
    resultantMorphology->setFrequency(value);
}

void ResultantMorphologyWidget::morphologyComboBoxChanged(int index)
{
    if (index == -1 || updatingCombo)
        return;
    const int id = DB::getModelRowId(morphologyModel, index);
    if (id <= 0)
        return;
    Morphology *current = resultantMorphology->morphology();
    if (!current || current->id() != id) {
        morphologyView->clear();
        resultantMorphology->setMorphology(new Morphology(id, db, false));
    }
    showRecordMorphology();
}

void ResultantMorphologyWidget::editMorphology()
{
    runMorphologyForm(Edit);
}

void ResultantMorphologyWidget::copyMorphology()
{
    runMorphologyForm(Copy);
}

void ResultantMorphologyWidget::newMorphology()
{
    runMorphologyForm(New);
}

void ResultantMorphologyWidget::runMorphologyForm(Action action)
{
    const int currentId = DB::getModelRowId(morphologyModel, morphologyCombo->currentIndex());
    if (action != New && currentId <= 0)
        return;
    Morphology *morphology = nullptr;
    if (action == New) {
        morphology = new Morphology;
    } else {
        morphology = new Morphology(currentId, db, true);
        if (action == Copy) {
            Morphology *copy = new Morphology(*morphology, false);
            delete morphology;
            morphology = copy;
            morphology->setName(morphology->name() + QStringLiteral(" - copy"));
        }
    }
    auto *form = new MorphologyForm(morphology, db, this);
    const bool accepted = form->exec() == QDialog::Accepted;
    delete form;
    // A refused save is said with its reason; the card keeps what it had.
    const int id
            = accepted ? submitOrReport(morphology, db, QStringLiteral("morphology"), this) : 0;
    if (id <= 0) {
        delete morphology;
        return;
    }
    updatingCombo = true;
    db->refreshModel(morphologyModel);
    morphologyCombo->setCurrentIndex(DB::findRow(morphologyModel, id));
    morphologyView->setMorphology(morphology);
    resultantMorphology->setMorphology(morphology);
    emit morphologyChanged(id);
    updatingCombo = false;
}

void ResultantMorphologyWidget::morphologyHasChanged(int morphologyId)
{
    if (updatingCombo)
        return;
    updatingCombo = true;
    db->refreshModel(morphologyModel);
    updatingCombo = false;
    Morphology *current = resultantMorphology->morphology();
    morphologyCombo->setCurrentIndex(DB::findRow(morphologyModel, current ? current->id() : 0));
    if (current && morphologyId > 0 && current->id() == morphologyId) {
        auto *reloaded = new Morphology(morphologyId, db, false);
        morphologyView->setMorphology(reloaded);
        resultantMorphology->setMorphology(reloaded);
    }
}

void ResultantMorphologyWidget::removeResultantMorphology()
{
    emit removeMe(this);
}

} // namespace KestrinLab
