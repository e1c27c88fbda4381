#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QComboBox;
class QDialogButtonBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;

namespace KestrinLab {

class DataTableView;
class DB;

// The Search tab: one SELECT built from a record kind, one of its fields, an
// operator and a text, the rows found, and the commands that the record
// lists carry out on them. The numbering of kinds, fields and operators is
// what the lists' context searches send.
class SearchWidget : public QWidget
{
    Q_OBJECT

public:
    enum Kind { ExpressionPatterns, Morphologies, Genes, Species, Publications, KindCount };
    enum Operator { Containing, EqualTo, LessThan, GreaterThan, OperatorCount };

    SearchWidget(DB *db, QWidget *parent = nullptr);
    ~SearchWidget() override;

    // Runs the search again when one was run for the current kind, and
    // selects the row of selectId when it is not 0.
    void updateModel(int selectId);
    // Drops the shown result; the next refresh runs the search again.
    void clearModel();

    // The statement of the current kind, field and operator; empty when the
    // combination does not exist.
    QString statement() const;
    // The one value bound to it.
    QVariant boundValue() const;

signals:
    void newExpressionPattern();
    void newMorphology();
    void newGene();
    void newSpecies();
    void newPublication();
    void copyExpressionPattern(int id, int m_id);
    void copyMorphology(int id);
    void copyGene(int id);
    void copySpecies(int id);
    void copyPublication(int id);
    void editExpressionPattern(int id, int m_id);
    void editMorphology(int id);
    void editGene(int id);
    void editSpecies(int id);
    void editPublication(int id);
    void deleteExpressionPattern(int id);
    void deleteMorphology(int id);
    void deleteGene(int id);
    void deleteSpecies(int id);
    void deletePublication(int id);
    // No such kind is searchable; the window connects them to the hidden lists.
    void newExperiment();
    void copyExperiment(int id);
    void editExperiment(int id);
    void deleteExperiment(int id);
    void newManipulation();
    void copyManipulation(int id);
    void editManipulation(int id);
    void deleteManipulation(int id);
    void newDrug();
    void copyDrug(int id);
    void editDrug(int id);
    void deleteDrug(int id);

    void nEleChanged(int n, QString eleName, QString eleNameP);
    void databaseCorrupted();

public slots:
    void search(int typeIndex, int fieldIndex, int op, const QString &text);
    void search();
    void typeChanged(int index);
    void newElement();
    void copySelected();
    void editSelected();
    void deleteSelected();
    void selectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createWidgets();
    void createActions();
    void runQuery();
    void notifyResultCount();
    void showNotImplemented();
    // Id (column 0) and column 1 of the current row; false without one.
    bool currentIds(int *id, int *second) const;
    void rerunAndSelect(int id);
    void showSearchValue(const QString &text);
    // The whole value searched for, also when the field shows it elided.
    QString searchText() const;

    DB *db;
    QSqlQueryModel *model = nullptr;
    QString queryText;

    QComboBox *typeCombo = nullptr;
    QComboBox *fieldCombo = nullptr;
    QComboBox *operatorCombo = nullptr;
    QLineEdit *searchEdit = nullptr;
    // A value sent from a list that is too long to show: the field shows it
    // elided, and while the field still shows that, the whole value is what
    // is searched.
    QString keptValue;
    QString keptShown;
    QPushButton *searchButton = nullptr;
    DataTableView *tableView = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *deleteButton = nullptr;
};

} // namespace KestrinLab
