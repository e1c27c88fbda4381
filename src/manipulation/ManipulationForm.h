#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace KestrinLab {

class CropDesigner;
class DB;
class IrradiationDesigner;
class JoinDesigner;
class Manipulation;
class ManipulationAction;
class ManipulationGraphView;
class ManipulationView;
class MorphologyActionDesigner;
class RemoveDesigner;

// Designs a manipulation in place: its name and its action graph, with the
// resultant piece or the designer of the selected action beside it. The
// caller saves the manipulation when the dialog is accepted. A damaged
// tree is shown read-only and cannot be accepted.
class ManipulationForm : public QDialog
{
    Q_OBJECT

public:
    ManipulationForm(Manipulation *manipulation, DB *db, QWidget *parent);
    ~ManipulationForm() override;

    QLineEdit *nameField() const { return nameEdit; }
    ManipulationGraphView *graph() const { return graphView; }
    ManipulationView *resultPiece() const { return resultView; }
    MorphologyActionDesigner *morphologySelector() const { return morphologyDesigner; }
    RemoveDesigner *removeArea() const { return removeDesigner; }
    CropDesigner *cropArea() const { return cropDesigner; }
    JoinDesigner *join() const { return joinDesigner; }
    IrradiationDesigner *irradiationArea() const { return irradiationDesigner; }
    // The panels in their order: result, morphology, remove, crop, join,
    // irradiation.
    QList<QWidget *> panels() const;
    QDialogButtonBox *buttons() const { return buttonBox; }

signals:
    void morphologyChanged(int morphologyId);

public slots:
    void morphologyHasChanged(int morphologyId);
    void actionSelecChanged(ManipulationAction *action);
    void nameChanged();
    void formAccepted();

private:
    QWidget *panel(QLabel *label, QWidget *content);

    Manipulation *manipulation;
    DB *db;
    QLineEdit *nameEdit;
    QString storedName;
    ManipulationGraphView *graphView;
    QWidget *resultPanel;
    QWidget *morphologyPanel;
    QWidget *removePanel;
    QWidget *cropPanel;
    QWidget *joinPanel;
    QWidget *irradiationPanel;
    ManipulationView *resultView;
    MorphologyActionDesigner *morphologyDesigner;
    RemoveDesigner *removeDesigner;
    CropDesigner *cropDesigner;
    JoinDesigner *joinDesigner;
    IrradiationDesigner *irradiationDesigner;
    QDialogButtonBox *buttonBox;
};

} // namespace KestrinLab
