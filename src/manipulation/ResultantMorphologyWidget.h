#pragma once

#include <QGroupBox>

class QPushButton;

namespace KestrinLab {

class ComboBoxNoWheel;
class DB;
class DoubleSpinBoxNoWheel;
class Morphology;
class MorphologyView;
class ResultSetMorphologyList;
class ResultantMorphology;

// A card of one morphology seen in a result set: a chooser with a preview,
// the share of worms, and the morphology dialog for edits, copies and new
// morphologies, which are saved at once. Cards of one editor share the list
// they choose from.
class ResultantMorphologyWidget : public QGroupBox
{
    Q_OBJECT

public:
    ResultantMorphologyWidget(ResultantMorphology *resultantMorphology, DB *db,
                              QWidget *parent = nullptr);
    ResultantMorphologyWidget(ResultantMorphology *resultantMorphology, DB *db,
                              ResultSetMorphologyList *morphologies, QWidget *parent = nullptr);
    ~ResultantMorphologyWidget() override;

    ResultantMorphology *record() const { return resultantMorphology; }
    ComboBoxNoWheel *combo() const { return morphologyCombo; }
    // The preview, drawn now if it was still waiting to be seen.
    MorphologyView *view() const;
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Action { Edit, Copy, New };
    void build();
    void runMorphologyForm(Action action);
    void showRecordMorphology();
    void drawView();
    void showRecordRow();
    int recordMorphologyId() const;

    ResultantMorphology *resultantMorphology;
    DB *db;
    ResultSetMorphologyList *morphologies = nullptr;
    // Made by a card used on its own.
    ResultSetMorphologyList *ownMorphologies = nullptr;
    ComboBoxNoWheel *morphologyCombo = nullptr;
    MorphologyView *morphologyView = nullptr;
    DoubleSpinBoxNoWheel *frequencyBox = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *removeButton = nullptr;
    bool updatingCombo = false;
    bool viewDrawn = false;
};

} // namespace KestrinLab
