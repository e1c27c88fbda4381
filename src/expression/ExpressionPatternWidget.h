#pragma once

#include "PreparedDrawing.h"

#include <QGroupBox>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QVBoxLayout;

namespace KestrinLab {

class DB;
class ExpressionPattern;
class ExpressionPatternView;
class Morphology;

// One pattern of the morphology dialog as a card: its gene, publication and
// drawing over the worm, with Edit, Copy and Remove. The pattern belongs to
// the morphology. The drawing's view is built when the card is first
// painted (or asked for) and may be let go while the card is out of sight:
// a morphology's row may hold thousands of cards. A card made WhenSeen
// builds its widgets too only when first painted or reached by Tab; until
// then it stands for them in the Tab order.
class ExpressionPatternWidget : public QGroupBox
{
    Q_OBJECT

public:
    enum Contents { BuiltNow, BuiltWhenSeen };
    static constexpr int cardWidth = 250;

    ExpressionPatternWidget(ExpressionPattern *pattern, DB *db, QWidget *parent = nullptr,
                            Contents contents = BuiltNow);

    ExpressionPattern *pattern() const { return m_pattern; }
    // Builds the card's widgets when missing.
    void build();
    bool isBuilt() const { return geneEdit != nullptr; }
    // Built when missing.
    ExpressionPatternView *view();
    bool hasView() const { return m_view != nullptr; }
    void releaseView();
    // What Tab reaches in the card: the card itself until it is built.
    QList<QWidget *> focusOrder() const;
    // A pattern the morphology's OK takes: it names its gene and publication.
    static bool isComplete(const ExpressionPattern *pattern);

signals:
    void removeMe(ExpressionPatternWidget *card);
    void removeMeWidget(ExpressionPatternWidget *card);
    void copyMe(ExpressionPatternWidget *card);
    void newMe();
    void viewCreated(ExpressionPatternWidget *card);

public slots:
    bool isAcceptable();
    void editExpressionPattern();
    void copyExpressionPattern();
    void removeExpressionPattern();
    void removeExpressionPatternWidget();
    void newExpressionPattern();
    void morphologyChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private slots:
    void createViewWhenShown();

private:
    void createView();
    void showReferences();
    // The edited copy's contents go into the pattern once the morphology
    // can take them: saved at once when the morphology is stored.
    bool takeEdits(ExpressionPattern *edited);

    ExpressionPattern *m_pattern;
    Morphology *morphology;
    DB *db;
    QLineEdit *geneEdit = nullptr;
    QLabel *publicationLabel = nullptr;
    QTextEdit *publicationEdit = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *removeButton = nullptr;
    ExpressionPatternView *m_view = nullptr;
    // Holds the view's place while there is none.
    QWidget *placeholder = nullptr;
    bool viewRequested = false;
    QVBoxLayout *viewLayout = nullptr;
    // Begun as the card is built, for the view made once it is painted.
    PreparedDrawing preparedDrawing;
};

} // namespace KestrinLab
