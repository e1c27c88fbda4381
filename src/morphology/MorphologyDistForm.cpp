/*
 * Shows two morphologies from the name-ordered Morphology table side by side and prints the
 * distance DistCalculator finds between them. Each side has its own combo, Edit, Copy and New
 * buttons and view, wired to shared slots; senderSide tells which side a signal came from. A combo
 * change or a saved edit puts a freshly loaded or edited Morphology on that side, deleting the old
 * one, and recomputes the label. The form owns both shown morphologies, the unparented Check
 * algorithm button and the model; checkAlgorithm keeps picking random rows through the event loop
 * until checkAlgorithmStartStop is pressed again.
 */
#include "MorphologyDistForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "DistCalculator.h"
#include "Morphology.h"
#include "MorphologyView.h"
#include "disconnectChildren.h"
#include "editAndSaveMorphology.h"

#include <cstdlib>
#include <memory>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTimer>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// Group name for this dialog's stored settings.
const char *const SettingsGroup = "MorphologyDistForm";

} // namespace

MorphologyDistForm::MorphologyDistForm(DB *db, QWidget *parent)
    : QDialog(parent)
    , db(db)
{
    createWidgets();
    readSettings();
}

MorphologyDistForm::~MorphologyDistForm()
{
    // The model goes before the combos: their index changes say nothing now.
    disconnectChildren(this);
    writeSettings();
    // Ends any running check, so a checkAlgorithm still queued returns at once.
    checking = false;
    // Each view is cleared before its morphology is deleted; the form, not the view, owns them.
    for (Side &side : sides) {
        Morphology *shown = side.view->morphology();
        side.view->clear();
        delete shown;
    }
    // checkButton has no parent, so the dialog would not delete it.
    delete checkButton;
    delete model;
}

void MorphologyDistForm::createWidgets()
{
    setWindowFlags(Qt::Window);
    resize(800, 700);
    setWindowTitle(tr("Morphology distance calculator"));

    auto *sidesRow = new QHBoxLayout;
    // Builds both sides alike; object names end in 1 or 2, as morphologyCombo1 and editButton2.
    for (int i = 0; i < 2; ++i) {
        Side &side = sides[i];
        const QString suffix = QString::number(i + 1);
        side.combo = new QComboBox(this);
        side.combo->setObjectName(QStringLiteral("morphologyCombo") + suffix);
        connect(side.combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &MorphologyDistForm::morphologyComboBoxChanged);
        side.editButton = new QPushButton(QStringLiteral("Edit"), this);
        side.editButton->setObjectName(QStringLiteral("editButton") + suffix);
        connect(side.editButton, &QPushButton::clicked, this, &MorphologyDistForm::editMorphology);
        side.copyButton = new QPushButton(QStringLiteral("Copy"), this);
        side.copyButton->setObjectName(QStringLiteral("copyButton") + suffix);
        connect(side.copyButton, &QPushButton::clicked, this, &MorphologyDistForm::copyMorphology);
        side.newButton = new QPushButton(QStringLiteral("New"), this);
        side.newButton->setObjectName(QStringLiteral("newButton") + suffix);
        connect(side.newButton, &QPushButton::clicked, this, &MorphologyDistForm::newMorphology);
        side.view = new MorphologyView(this);
        side.view->setObjectName(QStringLiteral("morphologyView") + suffix);

        auto *buttons = new QHBoxLayout;
        buttons->addWidget(side.editButton);
        buttons->addWidget(side.copyButton);
        buttons->addWidget(side.newButton);
        auto *column = new QVBoxLayout;
        column->addWidget(side.combo);
        column->addLayout(buttons);
        column->addWidget(side.view);
        sidesRow->addLayout(column);
    }

    distLabel = new QLabel(this);
    distLabel->setObjectName(QStringLiteral("distLabel"));
    distLabel->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));

    // Measures random pairs until pressed again; kept out of the layout.
    checkButton = new QPushButton(QStringLiteral("Check algorithm"));
    checkButton->setObjectName(QStringLiteral("checkAlgorithmButton"));
    connect(checkButton, &QPushButton::clicked, this, &MorphologyDistForm::checkAlgorithmStartStop);

    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton, &QPushButton::clicked, this, &MorphologyDistForm::accept);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(sidesRow);
    layout->addWidget(distLabel, 0, Qt::AlignHCenter);
    layout->addLayout(closeRow);

    model = db->newOrderedTableModel(QStringLiteral("Morphology"), QStringLiteral("Name"));
    // Both combos share one model, so a refresh on one side's behalf resets the other's rows too;
    // reloadModel reselects its record.
    for (Side &side : sides) {
        side.combo->setModel(model);
        side.combo->setModelColumn(1);
    }
}

void MorphologyDistForm::readSettings()
{
    DialogSettings::read(this, QLatin1String(SettingsGroup), QSize(800, 700));
}

void MorphologyDistForm::writeSettings()
{
    DialogSettings::write(this, QLatin1String(SettingsGroup));
}

int MorphologyDistForm::senderSide() const
{
    // Only the first side's four widgets are checked; anything else, a null sender from a direct
    // call included, counts as index 1.
    const QObject *from = sender();
    const Side &first = sides[0];
    if (from == first.combo || from == first.editButton || from == first.copyButton
        || from == first.newButton)
        return 0;
    return 1;
}

void MorphologyDistForm::morphologyComboBoxChanged(int newIndex)
{
    // -1 comes with an empty or reset model; updating marks changes made by runForm or
    // reloadModel.
    if (newIndex == -1 || updating)
        return;
    const int side = senderSide();
    const int id = DB::getModelRowId(model, newIndex);
    const Morphology *shown = sides[side].view->morphology();
    // Reselecting the record already shown keeps the loaded object and its view.
    if (shown && shown->id() == id)
        return;
    showOnSide(side, new Morphology(id, db, false));
    updateDistValue();
}

void MorphologyDistForm::showOnSide(int side, Morphology *morphology)
{
    // The view switches before the old object is deleted, so it never holds a freed pointer.
    Morphology *before = sides[side].view->morphology();
    sides[side].view->setMorphology(morphology);
    delete before;
}

void MorphologyDistForm::editMorphology()
{
    const int side = senderSide();
    const Morphology *shown = sides[side].view->morphology();
    if (!shown)
        return;
    // A separate copy is edited, so a cancelled edit leaves the shown morphology as it was.
    runForm(side, new Morphology(*shown, true));
}

void MorphologyDistForm::copyMorphology()
{
    const int side = senderSide();
    const Morphology *shown = sides[side].view->morphology();
    if (!shown)
        return;
    auto *copy = new Morphology(*shown, false);
    copy->setName(copy->name() + QStringLiteral(" - copy"));
    runForm(side, copy);
}

void MorphologyDistForm::newMorphology()
{
    // New needs nothing shown on the side, so there is no empty check.
    runForm(senderSide(), new Morphology());
}

void MorphologyDistForm::runForm(int side, Morphology *morphology)
{
    // unique_ptr frees the object when editAndSaveMorphology returns 0; release passes it to the
    // view on success.
    std::unique_ptr<Morphology> edited(morphology);
    const int id = editAndSaveMorphology(morphology, db, this);
    if (id == 0)
        return;
    updating = true;
    // Both combos are reselected under updating, the other side by reloadModel and this one by the
    // next line, so neither reloads from db.
    reloadModel(sides[side].combo);
    sides[side].combo->setCurrentIndex(DB::findRow(model, id));
    updating = false;
    showOnSide(side, edited.release());
    // The other side may show an older copy of the record just saved.
    Side &other = sides[1 - side];
    // If both sides show record 7 and the left is edited, the right is reloaded so the distance
    // uses the saved values.
    if (other.view->morphology() && other.view->morphology()->id() == id)
        showOnSide(1 - side, new Morphology(id, db, false));
    updateDistValue();
}

void MorphologyDistForm::reloadModel(QComboBox *changed)
{
    db->refreshModel(model);
    for (Side &side : sides) {
        if (side.combo == changed)
            continue;
        const Morphology *shown = side.view->morphology();
        // Restores the flag as runForm set it, so a call from runForm does not clear it before
        // runForm's own setCurrentIndex.
        const bool wasUpdating = updating;
        updating = true;
        // A side showing nothing is set to -1, no selection.
        side.combo->setCurrentIndex(shown ? DB::findRow(model, shown->id()) : -1);
        updating = wasUpdating;
    }
}

void MorphologyDistForm::updateDistValue()
{
    // repaint draws the placeholder at once, as the distance is computed before the event loop
    // runs again.
    distLabel->setText(QStringLiteral("Calculating distance..."));
    repaint();
    const Morphology *first = sides[0].view->morphology();
    const Morphology *second = sides[1].view->morphology();
    if (first && second) {
        // Two decimals: a distance of 3.14159 reads 3.14 units.
        const double d = DistCalculator::calcMorphologyDist(first, second);
        distLabel->setText(QStringLiteral("The distance between the morphologies is %1 units")
                                   .arg(d, 0, 'f', 2));
    } else {
        distLabel->setText(
                QStringLiteral("Please, select two morphologies to calculate their distance"));
    }
}

void MorphologyDistForm::checkAlgorithmStartStop()
{
    // A second press only clears the flag; the queued checkAlgorithm sees it and stops
    // rescheduling.
    if (checking) {
        checking = false;
        return;
    }
    checking = true;
    checkAlgorithm();
}

void MorphologyDistForm::checkAlgorithm()
{
    if (!checking)
        return;
    // Draws of 0 to 32767, whatever the runtime's RAND_MAX.
    QComboBox *combo = (std::rand() & 0x7fff) < 16384 ? sides[1].combo : sides[0].combo;
    const int rows = combo->count();
    // The index change loads the row and recomputes the distance like a curator's choice; an empty
    // table picks nothing but the loop goes on.
    if (rows > 0)
        combo->setCurrentIndex(std::rand() % rows);
    // A zero timeout queues the next round after pending events, so the window stays responsive
    // and a stop press can arrive.
    QTimer::singleShot(0, this, &MorphologyDistForm::checkAlgorithm);
}

} // namespace KestrinLab
