/*
 * Lays out a morphology's expression patterns as a scrollable horizontal row of cards while making
 * as few of them as it can. m_patterns and m_cards run parallel by index, and each entry stays
 * null until needed. Each run of unmade cards is covered by one focusable placeholder as wide as
 * the cards it stands for, and m_entries records which indices each layout item covers.
 * updateExpressionPatternWidgets rebuilds the layout, entries and Tab chain after any card is made
 * or removed, then queues makeCardsInSight. That makes the cards whose places lie inside the
 * viewport, as it also does after a scroll, resize or show. Placeholders reached by Tab make the
 * card at their near end, and limitViews frees drawing views out of sight. The new, copy and
 * remove slots keep the morphology, m_patterns and m_cards in step.
 */
#include "ExpressionPatternsWidget.h"

#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "ExpressionPatternWidget.h"
#include "Morphology.h"
#include "setTabChain.h"

#include <utility>

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace KestrinLab {

namespace {

// Between two cards, besides the layout's own spacing.
const int cardSpacing = 5;

} // namespace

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
    // A negative style metric is taken as 0 so card arithmetic never shrinks the step.
    m_gap = qMax(0,
                 m_box->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, m_box));
    if (morphology) {
        // The patterns themselves are made as their cards are, or a check
        // or a change of the row needs them.
        for (int i = 0, count = morphology->expressionPatternCount(); i < count; ++i)
            m_patterns << nullptr;
        m_cards.fill(nullptr, m_patterns.size());
        // The first card sizes the row. The others in sight are built as
        // the dialog shows, before it paints; the rest are made as they come
        // into sight.
        if (!m_patterns.isEmpty())
            makeCard(0, ExpressionPatternWidget::BuiltNow);
    }
    // The layout is built even with no morphology, so the box always has one.
    updateExpressionPatternWidgets();
    setWidget(m_box);
    // Every focus change in the application reaches this slot; only those inside the box act.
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
        // Pending layout requests are flushed so a card built on the way has its final geometry
        // before ensureWidgetVisible scrolls to it with 10 px margins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ensureWidgetVisible(focused, 10, 10);
    });
}

ExpressionPatternWidget *
ExpressionPatternsWidget::makeCard(int index, ExpressionPatternWidget::Contents contents)
{
    // A card already made is returned as it is, and the requested contents are then ignored.
    if (ExpressionPatternWidget *made = m_cards.at(index))
        return made;
    // The card becomes a child of the box but is not in the layout until
    // updateExpressionPatternWidgets runs, which every caller does.
    auto *card = new ExpressionPatternWidget(patternAt(index), db, m_box, contents);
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
    m_cards[index] = card;
    return card;
}

ExpressionPattern *ExpressionPatternsWidget::patternAt(int index)
{
    // Until the row first changes, its places are the morphology's.
    ExpressionPattern *pattern = m_patterns.at(index);
    if (!pattern) {
        // The lookup by index is right only while m_patterns mirrors the morphology's order, which
        // is why makeAllPatterns runs before any change to the row.
        pattern = morphology->expressionPattern(index);
        m_patterns[index] = pattern;
    }
    return pattern;
}

void ExpressionPatternsWidget::makeAllPatterns()
{
    if (!morphology || m_patternsMade)
        return;
    // Afterwards m_patterns holds the morphology's whole list and patternAt never asks the
    // morphology again; m_patternsMade makes this run once.
    m_patterns = morphology->expressionPatterns();
    m_patternsMade = true;
}

QWidget *ExpressionPatternsWidget::newPlaceHolder()
{
    auto *holder = new QWidget(m_box);
    holder->setObjectName(QStringLiteral("unseenCards"));
    // Tab can stop on a placeholder, and the event filter turns that focus into a made card; mouse
    // events pass through to the box.
    holder->setFocusPolicy(Qt::TabFocus);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    holder->installEventFilter(this);
    return holder;
}

ExpressionPatternWidget *ExpressionPatternsWidget::card(int index)
{
    if (index < 0 || index >= m_cards.size())
        return nullptr;
    if (ExpressionPatternWidget *made = m_cards.at(index))
        return made;
    // The new card is unbuilt, and the layout is rebuilt so it splits the placeholder that covered
    // its index.
    ExpressionPatternWidget *made = makeCard(index, ExpressionPatternWidget::BuiltWhenSeen);
    updateExpressionPatternWidgets();
    return made;
}

ExpressionPatternWidget *ExpressionPatternsWidget::madeCard(int index) const
{
    return index >= 0 && index < m_cards.size() ? m_cards.at(index) : nullptr;
}

int ExpressionPatternsWidget::madeCount() const
{
    // Each null place is a card not yet made.
    return int(m_cards.size() - m_cards.count(nullptr));
}

QList<ExpressionPatternWidget *> ExpressionPatternsWidget::patternWidgets()
{
    bool made = false;
    // All missing cards are made before a single layout rebuild, so every pointer returned is
    // non-null.
    for (int i = 0; i < m_cards.size(); ++i) {
        if (!m_cards.at(i)) {
            makeCard(i, ExpressionPatternWidget::BuiltWhenSeen);
            made = true;
        }
    }
    if (made)
        updateExpressionPatternWidgets();
    return m_cards.toList();
}

int ExpressionPatternsWidget::cardStep() const
{
    // Example: with cardWidth 250, cardSpacing 5 and a gap of 6, each card starts 261 px after the
    // one before.
    return ExpressionPatternWidget::cardWidth + cardSpacing + m_gap;
}

int ExpressionPatternsWidget::entryAt(int index) const
{
    // Entries cover the row in order.
    int low = 0;
    // Entries cover the indices in increasing order without gaps, so a binary search finds the one
    // holding index; e.g. entries 0–0, 1–9 and 10–10 find index 4 in the middle entry, and an
    // index outside the row gives -1.
    int high = int(m_entries.size()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const Entry &entry = m_entries.at(middle);
        if (index < entry.first)
            high = middle - 1;
        else if (index > entry.last)
            low = middle + 1;
        else
            return middle;
    }
    return -1;
}

QRect ExpressionPatternsWidget::cardGeometry(int index) const
{
    const int at = entryAt(index);
    if (at < 0)
        return QRect();
    const Entry &entry = m_entries.at(at);
    const QRect place = entry.widget->geometry();
    // A card behind a placeholder sits whole steps from its start: index 5 in an entry covering
    // 1–9 is at the placeholder's x plus 4 steps.
    return QRect(place.x() + (index - entry.first) * cardStep(), place.y(),
                 ExpressionPatternWidget::cardWidth, place.height());
}

void ExpressionPatternsWidget::updateExpressionPatternWidgets()
{
    // The cards are children of the box: deleting its layout leaves them.
    delete m_box->layout();
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    // Place holders are as wide as the cards they stand for, spacing and all.
    layout->setSpacing(m_gap);
    // Old placeholders are kept aside for reuse; those left over are disposed of after the new
    // layout is set.
    QList<QWidget *> spare = std::exchange(m_placeHolders, {});
    m_entries.clear();
    const int n = int(m_cards.size());
    for (int i = 0; i < n;) {
        if (ExpressionPatternWidget *made = m_cards.at(i)) {
            m_entries.append({i, i, made, true});
            ++i;
            continue;
        }
        int last = i;
        // The run extends over every consecutive unmade card.
        while (last + 1 < n && !m_cards.at(last + 1))
            ++last;
        QWidget *holder = spare.isEmpty() ? newPlaceHolder() : spare.takeFirst();
        const int cards = last - i + 1;
        // The width is n steps less the trailing spacing and gap: 3 cards at step 261 with gap 6
        // give 783 − 5 − 6 = 772 px.
        holder->setFixedWidth(cards * cardStep() - cardSpacing - m_gap);
        m_placeHolders << holder;
        m_entries.append({i, last, holder, false});
        i = last + 1;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        const bool last = i == m_entries.size() - 1;
        layout->addWidget(m_entries.at(i).widget, last ? 0 : 1);
        if (!last)
            layout->addSpacing(cardSpacing);
    }
    if (!m_entries.isEmpty())
        layout->addStretch();
    // The old layout was deleted above, so the box accepts this one.
    m_box->setLayout(layout);
    // One may hold the focus while it hands it on: it goes later.
    for (QWidget *unused : qAsConst(spare)) {
        // A leftover placeholder loses its focus and filter at once, so it can no longer make
        // cards, and it is deleted only once control returns to the event loop.
        unused->setFocusPolicy(Qt::NoFocus);
        unused->removeEventFilter(this);
        unused->deleteLater();
    }
    // New placeholders and cards added to a visible box stay hidden until shown.
    if (m_box->isVisible()) {
        for (const Entry &entry : qAsConst(m_entries))
            entry.widget->show();
    }
    // A card's focusOrder is the card itself until built, so the chain holds cards, their widgets
    // and placeholders in row order.
    chainRow();
    queueCardsInSight();
}

void ExpressionPatternsWidget::chainRow()
{
    QList<QWidget *> order;
    for (const Entry &entry : qAsConst(m_entries)) {
        if (entry.isCard)
            order << static_cast<ExpressionPatternWidget *>(entry.widget)->focusOrder();
        else
            order << entry.widget;
    }
    setTabChain(order, TabChain::AsGiven);
}

void ExpressionPatternsWidget::queueCardsInSight()
{
    // The flag collapses many scroll and resize events into one queued pass; with no placeholders,
    // every card is made already.
    if (m_sightQueued || m_placeHolders.isEmpty())
        return;
    m_sightQueued = true;
    QTimer::singleShot(0, this, &ExpressionPatternsWidget::makeCardsInSight);
}

void ExpressionPatternsWidget::makeCardsInSight()
{
    m_sightQueued = false;
    makeCardsInSightAs(ExpressionPatternWidget::BuiltWhenSeen);
}

void ExpressionPatternsWidget::makeCardsInSightAs(ExpressionPatternWidget::Contents contents)
{
    if (!m_box->isVisible() || m_placeHolders.isEmpty())
        return;
    // Layout requests are flushed so placeholder geometries are current before they are measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The scrolled box sits at a negative x, so its negation is the viewport's left edge in box
    // coordinates: box x −600 gives left 600 and right 600 plus the viewport width.
    const int left = -m_box->x();
    const int right = left + viewport()->width();
    const int step = cardStep();
    bool made = false;
    for (const Entry &entry : QVector<Entry>(m_entries)) {
        if (entry.isCard)
            continue;
        const QRect place = entry.widget->geometry();
        if (place.right() < left || place.left() > right)
            continue;
        // Example: a placeholder at 261 with step 261 and left 780 gives (780 − 261) / 261 = 1,
        // but that card ends at 261 + 261 + 250 = 772 ≤ 780, so from becomes 2; qMax covers
        // placeholders starting inside the sight.
        int from = qMax(0, (left - place.left()) / step);
        // Left of the sight may be only the spacing after a card.
        if (place.left() + from * step + ExpressionPatternWidget::cardWidth <= left)
            ++from;
        // to is capped at the run's last offset: right 1400 gives (1400 − 261) / 261 = 4, so up to
        // offsets 2..4 are made.
        const int to = qMin(entry.last - entry.first, (right - place.left()) / step);
        for (int k = from; k <= to; ++k)
            makeCard(entry.first + k, contents);
        // from exceeds to when only spacing of this run lies in sight.
        made = made || from <= to;
    }
    if (made)
        updateExpressionPatternWidgets();
}

void ExpressionPatternsWidget::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    queueCardsInSight();
}

void ExpressionPatternsWidget::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    queueCardsInSight();
}

void ExpressionPatternsWidget::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // The cards in sight as the dialog opens are painted built.
    if (!m_shown) {
        m_shown = true;
        // Cards in sight on the first show are built at once, so the opening paint shows them
        // complete; later ones are made unbuilt and build on their own paint.
        makeCardsInSightAs(ExpressionPatternWidget::BuiltNow);
    }
    queueCardsInSight();
}

bool ExpressionPatternsWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (const Entry &entry : qAsConst(m_entries)) {
            if (entry.isCard || entry.widget != watched)
                continue;
            // Tab entering a placeholder makes its first card and Shift+Tab its last; the focus
            // goes on with the same reason, so the card's focusInEvent builds it and moves into
            // it.
            const bool back = static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason;
            ExpressionPatternWidget *reached = makeCard(back ? entry.last : entry.first,
                                                        ExpressionPatternWidget::BuiltWhenSeen);
            updateExpressionPatternWidgets();
            reached->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            // The loop stops at once because the rebuild replaced m_entries.
            break;
        }
    }
    // The event is passed on, not consumed.
    return QScrollArea::eventFilter(watched, event);
}

bool ExpressionPatternsWidget::isAcceptable()
{
    for (int i = 0; i < m_patterns.size(); ++i) {
        // A pattern not made is one the load found naming both.
        if (!m_patterns.at(i))
            m_patterns[i] = morphology->madeExpressionPattern(i);
        // A place with no card is skipped when its pattern is still null or names both gene and
        // publication.
        if (!m_cards.at(i)
            && (!m_patterns.at(i) || ExpressionPatternWidget::isComplete(m_patterns.at(i))))
            continue;
        // The card tells what is missing.
        if (!card(i)->isAcceptable())
            return false;
    }
    return true;
}

void ExpressionPatternsWidget::morphologyChanged()
{
    // Unmade cards are skipped; they read the morphology when made.
    for (ExpressionPatternWidget *card : qAsConst(m_cards)) {
        if (card)
            card->morphologyChanged();
    }
}

void ExpressionPatternsWidget::runNewPattern(ExpressionPattern *pattern)
{
    bool accepted;
    {
        // The braces end the form before the row is changed.
        ExpressionPatternForm form(pattern, db, this);
        form.setModal(true);
        form.setFocus();
        accepted = form.exec() == QDialog::Accepted;
    }
    if (accepted) {
        // m_patterns is filled from the morphology's list before the new pattern is appended to
        // both, keeping their indices equal.
        makeAllPatterns();
        morphology->addExpressionPattern(pattern);
        m_patterns << pattern;
        m_cards << nullptr;
        makeCard(int(m_cards.size()) - 1, ExpressionPatternWidget::BuiltNow);
        updateExpressionPatternWidgets();
    } else {
        // A cancelled pattern was never given to the morphology and is deleted here.
        delete pattern;
    }
    // After 100 ms the row scrolls to its right end, whether the form was accepted or not.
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
    // A pattern without a gene is not copied; the form only opens on a copy of one that has a
    // gene.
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
    const int index = m_cards.indexOf(card);
    if (index < 0)
        return;
    // The list is made whole first so removing an index does not break the lazy lookup of later
    // ones.
    makeAllPatterns();
    m_cards.remove(index);
    m_patterns.removeAt(index);
    ExpressionPattern *pattern = card->pattern();
    // The card goes first: it must not outlive what it shows.
    delete card;
    // Its row, if any, is erased with the morphology's next save.
    morphology->removeExpressionPattern(pattern);
    updateExpressionPatternWidgets();
}

void ExpressionPatternsWidget::removeExpressionPatternWidget(ExpressionPatternWidget *card)
{
    const int index = m_cards.indexOf(card);
    if (index < 0)
        return;
    // Unlike removeExpressionPattern, the pattern stays in the morphology; only the card and its
    // place in the row go.
    makeAllPatterns();
    m_cards.remove(index);
    m_patterns.removeAt(index);
    delete card;
    updateExpressionPatternWidgets();
}

void ExpressionPatternsWidget::limitViews(ExpressionPatternWidget *created)
{
    // A drawing's view holds its canvas at four times the scene's size.
    const int maxViews = 16;
    int live = 0;
    for (ExpressionPatternWidget *card : qAsConst(m_cards)) {
        if (card && card->hasView())
            ++live;
    }
    // While more than 16 views are live, views of cards outside the viewport are released in row
    // order, skipping the card just given one; if all are in sight, more than 16 stay.
    if (live <= maxViews)
        return;
    const QRect sight = viewport()->rect();
    for (ExpressionPatternWidget *card : qAsConst(m_cards)) {
        if (live <= maxViews)
            break;
        if (!card || card == created || !card->hasView())
            continue;
        // The card's rectangle in viewport coordinates, to test against the visible area.
        const QRect place(card->mapTo(viewport(), QPoint(0, 0)), card->size());
        if (!place.intersects(sight)) {
            card->releaseView();
            --live;
        }
    }
}

void ExpressionPatternsWidget::scrollToBottom()
{
    // The horizontal maximum is the row's right end, where a new card is placed.
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

} // namespace KestrinLab
