#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace KestrinLab {

class DB;
class Experiment;
class ExperimentDrugsWidget;
class ExperimentGenesWidget;
class Manipulation;
class ManipulationView;
class RecordChooser;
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
    QComboBox *publicationChooser() const;
    QComboBox *manipulationChooser() const;
    QLabel *publicationLabel() const { return publicationLink; }
    ManipulationView *manipulationPreview() const { return manipulationView; }
    ResultSetsWidget *resultSets() const { return resultSetsWidget; }
    ExperimentDrugsWidget *drugs() const { return drugsWidget; }
    ExperimentGenesWidget *genes() const { return genesWidget; }

public slots:
    void morphologyHasChanged(int morphologyId);
    void nameChanged();
    void publicationChosen(int publicationId);
    void editPublication();
    void newPublication();
    void manipulationChosen(int manipulationId);
    void editActionsManipulation();
    void copyActionsManipulation();
    void newActionsManipulation();
    // Escape is ignored: the dialog closes only through its buttons.
    void keyPressEvent(QKeyEvent *e) override;
    void formAccepted();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    // The saved id, 0 when cancelled or refused.
    int runPublicationForm(bool edit, int publicationId);
    int runManipulationForm(int action, int manipulationId);
    void showManipulation(Manipulation *manipulation);
    void updateLink();

    Experiment *experiment;
    DB *db;
    QLineEdit *nameEdit = nullptr;
    QString storedName;
    RecordChooser *publicationCombo = nullptr;
    QLabel *publicationLink = nullptr;
    RecordChooser *manipulationCombo = nullptr;
    ManipulationView *manipulationView = nullptr;
    ResultSetsWidget *resultSetsWidget = nullptr;
    ExperimentDrugsWidget *drugsWidget = nullptr;
    ExperimentGenesWidget *genesWidget = nullptr;
};

} // namespace KestrinLab
