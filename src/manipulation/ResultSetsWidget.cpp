/*
 * Stacks one result set widget per result set of the experiment in a scroll area, shortest
 * regeneration period first, and gives every set the same morphology list. addSetWidget makes each
 * set widget and wires its copy, remove and new requests and its morphology changes to this
 * widget. updateResultsWidgets must follow every change to the list of sets: it rebuilds the
 * column, renumbers the titles and resets the Tab chain. A morphology change from any set is sent
 * back to all sets, and the forwarding flag stops the echo.
 */
#include "ResultSetsWidget.h"

#include "Experiment.h"
#include "ResultSet.h"
#include "ResultSetMorphologyList.h"
#include "ResultSetWidget.h"
#include "setTabChain.h"

#include <algorithm>

#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace KestrinLab {

ResultSetsWidget::ResultSetsWidget(Experiment *experiment, DB *db, QWidget *parent)
    : QScrollArea(parent)
    , experiment(experiment)
    , db(db)
{
    morphologies = new ResultSetMorphologyList(db, this);
    container = new QWidget;
    // Shortest period first; among equal periods the later set first.
    QList<ResultSet *> ordered = experiment->resultSets();
    // Reversing before a stable sort is what puts the later of two equal periods first: sets X(2),
    // Y(1), Z(2) reverse to Z, Y, X and sort to Y, Z, X.
    std::reverse(ordered.begin(), ordered.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const ResultSet *a, const ResultSet *b) {
        return a->regenPeriod() < b->regenPeriod();
    });
    for (ResultSet *resultSet : qAsConst(ordered))
        addSetWidget(resultSet);
    // The top set is built now, the others as they come into sight.
    if (!setWidgets.isEmpty())
        setWidgets.first()->ensureBuilt();
    updateResultsWidgets();
    setWidget(container);
    setWidgetResizable(true);
    setFrameStyle(0);
    // Tab goes to the sets' fields, which scroll into sight.
    setFocusPolicy(Qt::NoFocus);
}

ResultSetsWidget::~ResultSetsWidget()
{
    // The cards go before the list their combos show.
    delete takeWidget();
}

ResultSetWidget *ResultSetsWidget::addSetWidget(ResultSet *resultSet)
{
    // The index is the list's size, the place the set will take at the end; the widget gets its
    // parent when the column adds it.
    auto *setWidget = new ResultSetWidget(resultSet, setWidgets.size(), db, morphologies);
    connect(this, &ResultSetsWidget::morphologyChanged, setWidget,
            &ResultSetWidget::morphologyHasChanged);
    connect(setWidget, &ResultSetWidget::morphologyChanged, this,
            &ResultSetsWidget::morphologyHasChanged);
    connect(setWidget, &ResultSetWidget::copyMe, this, &ResultSetsWidget::copyResultSet);
    connect(setWidget, &ResultSetWidget::removeMe, this, &ResultSetsWidget::removeResultSet);
    connect(setWidget, &ResultSetWidget::newResultSet, this, &ResultSetsWidget::newResultSet);
    setWidgets << setWidget;
    return setWidget;
}

void ResultSetsWidget::updateResultsWidgets()
{
    // Deleting the layout leaves the set widgets alive as children of the container, so they can
    // be added again below.
    delete container->layout();
    if (setWidgets.isEmpty()) {
        // With no sets left a fresh one is made; the call below then finds the list non-empty and
        // recurses only once.
        addSetWidget(experiment->newResultSet())->ensureBuilt();
        updateResultsWidgets();
        // Delayed so the new layout has grown the scroll bar's range before scrolling to its end.
        QTimer::singleShot(100, this, &ResultSetsWidget::scrollToBottom);
        return;
    }
    auto *column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    for (int i = 0; i < setWidgets.size(); ++i) {
        column->addWidget(setWidgets.at(i));
        // A lone set is given -1 rather than 0; with two or more, each gets its position.
        setWidgets.at(i)->setIndex(setWidgets.size() == 1 ? -1 : i);
    }
    setTabChain(focusOrder(), TabChain::AsGiven);
}

QList<QWidget *> ResultSetsWidget::focusOrder() const
{
    QList<QWidget *> order;
    for (const ResultSetWidget *setWidget : setWidgets)
        order << setWidget->focusOrder();
    return order;
}

void ResultSetsWidget::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ResultSetsWidget::newResultSet()
{
    // Built at once: it is scrolled to.
    addSetWidget(experiment->newResultSet())->ensureBuilt();
    updateResultsWidgets();
    QTimer::singleShot(100, this, &ResultSetsWidget::scrollToBottom);
}

void ResultSetsWidget::copyResultSet(ResultSetWidget *resultSetWidget)
{
    // A request from a widget no longer in the list is ignored.
    if (!setWidgets.contains(resultSetWidget))
        return;
    addSetWidget(experiment->copyResultSet(resultSetWidget->record()))->ensureBuilt();
    updateResultsWidgets();
    QTimer::singleShot(100, this, &ResultSetsWidget::scrollToBottom);
}

void ResultSetsWidget::removeResultSet(ResultSetWidget *resultSetWidget)
{
    // Only a set still in the list is removed; if it was the last one, updateResultsWidgets makes
    // a new one.
    if (!setWidgets.removeOne(resultSetWidget))
        return;
    experiment->removeResultSet(resultSetWidget->record());
    // Asked for by the set widget itself, from inside its own slot.
    resultSetWidget->hide();
    resultSetWidget->deleteLater();
    updateResultsWidgets();
}

void ResultSetsWidget::morphologyHasChanged(int morphologyId)
{
    // The emit reaches every set, the sender included, and a set may report the change again; the
    // flag drops that echo.
    if (forwarding)
        return;
    forwarding = true;
    emit morphologyChanged(morphologyId);
    forwarding = false;
}

bool ResultSetsWidget::isAcceptable()
{
    if (setWidgets.isEmpty()) {
        QMessageBox::warning(this, tr("No results defined"),
                             tr("The results of an experiment cannot be left blank. Please, "
                                "specify the results for the experiment."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return false;
    }
    QList<double> periods;
    for (ResultSetWidget *setWidget : qAsConst(setWidgets)) {
        // The first set that refuses has shown its own warning, and no later set is checked.
        if (!setWidget->isAcceptable())
            return false;
        const double period = setWidget->record()->regenPeriod();
        // Periods are compared exactly; the first repeated value stops the check.
        if (periods.contains(period)) {
            QMessageBox::warning(this, tr("Regeneration period duplicated"),
                                 tr("Two result sets cannot have the same regeneration period. "
                                    "Please, specify different regeneration periods for every  "
                                    "result set."),
                                 QMessageBox::Ok, QMessageBox::Ok);
            return false;
        }
        periods << period;
    }
    return true;
}

} // namespace KestrinLab
