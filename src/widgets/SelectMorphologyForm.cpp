#include "SelectMorphologyForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "ElidedDisplayProxyModel.h"
#include "ExpressionPattern.h"
#include "Morphology.h"
#include "Schema.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QSqlQueryModel>

namespace KestrinLab {

SelectMorphologyForm::SelectMorphologyForm(ExpressionPattern *pattern, DB *db, QWidget *parent)
    : QDialog(parent)
    , pattern(pattern)
    , db(db)
{
    setWindowFlags(Qt::Window);
    setWindowTitle(tr("Select morphology"));
    createWidgets();
    // The layout's size, not a blank window's, is what a first run shows.
    adjustSize();
    DialogSettings::keep(this);
}

SelectMorphologyForm::~SelectMorphologyForm()
{
    delete model;
    model = nullptr;
}

void SelectMorphologyForm::createWidgets()
{
    model = db->newIdNameModel(Schema::Morphology::table, Schema::Species::table,
                               Schema::Morphology::Name);

    morphologyCombo = new QComboBox(this);
    morphologyCombo->setMinimumContentsLength(5);
    morphologyCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *shown = new ElidedDisplayProxyModel(model);
    shown->setSourceModel(model);
    morphologyCombo->setModel(shown);
    morphologyCombo->setModelColumn(1);
    const Morphology *current = pattern->morphology();
    morphologyCombo->setCurrentIndex(current ? DB::findRow(model, current->id()) : -1);
    connect(morphologyCombo, SIGNAL(currentIndexChanged(int)), this,
            SLOT(morphologyComboChanged(int)));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, SIGNAL(accepted()), this, SLOT(formAccepted()));
    connect(buttons, SIGNAL(rejected()), this, SLOT(reject()));

    auto *label = new QLabel(tr("Morphology: "), this);
    label->setBuddy(morphologyCombo);

    auto *layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(morphologyCombo, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
}

void SelectMorphologyForm::morphologyComboChanged(int index)
{
    if (index == -1)
        return;
    const int id = DB::getModelRowId(model, index);
    Morphology *current = pattern->morphology();
    if (current && current->id() == id)
        return;

    auto *chosen = new Morphology(id, db, false);
    pattern->setMorphology(chosen);
    // A morphology handed in by the caller stays the caller's.
    if (loaded && loaded == current)
        delete loaded;
    loaded = chosen;
}

void SelectMorphologyForm::formAccepted()
{
    if (pattern->morphology()) {
        accept();
        return;
    }
    QMessageBox::warning(this, QStringLiteral("Morphology is empty"),
                         QStringLiteral("The morphology of an expression pattern cannot be left "
                                        "blank. Please, specify a morphology for the expression "
                                        "pattern."),
                         QMessageBox::Ok, QMessageBox::Ok);
    morphologyCombo->setFocus();
}

void SelectMorphologyForm::keyPressEvent(QKeyEvent *e)
{
    // Only Cancel leaves the choice; Escape does not.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace KestrinLab
