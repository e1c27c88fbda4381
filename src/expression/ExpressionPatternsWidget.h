#pragma once

#include "ExpressionPatternWidget.h"

#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QVector>

class QGroupBox;

namespace KestrinLab {

class DB;
class ExpressionPattern;
class Morphology;

// The expression patterns of the morphology being edited, as a row of
// cards. New and copied patterns join the morphology and are saved with it;
// an edited one is saved at once when the morphology is stored. A wild type
// may hold thousands: past the first cards, a card is made only once it
// comes into sight or Tab reaches its place; until then one empty widget
// holds the place of each run of cards not made, in the row and in the Tab
// order.
class ExpressionPatternsWidget : public QScrollArea
{
    Q_OBJECT

public:
    ExpressionPatternsWidget(Morphology *morphology, DB *db, QWidget *parent = nullptr);

    // Every card is asked in row order; the first refusal shows its message.
    bool isAcceptable();
    // Every card in row order, those not made yet made first: a row of
    // thousands is better asked by count() and card().
    QList<ExpressionPatternWidget *> patternWidgets();
    int count() const { return int(m_patterns.size()); }
    // The card of the index-th pattern, made when missing.
    ExpressionPatternWidget *card(int index);
    // The card when it was made, or null.
    ExpressionPatternWidget *madeCard(int index) const;
    int madeCount() const;
    // Where the index-th card stands in the box, made or not.
    QRect cardGeometry(int index) const;
    QGroupBox *box() const { return m_box; }

signals:
    void morphologyChanged(int morphologyId);

public slots:
    void morphologyChanged();
    void newExpressionPatternWidget();
    void copyExpressionPatternWidget(ExpressionPatternWidget *card);
    void removeExpressionPattern(ExpressionPatternWidget *card);
    void removeExpressionPatternWidget(ExpressionPatternWidget *card);
    void updateExpressionPatternWidgets();
    void scrollToBottom();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // A place holder reached by Tab hands the focus to the card at that end
    // of its run.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // Views of cards out of sight are let go once more than a screenful
    // of them exists.
    void limitViews(ExpressionPatternWidget *created);
    // A card that takes the focus comes into sight.
    void showFocusedCard(QWidget *old, QWidget *now);
    void makeCardsInSight();

private:
    // A card, or the place holder of the cards first to last.
    struct Entry
    {
        int first;
        int last;
        QWidget *widget;
        bool isCard;
    };

    ExpressionPatternWidget *makeCard(int index, ExpressionPatternWidget::Contents contents);
    // The index-th pattern, made when missing.
    ExpressionPattern *patternAt(int index);
    // Before the row changes: every place holds its pattern.
    void makeAllPatterns();
    QWidget *newPlaceHolder();
    // Tab goes through the row's cards and place holders in row order.
    void chainRow();
    void queueCardsInSight();
    void makeCardsInSightAs(ExpressionPatternWidget::Contents contents);
    int entryAt(int index) const;
    int cardStep() const;
    // Runs the pattern dialog on a pattern not yet in the morphology; on OK
    // the morphology takes it, otherwise it is deleted.
    void runNewPattern(ExpressionPattern *pattern);

    Morphology *morphology;
    DB *db;
    QGroupBox *m_box = nullptr;
    // The row's patterns (null until made), and their cards where made.
    QList<ExpressionPattern *> m_patterns;
    bool m_patternsMade = false;
    QVector<ExpressionPatternWidget *> m_cards;
    QVector<Entry> m_entries;
    QList<QWidget *> m_placeHolders;
    int m_gap = 0;
    bool m_sightQueued = false;
    bool m_shown = false;
};

} // namespace KestrinLab
