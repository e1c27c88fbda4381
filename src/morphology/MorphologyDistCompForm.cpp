/*
 * Builds a window that loads one reference morphology from the database, measures its distance to
 * every morphology in the name-ordered Morphology table, and draws them left to right by ascending
 * distance, each with a label. The combo box, fed by the table model, drives the reference: a new
 * index loads a fresh Morphology, swaps it into referenceView and reruns updateComparison. Edit,
 * Copy and New pass a Morphology to editAndSaveMorphology and, once it is saved, refresh the
 * model, reselect its row and show the edited object as the reference. The form owns the
 * reference, every compared morphology and the model, and frees them in the destructor.
 */
#include "MorphologyDistCompForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "DistCalculator.h"
#include "ImageSaver.h"
#include "Morphology.h"
#include "MorphologyItem.h"
#include "MorphologyView.h"
#include "disconnectChildren.h"
#include "editAndSaveMorphology.h"
#include "setTabChain.h"

#include <cmath>
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// Group name under which DialogSettings stores this dialog's settings.
const char *const SettingsGroup = "MorphologyDistCompForm";

} // namespace

MorphologyDistCompForm::MorphologyDistCompForm(DB *db, QWidget *parent)
    : QDialog(parent)
    , db(db)
{
    // createWidgets binds the combo's model, which can already run the first comparison; if the
    // curator aborted it, settings are not read and settingsRead stays false.
    createWidgets();
    if (!aborted)
        readSettings();
}

MorphologyDistCompForm::~MorphologyDistCompForm()
{
    disconnectChildren(this);
    // A dialog never shown has no size of the curator's to keep.
    if (settingsRead)
        writeSettings();
    // The form owns the reference: the view is cleared before the object is deleted, so it never
    // holds a freed pointer.
    Morphology *reference = referenceView->morphology();
    referenceView->clear();
    delete reference;
    // Frees the compared morphologies only after the scene items drawing them are gone.
    clearComparison();
    delete model;
}

void MorphologyDistCompForm::createWidgets()
{
    // Qt::Window makes the dialog a normal top-level window.
    setWindowFlags(Qt::Window);
    resize(800, 700);
    setWindowTitle(tr("Morphology distance comparator"));

    auto *buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // Close emits rejected; it is routed to accept, so closing counts as accepting the dialog.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &MorphologyDistCompForm::accept);

    combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("morphologyCombo"));
    connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MorphologyDistCompForm::morphologyComboBoxChanged);
    auto *editButton = new QPushButton(QStringLiteral("Edit"), this);
    editButton->setObjectName(QStringLiteral("editButton"));
    connect(editButton, &QPushButton::clicked, this, &MorphologyDistCompForm::editMorphology);
    auto *copyButton = new QPushButton(QStringLiteral("Copy"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    connect(copyButton, &QPushButton::clicked, this, &MorphologyDistCompForm::copyMorphology);
    auto *newButton = new QPushButton(QStringLiteral("New"), this);
    newButton->setObjectName(QStringLiteral("newButton"));
    connect(newButton, &QPushButton::clicked, this, &MorphologyDistCompForm::newMorphology);
    referenceView = new MorphologyView(this);
    referenceView->setObjectName(QStringLiteral("referenceView"));

    comparisonView = new QGraphicsView(this);
    comparisonView->setObjectName(QStringLiteral("comparisonView"));
    scene = new QGraphicsScene(this);
    comparisonView->setScene(scene);
    comparisonView->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                   | QPainter::SmoothPixmapTransform);
    // Flips the y axis so worms are drawn with y growing upward; the labels are flipped back in
    // updateComparison.
    comparisonView->scale(1, -1);
    auto *saveImageAct = new QAction(QIcon(QStringLiteral(":/Images/silkicons/picture_save.png")),
                                     tr("Save image..."), this);
    saveImageAct->setObjectName(QStringLiteral("saveImageAct"));
    connect(saveImageAct, &QAction::triggered, this, &MorphologyDistCompForm::saveCompImage);
    comparisonView->addAction(saveImageAct);
    // The right-click menu of the comparison view lists the view's own actions, here only Save
    // image.
    comparisonView->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(editButton);
    buttons->addWidget(copyButton);
    buttons->addWidget(newButton);
    auto *left = new QVBoxLayout;
    left->addWidget(combo);
    left->addLayout(buttons);
    left->addWidget(referenceView);
    auto *row = new QHBoxLayout;
    row->addLayout(left);
    row->addWidget(comparisonView);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttonBox);
    setTabChain(
            {combo, editButton, copyButton, newButton, referenceView, comparisonView, buttonBox},
            TabChain::WithInsides);

    // Rows come ordered by Name; the combo shows column 1, and getModelRowId reads a row's record
    // id.
    model = db->newOrderedTableModel(QStringLiteral("Morphology"), QStringLiteral("Name"));
    // Selecting the first row loads the reference and runs the first
    // comparison while the dialog is built.
    combo->setModel(model);
    combo->setModelColumn(1);
}

void MorphologyDistCompForm::readSettings()
{
    DialogSettings::read(this, QLatin1String(SettingsGroup), QSize(800, 700));
    // Lets the destructor write back the geometry only when it was read.
    settingsRead = true;
}

void MorphologyDistCompForm::writeSettings()
{
    DialogSettings::write(this, QLatin1String(SettingsGroup));
}

void MorphologyDistCompForm::morphologyComboBoxChanged(int newIndex)
{
    // -1 comes with an empty or reset model; updating is set by runForm while it reselects a row
    // itself.
    if (newIndex == -1 || updating)
        return;
    const int id = DB::getModelRowId(model, newIndex);
    const Morphology *shown = referenceView->morphology();
    // Reselecting the record already shown keeps the loaded object instead of loading it again.
    if (shown && shown->id() == id)
        return;
    // Each selection loads the record anew from db.
    showReference(new Morphology(id, db, false));
    updateComparison();
}

void MorphologyDistCompForm::showReference(Morphology *morphology)
{
    // The view is given the new object before the old one is deleted, so it never points at freed
    // memory.
    Morphology *before = referenceView->morphology();
    referenceView->setMorphology(morphology);
    delete before;
}

void MorphologyDistCompForm::editMorphology()
{
    // A separate copy is edited, so a cancelled edit leaves the reference as it was; with no
    // reference there is nothing to edit.
    if (const Morphology *shown = referenceView->morphology())
        runForm(new Morphology(*shown, true));
}

void MorphologyDistCompForm::copyMorphology()
{
    const Morphology *shown = referenceView->morphology();
    if (!shown)
        return;
    auto *copy = new Morphology(*shown, false);
    // A copy of a morphology named Round is offered as Round - copy.
    copy->setName(copy->name() + QStringLiteral(" - copy"));
    runForm(copy);
}

void MorphologyDistCompForm::newMorphology()
{
    runForm(new Morphology());
}

void MorphologyDistCompForm::runForm(Morphology *morphology)
{
    // unique_ptr frees the object on the early return; on success release hands it to
    // showReference, making the form its owner.
    std::unique_ptr<Morphology> edited(morphology);
    const int id = editAndSaveMorphology(morphology, db, this);
    // An id of 0 ends here: the edited object is freed and reference and comparison stay as they
    // were.
    if (id == 0)
        return;
    // Refreshing and reselecting can fire currentIndexChanged; with updating set,
    // morphologyComboBoxChanged ignores it, so the saved record is not loaded a second time.
    updating = true;
    db->refreshModel(model);
    combo->setCurrentIndex(DB::findRow(model, id));
    updating = false;
    // The saved object itself becomes the reference, not a reload from db.
    showReference(edited.release());
    updateComparison();
}

void MorphologyDistCompForm::clearComparison()
{
    // Scene items go first, since the worm items refer to morphologies deleted just below.
    scene->clear();
    comparisonView->viewport()->update();
    qDeleteAll(comparedMorphologies);
    comparedMorphologies.clear();
}

void MorphologyDistCompForm::updateComparison()
{
    // The progress runs from 0 to n, one step per table row; it is window-modal and shows only if
    // the work lasts over 500 ms.
    const int n = model->rowCount();
    QProgressDialog progress(QStringLiteral("Comparing worms..."), QStringLiteral("Abort"), 0, n,
                             parentWidget());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);

    clearComparison();
    const Morphology *reference = referenceView->morphology();
    // With no reference the scene stays empty.
    if (!reference)
        return;
    for (int i = 0; i < n; ++i) {
        // Every row is loaded and compared, the reference's own record included.
        auto *morphology = new Morphology(DB::getModelRowId(model, i), db, false);
        const double d = DistCalculator::calcMorphologyDist(reference, morphology);
        // QMultiMap puts a new entry before those of equal distance: among
        // equals the one compared later comes first.
        comparedMorphologies.insert(d, morphology);
        progress.setValue(i);
        if (progress.wasCanceled()) {
            // On abort the map holds only the morphologies compared so far and nothing is drawn.
            aborted = true;
            return;
        }
    }
    // Reaching the maximum closes the progress window.
    progress.setValue(n);

    // Worms go left to right from x = 20, each centred in its own width with 30 units between:
    // widths 100 and 60 give centres 70 and 180.
    qreal x = 20;
    // Keeps the smallest scene y of any worm, starting at 0, so it is never positive.
    int labelsTop = 0;
    QList<QGraphicsTextItem *> labels;
    for (auto it = comparedMorphologies.cbegin(); it != comparedMorphologies.cend(); ++it) {
        auto *worm = new MorphologyItem(it.value(), nullptr, false, false);
        // Centring on its bounding rect makes setPos place the worm's middle at x + w / 2.
        worm->centerOnBoundingRect();
        const qreal w = worm->boundingRect().width();
        worm->setPos(x + w / 2, 0);
        scene->addItem(worm);

        auto *label = new QGraphicsTextItem(QStringLiteral("%1").arg(it.key(), 0, 'f', 2));
        // Undoes the view's y flip so the text reads upright.
        label->setTransform(QTransform::fromScale(1, -1), true);
        label->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
        label->setPos(x + w / 2 - label->boundingRect().width() / 2, 0);
        scene->addItem(label);
        labels << label;

        const qreal top = worm->sceneBoundingRect().top();
        // Non-finite tops are skipped, as converting such a value to int is undefined.
        if (std::isfinite(top) && int(top) < labelsTop)
            labelsTop = int(top);
        x += w + 30;
    }
    // The labels stand on one line at the lowest edge of the lowest worm.
    for (QGraphicsTextItem *label : qAsConst(labels))
        label->moveBy(0, labelsTop);
}

void MorphologyDistCompForm::saveCompImage()
{
    ImageSaver::saveScene(scene, true, nullptr);
}

} // namespace KestrinLab
