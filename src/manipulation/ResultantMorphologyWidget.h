#pragma once

#include <QGroupBox>

class QPushButton;
class QSqlQueryModel;

namespace KestrinLab {

class ComboBoxNoWheel;
class DB;
class DoubleSpinBoxNoWheel;
class Morphology;
class MorphologyView;
class ResultantMorphology;

// A card of one morphology seen in a result set: a chooser with a preview,
// the share of worms, and the morphology dialog for edits, copies and new
// morphologies, which are saved at once.
class ResultantMorphologyWidget : public QGroupBox
{
    Q_OBJECT

public:
    ResultantMorphologyWidget(ResultantMorphology *resultantMorphology, DB *db,
                              QWidget *parent = nullptr);
    ~ResultantMorphologyWidget() override;

    ResultantMorphology *record() const { return resultantMorphology; }
    ComboBoxNoWheel *combo() const { return morphologyCombo; }
    MorphologyView *view() const { return morphologyView; }
    DoubleSpinBoxNoWheel *frequencyEdit() const { return frequencyBox; }
    // Its fields and buttons in the order Tab visits them.
    QList<QWidget *> focusOrder() const;

signals:
    void morphologyChanged(int morphologyId);
    void removeMe(ResultantMorphologyWidget *);

public slots:
    void morphologyHasChanged(int morphologyId);
    void freqChanged(double value);
    void editMorphology();
    void copyMorphology();
    void newMorphology();
    void morphologyComboBoxChanged(int index);
    void removeResultantMorphology();

private:
    enum Action { Edit, Copy, New };
    void runMorphologyForm(Action action);
    void showRecordMorphology();

    ResultantMorphology *resultantMorphology;
    DB *db;
    QSqlQueryModel *morphologyModel = nullptr;
    ComboBoxNoWheel *morphologyCombo = nullptr;
    MorphologyView *morphologyView = nullptr;
    DoubleSpinBoxNoWheel *frequencyBox = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *removeButton = nullptr;
    bool updatingCombo = false;
};

} // namespace KestrinLab
