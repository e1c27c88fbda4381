#include "ExpressionPatternsWidget.h"

#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "ExpressionPatternWidget.h"
#include "Morphology.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

namespace KestrinLab {

ExpressionPatternsWidget::ExpressionPatternsWidget(Morphology *morphology, DB *db, QWidget *parent)
    : QScrollArea(parent)
    , morphology(morphology)
    , db(db)
{
    setWidgetResizable(true);
    setFrameStyle(0);
    setAlignment(Qt::AlignLeft);

    m_box = new QGroupBox(tr("Expression Patterns"));
    m_box->setObjectName(QStringLiteral("patternsBox"));
    if (morphology) {
        // The first cards are shown whole as the dialog opens; a row of
        // thousands builds the others as they come into sight.
        const int builtAtOnce = 16;
        const QList<ExpressionPattern *> patterns = morphology->expressionPatterns();
        for (ExpressionPattern *pattern : patterns) {
            addPatternWidget(pattern,
                             m_patternWidgets.size() < builtAtOnce
                                     ? ExpressionPatternWidget::BuiltNow
                                     : ExpressionPatternWidget::BuiltWhenSeen);
        }
    }
    updateExpressionPatternWidgets();
    setWidget(m_box);
    connect(qApp, &QApplication::focusChanged, this, &ExpressionPatternsWidget::showFocusedCard);
}

void ExpressionPatternsWidget::showFocusedCard(QWidget *, QWidget *now)
{
    if (!now || !m_box->isAncestorOf(now))
        return;
    // Tab may enter a card from outside the row, or one that is built on
    // the way: it is shown once the row has its new layout.
    QPointer<QWidget> focused(now);
    QTimer::singleShot(0, this, [this, focused] {
        if (!focused || !m_box->isAncestorOf(focused))
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ensureWidgetVisible(focused, 10, 10);
    });
}

ExpressionPatternWidget *
ExpressionPatternsWidget::addPatternWidget(ExpressionPattern *pattern,
                                           ExpressionPatternWidget::Contents contents)
{
    auto *card = new ExpressionPatternWidget(pattern, db, nullptr, contents);
    connect(card, &ExpressionPatternWidget::copyMe, this,
            &ExpressionPatternsWidget::copyExpressionPatternWidget);
    connect(card, &ExpressionPatternWidget::removeMe, this,
            &ExpressionPatternsWidget::removeExpressionPattern);
    connect(card, &ExpressionPatternWidget::removeMeWidget, this,
            &ExpressionPatternsWidget::removeExpressionPatternWidget);
    connect(card, &ExpressionPatternWidget::newMe, this,
            &ExpressionPatternsWidget::newExpressionPatternWidget);
    connect(card, &ExpressionPatternWidget::viewCreated, this,
            &ExpressionPatternsWidget::limitViews);
    m_patternWidgets << card;
    return card;
}

void ExpressionPatternsWidget::updateExpressionPatternWidgets()
{
    // The cards are children of the box: deleting its layout leaves them.
    delete m_box->layout();
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < m_patternWidgets.size(); ++i) {
        const bool last = i == m_patternWidgets.size() - 1;
        layout->addWidget(m_patternWidgets.at(i), last ? 0 : 1);
        if (!last)
            layout->addSpacing(5);
    }
    if (!m_patternWidgets.isEmpty())
        layout->addStretch();
    m_box->setLayout(layout);
}

bool ExpressionPatternsWidget::isAcceptable()
{
    for (ExpressionPatternWidget *card : qAsConst(m_patternWidgets)) {
        if (!card->isAcceptable())
            return false;
    }
    return true;
}

void ExpressionPatternsWidget::morphologyChanged()
{
    for (ExpressionPatternWidget *card : qAsConst(m_patternWidgets))
        card->morphologyChanged();
}

void ExpressionPatternsWidget::runNewPattern(ExpressionPattern *pattern)
{
    bool accepted;
    {
        ExpressionPatternForm form(pattern, db, this);
        form.setModal(true);
        form.setFocus();
        accepted = form.exec() == QDialog::Accepted;
    }
    if (accepted) {
        morphology->addExpressionPattern(pattern);
        addPatternWidget(pattern, ExpressionPatternWidget::BuiltNow);
        updateExpressionPatternWidgets();
    } else {
        delete pattern;
    }
    QTimer::singleShot(100, this, &ExpressionPatternsWidget::scrollToBottom);
}

void ExpressionPatternsWidget::newExpressionPatternWidget()
{
    if (!morphology)
        return;
    runNewPattern(new ExpressionPattern(morphology));
}

void ExpressionPatternsWidget::copyExpressionPatternWidget(ExpressionPatternWidget *card)
{
    if (!morphology || !card)
        return;
    if (!card->pattern()->gene()) {
        QMessageBox::warning(this, QStringLiteral("ExpressionPattern is empty"),
                             QStringLiteral("An empty ExpressionPattern cannot be copied. Please, "
                                            "edit  the ExpressionPattern first before copying."),
                             QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    runNewPattern(new ExpressionPattern(*card->pattern(), morphology, false));
}

void ExpressionPatternsWidget::removeExpressionPattern(ExpressionPatternWidget *card)
{
    if (!m_patternWidgets.removeOne(card))
        return;
    ExpressionPattern *pattern = card->pattern();
    // The card goes first: it must not outlive what it shows.
    delete card;
    // Its row, if any, is erased with the morphology's next save.
    morphology->removeExpressionPattern(pattern);
    updateExpressionPatternWidgets();
}

void ExpressionPatternsWidget::removeExpressionPatternWidget(ExpressionPatternWidget *card)
{
    if (!m_patternWidgets.removeOne(card))
        return;
    delete card;
    updateExpressionPatternWidgets();
}

void ExpressionPatternsWidget::limitViews(ExpressionPatternWidget *created)
{
    // A drawing's view holds its canvas at four times the scene's size.
    const int maxViews = 16;
    int live = 0;
    for (ExpressionPatternWidget *card : qAsConst(m_patternWidgets)) {
        if (card->hasView())
            ++live;
    }
    if (live <= maxViews)
        return;
    const QRect sight = viewport()->rect();
    for (ExpressionPatternWidget *card : qAsConst(m_patternWidgets)) {
        if (live <= maxViews)
            break;
        if (card == created || !card->hasView())
            continue;
        const QRect place(card->mapTo(viewport(), QPoint(0, 0)), card->size());
        if (!place.intersects(sight)) {
            card->releaseView();
            --live;
        }
    }
}

void ExpressionPatternsWidget::scrollToBottom()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

} // namespace KestrinLab
