#pragma once

#include "ExpressionPatternWidget.h"

#include <QList>
#include <QScrollArea>

class QGroupBox;

namespace KestrinLab {

class DB;
class ExpressionPattern;
class Morphology;

// The expression patterns of the morphology being edited, as a row of
// cards. New and copied patterns join the morphology and are saved with it;
// an edited one is saved at once when the morphology is stored.
class ExpressionPatternsWidget : public QScrollArea
{
    Q_OBJECT

public:
    ExpressionPatternsWidget(Morphology *morphology, DB *db, QWidget *parent = nullptr);

    // Every card is asked in row order; the first refusal shows its message.
    bool isAcceptable();
    QList<ExpressionPatternWidget *> patternWidgets() const { return m_patternWidgets; }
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

private slots:
    // Views of cards out of sight are let go once more than a screenful
    // of them exists.
    void limitViews(ExpressionPatternWidget *created);
    // A card that takes the focus comes into sight.
    void showFocusedCard(QWidget *old, QWidget *now);

private:
    ExpressionPatternWidget *addPatternWidget(ExpressionPattern *pattern,
                                              ExpressionPatternWidget::Contents contents);
    // Runs the pattern dialog on a pattern not yet in the morphology; on OK
    // the morphology takes it, otherwise it is deleted.
    void runNewPattern(ExpressionPattern *pattern);

    Morphology *morphology;
    DB *db;
    QGroupBox *m_box = nullptr;
    QList<ExpressionPatternWidget *> m_patternWidgets;
};

} // namespace KestrinLab
