#pragma once

#include <QGroupBox>

class QLabel;
class QLineEdit;
class QTextEdit;
class QVBoxLayout;

namespace KestrinLab {

class DB;
class ExpressionPattern;
class ExpressionPatternView;
class Morphology;

// One pattern of the morphology dialog as a card: its gene, publication and
// drawing over the worm, with Edit, Copy and Remove. The pattern belongs to
// the morphology.
class ExpressionPatternWidget : public QGroupBox
{
    Q_OBJECT

public:
    ExpressionPatternWidget(ExpressionPattern *pattern, DB *db, QWidget *parent = nullptr);

    ExpressionPattern *pattern() const { return m_pattern; }
    ExpressionPatternView *view() const { return m_view; }

signals:
    void removeMe(ExpressionPatternWidget *card);
    void removeMeWidget(ExpressionPatternWidget *card);
    void copyMe(ExpressionPatternWidget *card);
    void newMe();

public slots:
    bool isAcceptable();
    void editExpressionPattern();
    void copyExpressionPattern();
    void removeExpressionPattern();
    void removeExpressionPatternWidget();
    void newExpressionPattern();
    void morphologyChanged();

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
    ExpressionPatternView *m_view = nullptr;
    QVBoxLayout *viewLayout = nullptr;
};

} // namespace KestrinLab
