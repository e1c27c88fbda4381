#include "ResultantMorphologyWidget.h"

#include "ComboBoxNoWheel.h"
#include "DB.h"
#include "DoubleSpinBoxNoWheel.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "MorphologyView.h"
#include "ResultSetMorphologyList.h"
#include "ResultantMorphology.h"
#include "builtWhenSeen.h"
#include "submitOrReport.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTimer>
#include <QVBoxLayout>

namespace KestrinLab {

ResultantMorphologyWidget::ResultantMorphologyWidget(ResultantMorphology *resultantMorphology,
                                                     DB *db, QWidget *parent)
    : QGroupBox(parent)
    , resultantMorphology(resultantMorphology)
    , db(db)
{
    ownMorphologies = new ResultSetMorphologyList(db);
    morphologies = ownMorphologies;
    build();
}

ResultantMorphologyWidget::ResultantMorphologyWidget(ResultantMorphology *resultantMorphology,
                                                     DB *db, ResultSetMorphologyList *morphologies,
                                                     QWidget *parent)
    : QGroupBox(parent)
    , resultantMorphology(resultantMorphology)
    , db(db)
    , morphologies(morphologies)
{
    // Reached by Tab until built; it then hands the focus on.
    setFocusPolicy(Qt::TabFocus);
}

namespace {

// The size of the last card built: every card holds the same fields, so the
// cards waiting to be seen take the same room.
QSize builtCardSize;

} // namespace

QSize ResultantMorphologyWidget::sizeHint() const
{
    if (built)
        return QGroupBox::sizeHint();
    return minimumSizeHint();
}

QSize ResultantMorphologyWidget::minimumSizeHint() const
{
    if (built)
        return QGroupBox::minimumSizeHint();
    if (builtCardSize.isValid())
        return builtCardSize;
    return QSize(fontMetrics().averageCharWidth() * 24, fontMetrics().height() * 12);
}

void ResultantMorphologyWidget::paintEvent(QPaintEvent *event)
{
    QGroupBox::paintEvent(event);
    // Not from inside the paint: building moves and shows widgets.
    if (!built && !buildQueued) {
        buildQueued = true;
        QTimer::singleShot(0, this, &ResultantMorphologyWidget::ensureBuilt);
    }
}

void ResultantMorphologyWidget::focusInEvent(QFocusEvent *event)
{
    QGroupBox::focusInEvent(event);
    if (built)
        return;
    ensureBuilt();
    handFocusOn(event, focusOrder());
}

void ResultantMorphologyWidget::ensureBuilt()
{
    if (built)
        return;
    build();
    takeTabPlace(this, focusOrder());
    if (isVisible()) {
        showBuiltChildren(this);
        layout()->activate();
    }
    builtCardSize = QGroupBox::sizeHint();
}

ComboBoxNoWheel *ResultantMorphologyWidget::combo() const
{
    const_cast<ResultantMorphologyWidget *>(this)->ensureBuilt();
    return morphologyCombo;
}

DoubleSpinBoxNoWheel *ResultantMorphologyWidget::frequencyEdit() const
{
    const_cast<ResultantMorphologyWidget *>(this)->ensureBuilt();
    return frequencyBox;
}

void ResultantMorphologyWidget::build()
{
    built = true;
    // A card made after a save (the built-in worm stored by "Add morph.")
    // lists what the library holds now.
    morphologies->refreshIfChanged();
    morphologyCombo = new ComboBoxNoWheel;
    morphologyCombo->setMinimumContentsLength(5);
    // Sized by that length, not by measuring every morphology name.
    morphologyCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Given its model, a combo selects the first row: that must not reach
    // the record, so the combo is heard only once it shows the record's own.
    updatingCombo = true;
    morphologyCombo->setModel(morphologies->model());
    morphologyCombo->setModelColumn(1);
    morphologyCombo->setCurrentIndex(morphologies->rowOf(recordMorphologyId()));
    updatingCombo = false;
    connect(morphologyCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ResultantMorphologyWidget::morphologyComboBoxChanged);
    connect(morphologies, &ResultSetMorphologyList::refreshed, this,
            &ResultantMorphologyWidget::showRecordRow);

    morphologyCombo->setObjectName(QStringLiteral("cardMorphologyCombo"));
    morphologyView = new MorphologyView;
    morphologyView->setObjectName(QStringLiteral("cardMorphologyView"));
    morphologyView->setMinimumHeight(100);
    // Drawn when first painted: of thousands of cards few are ever seen.
    morphologyView->viewport()->installEventFilter(this);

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
    delete ownMorphologies;
}

int ResultantMorphologyWidget::recordMorphologyId() const
{
    const Morphology *morphology = resultantMorphology->morphology();
    return morphology ? morphology->id() : 0;
}

// The list was read again: the combo shows the record's row, and the record
// keeps its morphology.
void ResultantMorphologyWidget::showRecordRow()
{
    const bool updating = updatingCombo;
    updatingCombo = true;
    morphologyCombo->setCurrentIndex(morphologies->rowOf(recordMorphologyId()));
    updatingCombo = updating;
}

QList<QWidget *> ResultantMorphologyWidget::focusOrder() const
{
    if (!built)
        return {const_cast<ResultantMorphologyWidget *>(this)};
    return {morphologyCombo, morphologyView, editButton,  copyButton,
            newButton,       frequencyBox,   removeButton};
}

MorphologyView *ResultantMorphologyWidget::view() const
{
    const_cast<ResultantMorphologyWidget *>(this)->ensureBuilt();
    const_cast<ResultantMorphologyWidget *>(this)->drawView();
    return morphologyView;
}

void ResultantMorphologyWidget::drawView()
{
    if (viewDrawn)
        return;
    viewDrawn = true;
    showRecordMorphology();
}

bool ResultantMorphologyWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !viewDrawn && morphologyView
        && watched == morphologyView->viewport())
        drawView();
    return QGroupBox::eventFilter(watched, event);
}

// Until the view is drawn it shows nothing, so it never points at a
// morphology the record has let go of.
void ResultantMorphologyWidget::showRecordMorphology()
{
    if (!viewDrawn)
        return;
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
    if (index == -1 || updatingCombo || morphologies->isRefreshing())
        return;
    const int id = morphologies->idAt(index);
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
    const int currentId = morphologies->idAt(morphologyCombo->currentIndex());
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
    morphologies->refresh();
    morphologyCombo->setCurrentIndex(morphologies->rowOf(id));
    // The view lets go of the old morphology before the record deletes it.
    if (viewDrawn)
        morphologyView->setMorphology(morphology);
    resultantMorphology->setMorphology(morphology);
    emit morphologyChanged(id);
    updatingCombo = false;
}

void ResultantMorphologyWidget::morphologyHasChanged(int morphologyId)
{
    if (updatingCombo)
        return;
    if (!built) {
        // What the built card would do to its record; the list is read
        // again when the card is built.
        Morphology *current = resultantMorphology->morphology();
        if (current && morphologyId > 0 && current->id() == morphologyId)
            resultantMorphology->setMorphology(new Morphology(morphologyId, db, false));
        return;
    }
    // The list is the editor's: the first card told reads it again.
    updatingCombo = true;
    morphologies->refreshIfChanged();
    updatingCombo = false;
    Morphology *current = resultantMorphology->morphology();
    morphologyCombo->setCurrentIndex(morphologies->rowOf(recordMorphologyId()));
    if (current && morphologyId > 0 && current->id() == morphologyId) {
        auto *reloaded = new Morphology(morphologyId, db, false);
        if (viewDrawn)
            morphologyView->setMorphology(reloaded);
        resultantMorphology->setMorphology(reloaded);
    }
}

void ResultantMorphologyWidget::removeResultantMorphology()
{
    emit removeMe(this);
}

} // namespace KestrinLab
