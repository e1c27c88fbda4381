/*
 * Shows one result set as a group box: the worm count, the regeneration period and the buttons in
 * a column, with one card per resultant morphology in a row beside them. Building can wait until
 * the box is first painted or focused, or until one of its widgets is asked for. Until then it
 * reserves the height of the last set built and applies morphology changes straight to its
 * records. Once built, it keeps the Tab chain through its boxes, buttons and cards, and passes
 * copy and remove requests to its owner through copyMe and removeMe.
 */
#include "ResultSetWidget.h"

#include "DoubleSpinBoxNoWheel.h"
#include "Morphology.h"
#include "ResultSet.h"
#include "ResultSetMorphologyList.h"
#include "ResultantMorphology.h"
#include "ResultantMorphologyWidget.h"
#include "SpinBoxNoWheel.h"
#include "TypeRegistry.h"
#include "builtWhenSeen.h"
#include "setTabChain.h"

#include <algorithm>

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace KestrinLab {

ResultSetWidget::ResultSetWidget(ResultSet *resultSet, int index, DB *db, QWidget *parent)
    : QGroupBox(parent)
    , resultSet(resultSet)
    , db(db)
{
    // A list of its own, with no Qt parent; the destructor deletes it.
    ownMorphologies = new ResultSetMorphologyList(db);
    morphologies = ownMorphologies;
    setIndex(index);
    build();
}

// Shares the list with the other sets and is not built here; painting or focus builds it later.
ResultSetWidget::ResultSetWidget(ResultSet *resultSet, int index, DB *db,
                                 ResultSetMorphologyList *morphologies, QWidget *parent)
    : QGroupBox(parent)
    , resultSet(resultSet)
    , db(db)
    , morphologies(morphologies)
{
    setIndex(index);
    // Reached by Tab until built; it then hands the focus on.
    setFocusPolicy(Qt::TabFocus);
}

ResultSetWidget::~ResultSetWidget()
{
    // The cards go before the list their combos show.
    qDeleteAll(cards);
    // Null when the list is shared, and deleting null does nothing.
    delete ownMorphologies;
}

namespace {

// The height of the last set built: every set has one row of cards, so the
// sets waiting to be seen take the same room.
int builtSetHeight = 0;

} // namespace

QSize ResultSetWidget::sizeHint() const
{
    // An unbuilt set asks only for the room it reserves, so a long column of them stays cheap to
    // lay out.
    if (built)
        return QGroupBox::sizeHint();
    return minimumSizeHint();
}

QSize ResultSetWidget::minimumSizeHint() const
{
    if (built)
        return QGroupBox::minimumSizeHint();
    // Before any set has been built, it reserves sixteen lines of text: with a font 15 pixels
    // high, that is 240.
    const int height = builtSetHeight > 0 ? builtSetHeight : fontMetrics().height() * 16;
    return QSize(QGroupBox::minimumSizeHint().width(), height);
}

void ResultSetWidget::paintEvent(QPaintEvent *event)
{
    QGroupBox::paintEvent(event);
    // Not from inside the paint: building moves and shows widgets.
    if (!built && !buildQueued) {
        buildQueued = true;
        QTimer::singleShot(0, this, &ResultSetWidget::ensureBuilt);
    }
}

void ResultSetWidget::focusInEvent(QFocusEvent *event)
{
    QGroupBox::focusInEvent(event);
    if (built)
        return;
    ensureBuilt();
    // The focus came to the empty box; once built, handFocusOn passes it along the new widgets.
    handFocusOn(event, focusOrder());
}

void ResultSetWidget::ensureBuilt()
{
    // Build happens once; the queued call may come after focus or a getter has already built it.
    if (built)
        return;
    build();
    // The new widgets take this box's place in the window's Tab chain.
    takeTabPlace(this, focusOrder());
    // Only in sight are cards built, children shown and layouts activated, so the size measured
    // next is the real one.
    if (isVisible()) {
        // Its cards are in sight with it.
        for (ResultantMorphologyWidget *card : qAsConst(cards))
            card->ensureBuilt();
        showBuiltChildren(this);
        if (QWidget *column = parentWidget()) {
            if (column->layout())
                column->layout()->activate();
        }
        layout()->activate();
    }
    // A hidden set only seeds the reserved height when none is known yet, since its measure is
    // less reliable.
    if (isVisible())
        noteHeight();
    else if (builtSetHeight == 0)
        builtSetHeight = QGroupBox::sizeHint().height();
}

// Measured as it is built in sight: before it is polished in its window a
// set measures a little otherwise.
void ResultSetWidget::noteHeight()
{
    // Read from QGroupBox itself, as this class's own hints return the reserve while unbuilt.
    const int height = QGroupBox::sizeHint().height();
    if (height == builtSetHeight)
        return;
    builtSetHeight = height;
    if (QWidget *column = parentWidget()) {
        for (auto *other :
             column->findChildren<ResultSetWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // Unbuilt siblings recompute their hints, so they reserve the new height.
            if (!other->built)
                other->updateGeometry();
        }
    }
}

QList<ResultantMorphologyWidget *> ResultSetWidget::cardWidgets() const
{
    // The getters build on demand, so callers always get real widgets; the cards are built too.
    const_cast<ResultSetWidget *>(this)->ensureBuilt();
    for (ResultantMorphologyWidget *card : cards)
        card->ensureBuilt();
    return cards;
}

SpinBoxNoWheel *ResultSetWidget::numEdit() const
{
    const_cast<ResultSetWidget *>(this)->ensureBuilt();
    return numBox;
}

DoubleSpinBoxNoWheel *ResultSetWidget::periodEdit() const
{
    const_cast<ResultSetWidget *>(this)->ensureBuilt();
    return periodBox;
}

QPushButton *ResultSetWidget::addButton() const
{
    const_cast<ResultSetWidget *>(this)->ensureBuilt();
    return addMorphologyButton;
}

void ResultSetWidget::build()
{
    built = true;

    numBox = new SpinBoxNoWheel;
    // At least one worm; a stored number below 1 shows as 1.
    numBox->setRange(1, 100000);
    numBox->setValue(resultSet->num());
    // A new set stores the number its box shows.
    if (resultSet->id() == 0 && resultSet->num() < numBox->minimum())
        resultSet->setNum(numBox->value());
    // Connected after setValue, so filling in the stored value does not write it back.
    connect(numBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &ResultSetWidget::nChanged);
    auto *numLabel = new QLabel(tr("Num worms:"));
    numLabel->setBuddy(numBox);

    periodBox = new DoubleSpinBoxNoWheel;
    periodBox->setRange(0, 100000);
    periodBox->setDecimals(2);
    periodBox->setValue(resultSet->regenPeriod());
    // Likewise connected only after the stored period is shown.
    connect(periodBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ResultSetWidget::regPeriodChanged);
    auto *periodLabel = new QLabel(tr("Reg. period (d):"));
    periodLabel->setBuddy(periodBox);

    addMorphologyButton = new QPushButton(tr("Add morph."));
    connect(addMorphologyButton, &QPushButton::clicked, this,
            &ResultSetWidget::addResultantMorphology);
    removeButton = new QPushButton(tr("Remove"));
    copyButton = new QPushButton(tr("Copy"));
    newButton = new QPushButton(tr("New"));
    connect(removeButton, &QPushButton::clicked, this, &ResultSetWidget::removeResultSet);
    connect(copyButton, &QPushButton::clicked, this, &ResultSetWidget::copyResultSet);
    connect(newButton, &QPushButton::clicked, this, &ResultSetWidget::newResultSet);

    auto *column = new QVBoxLayout;
    column->addWidget(numLabel);
    column->addWidget(numBox);
    column->addSpacing(5);
    column->addWidget(periodLabel);
    column->addWidget(periodBox);
    column->addSpacing(5);
    column->addWidget(addMorphologyButton);
    column->addSpacing(5);
    column->addStretch();
    column->addWidget(removeButton);
    column->addWidget(copyButton);
    column->addWidget(newButton);

    cardFrame = new QFrame;
    cardFrame->setFrameShape(QFrame::NoFrame);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(column);
    layout->addWidget(cardFrame, 1);

    // Highest frequency first; among equal ones the later record first.
    QList<ResultantMorphology *> ordered = resultSet->resultantMorphologies();
    std::reverse(ordered.begin(), ordered.end());
    // Example: records A 0.5, B 0.3, C 0.5 are reversed to C, B, A and sorted to C, A, B.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ResultantMorphology *a, const ResultantMorphology *b) {
                         return a->frequency() > b->frequency();
                     });
    for (ResultantMorphology *record : qAsConst(ordered))
        addCard(record);
    layoutCards();
}

QString ResultSetWidget::titleFor(int index)
{
    QString result = QStringLiteral("Result set");
    // A negative index leaves the plain title.
    if (index < 0)
        return result;
    // Spreadsheet letters: past Z come AA, AB, ...
    QString letters;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(QLatin1Char(char('A' + (n - 1) % 26))));
    return result + QLatin1Char(' ') + letters;
}

void ResultSetWidget::setIndex(int index)
{
    setTitle(titleFor(index));
}

void ResultSetWidget::addCard(ResultantMorphology *record)
{
    // Every card reads the same shared list.
    auto *card = new ResultantMorphologyWidget(record, db, morphologies);
    // A change from one card comes back through morphologyHasChanged and goes out to all cards;
    // the forwarding flag stops the echo.
    connect(this, &ResultSetWidget::morphologyChanged, card,
            &ResultantMorphologyWidget::morphologyHasChanged);
    connect(card, &ResultantMorphologyWidget::morphologyChanged, this,
            &ResultSetWidget::morphologyHasChanged);
    connect(card, &ResultantMorphologyWidget::removeMe, this,
            &ResultSetWidget::removeResultantMorphology);
    cards << card;
}

void ResultSetWidget::layoutCards()
{
    // The old layout goes, but the cards stay children of cardFrame; the new row follows the cards
    // list.
    delete cardFrame->layout();
    auto *row = new QHBoxLayout(cardFrame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    for (ResultantMorphologyWidget *card : qAsConst(cards))
        row->addWidget(card);
    row->addStretch();
    // A new card joins the window's Tab chain at its end.
    setTabChain(focusOrder(), TabChain::AsGiven);
}

QList<QWidget *> ResultSetWidget::focusOrder() const
{
    // Unbuilt, the box itself stands in for its widgets.
    if (!built)
        return {const_cast<ResultSetWidget *>(this)};
    QList<QWidget *> order {numBox,       periodBox,  addMorphologyButton,
                            removeButton, copyButton, newButton};
    for (const ResultantMorphologyWidget *card : cards)
        order << card->focusOrder();
    return order;
}

void ResultSetWidget::morphologyHasChanged(int morphologyId)
{
    // A card answering the signal below must not send it round again.
    if (forwarding)
        return;
    if (!built) {
        // What a card would do: a record on the changed morphology reads it
        // again, so the set saves and later shows what the library holds.
        if (morphologyId <= 0)
            return;
        for (ResultantMorphology *record : resultSet->resultantMorphologies()) {
            const Morphology *current = record->morphology();
            if (current && current->id() == morphologyId)
                record->setMorphology(new Morphology(morphologyId, db, false));
        }
        return;
    }
    forwarding = true;
    emit morphologyChanged(morphologyId);
    forwarding = false;
}

void ResultSetWidget::nChanged(int value)
{
    resultSet->setNum(value);
}

void ResultSetWidget::regPeriodChanged(double value)
{
    resultSet->setRegenPeriod(value);
}

void ResultSetWidget::copyResultSet()
{
    emit copyMe(this);
}

void ResultSetWidget::removeResultSet()
{
    emit removeMe(this);
}

void ResultSetWidget::addResultantMorphology()
{
    // A new card starts on the registry's wild-type worm.
    ResultantMorphology *record
            = resultSet->addResultantMorphology(TypeRegistry::instance()->wildTypeMorphology(db));
    addCard(record);
    layoutCards();
}

void ResultSetWidget::removeResultantMorphology(ResultantMorphologyWidget *resMorWidget)
{
    // A card not in the list is ignored, so a second request from it does nothing.
    if (!cards.removeOne(resMorWidget))
        return;
    resultSet->removeResultantMorphology(resMorWidget->record());
    // Asked for by the card itself, from inside its own slot.
    resMorWidget->hide();
    resMorWidget->deleteLater();
    layoutCards();
}

bool ResultSetWidget::isAcceptable()
{
    // From the records: a set not yet built has no cards, and every card
    // writes its record at once.
    const QList<ResultantMorphology *> records = resultSet->resultantMorphologies();
    if (records.isEmpty()) {
        QMessageBox::warning(this, tr("No morphology defined"),
                             tr("The resultant  morphologies of a result set cannot be left blank. "
                                "Please, specify the resultant morphologies for the result set."),
                             QMessageBox::Ok, QMessageBox::Ok);
        // addButton() builds the set if needed, so the focus has a widget to land on.
        addButton()->setFocus();
        return false;
    }
    double sum = 0;
    for (const ResultantMorphology *record : records)
        sum += record->frequency();
    // A tolerance of 0.001 allows rounding: three frequencies of 0.333 add up to 0.999 and pass.
    if (sum >= 0.999 && sum <= 1.001)
        return true;
    QMessageBox::warning(this, tr("Wrong frequencies"),
                         tr("The frequencies of the resultant morphologies of a result set should "
                            "sum 1. Please, adjust the frequencies to sum 1."),
                         QMessageBox::Ok, QMessageBox::Ok);
    addButton()->setFocus();
    return false;
}

} // namespace KestrinLab
