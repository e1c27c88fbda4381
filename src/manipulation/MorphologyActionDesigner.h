#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;
class QSqlQueryModel;

namespace KestrinLab {

class DB;
class Morphology;
class MorphologyAction;
class MorphologyView;

// Chooses the worm of a morphology action from the library, and edits,
// copies or creates one in the morphology dialog, saved at once.
class MorphologyActionDesigner : public QWidget
{
    Q_OBJECT

public:
    MorphologyActionDesigner(DB *db, QWidget *parent);
    ~MorphologyActionDesigner() override;

    MorphologyAction *morphologyAction() const { return action; }
    QComboBox *combo() const { return morphologyCombo; }
    MorphologyView *view() const { return morphologyView; }

    // Saves a morphology the dialog accepted and gives it to the action;
    // a refused save is shown with the library's reason, the morphology is
    // dropped and the action keeps what it had. The id, 0 when refused.
    int adoptMorphology(Morphology *morphology);

signals:
    void morphologyChanged(int morphologyId);
    void morphologySelectedChanged();

public slots:
    void setMorphologyAction(MorphologyAction *morphologyAction);
    void clear();
    void editMorphology();
    void copyMorphology();
    void newMorphology();
    void morphologyComboBoxChanged(int newIndex);

private:
    void runMorphologyForm(Morphology *morphology);
    void selectRowOf(int morphologyId);

    DB *db;
    MorphologyAction *action = nullptr;
    QSqlQueryModel *morphologyModel = nullptr;
    QComboBox *morphologyCombo;
    QPushButton *editButton;
    QPushButton *copyButton;
    QPushButton *newButton;
    MorphologyView *morphologyView;
    bool updatingCombo = false;
};

} // namespace KestrinLab
