#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>

class QAction;
class QEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidgetItem;

namespace KestrinLab {

class AnnotatedOntologyTerm;
class ExpressionPattern;
class ExpressionPatternImageWidget;
class ExpressionPatternView;
class Morphology;
class OntologyTree;
class RegionExpressionWidget;

// The ontology panel of the pattern dialog: checking a term annotates the
// pattern at once (in memory); three lists mirror the tree's check states by
// term name; two scans (captions, drawing) suggest terms.
class OntologyWidgets : public QGroupBox
{
    Q_OBJECT

public:
    explicit OntologyWidgets(ExpressionPattern *pattern, QWidget *parent = nullptr);
    ~OntologyWidgets() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    void setImageWidgets(const QList<ExpressionPatternImageWidget *> &widgets);
    void scanExpression(Morphology *morphology, ExpressionPatternView *view);
    void saveRegionExpression();
    // The search row, the tree and the lists in screen order, as Tab visits
    // them.
    QList<QWidget *> focusOrder() const;

signals:
    void scanMe();
    void geneSelected(QString s);

public slots:
    void createWidgets();
    void scanCaptionButtonClicked();
    void scanExpButtonClicked();
    void manageListTerms(QTreeWidgetItem *item, int column);
    void manageTreeTerms(QListWidgetItem *item);
    void searchTree();
    void organMenuTriggered(QAction *action);
    void clearSuggestions();

private slots:
    void deleteTakenItems();

private:
    void loadPatternTerms();
    void fillDorsoVentralTerms();
    void scanCaptionGenes();
    void addSuggestion(QTreeWidgetItem *item);
    void removePatternTerm(const QString &id);
    void annotate(const QString &id, const QString &name);
    void mirrorLists(const QString &name, Qt::CheckState state);
    QList<QTreeWidgetItem *> treeItemsNamed(const QString &name) const;
    void takeLater(QListWidgetItem *item);
    static QListWidgetItem *createListItem(const QTreeWidgetItem *item);

    QList<ExpressionPatternImageWidget *> imageWidgets;
    QList<AnnotatedOntologyTerm *> patternTerms;
    ExpressionPattern *pattern;
    OntologyTree *tree = nullptr;
    QListWidget *selectedList = nullptr;
    QListWidget *suggestList = nullptr;
    QListWidget *dorsoVentralList = nullptr;
    QLineEdit *searchEdit = nullptr;
    QPushButton *searchButton = nullptr;
    QPushButton *scanCaptionButton = nullptr;
    QPushButton *scanExpButton = nullptr;
    RegionExpressionWidget *regionWidget = nullptr;
    // Items taken out of a list inside its own change signal; freed once
    // the signal has returned.
    QList<QListWidgetItem *> takenItems;
};

} // namespace KestrinLab
