#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QSqlQueryModel;

namespace KestrinLab {

class DB;
class Experiment;
class ExperimentDrugsWidget;
class ExperimentGenesWidget;
class Manipulation;
class ManipulationView;
class ResultSetsWidget;

// Creates or edits an experiment in place: name, publication, drugs, genes,
// manipulation and result sets. The caller saves the experiment when the
// dialog is accepted; publications, manipulations, drugs, genes and
// morphologies made or edited from here are saved at once.
class ExperimentForm : public QDialog
{
    Q_OBJECT

public:
    ExperimentForm(Experiment *experiment, DB *db, QWidget *parent = nullptr);
    ~ExperimentForm() override;

    QLineEdit *nameField() const { return nameEdit; }
    QComboBox *publicationChooser() const { return publicationCombo; }
    QComboBox *manipulationChooser() const { return manipulationCombo; }
    QLabel *publicationLabel() const { return publicationLink; }
    ManipulationView *manipulationPreview() const { return manipulationView; }
    ResultSetsWidget *resultSets() const { return resultSetsWidget; }
    ExperimentDrugsWidget *drugs() const { return drugsWidget; }
    ExperimentGenesWidget *genes() const { return genesWidget; }

public slots:
    void morphologyHasChanged(int morphologyId);
    void nameChanged();
    void publicationComboChanged(int index);
    void editPublication();
    void newPublication();
    void manipulationComboChanged(int index);
    void editActionsManipulation();
    void copyActionsManipulation();
    void newActionsManipulation();
    // Escape is ignored: the dialog closes only through its buttons.
    void keyPressEvent(QKeyEvent *e) override;
    void formAccepted();

private:
    enum Action { Edit, Copy, New };
    void runPublicationForm(Action action);
    void runManipulationForm(Action action);
    void showManipulation(Manipulation *manipulation);
    void updateLink();

    Experiment *experiment;
    DB *db;
    QLineEdit *nameEdit = nullptr;
    QString storedName;
    QSqlQueryModel *publicationModel = nullptr;
    QSqlQueryModel *manipulationModel = nullptr;
    QComboBox *publicationCombo = nullptr;
    QLabel *publicationLink = nullptr;
    QComboBox *manipulationCombo = nullptr;
    ManipulationView *manipulationView = nullptr;
    ResultSetsWidget *resultSetsWidget = nullptr;
    ExperimentDrugsWidget *drugsWidget = nullptr;
    ExperimentGenesWidget *genesWidget = nullptr;
};

} // namespace KestrinLab
