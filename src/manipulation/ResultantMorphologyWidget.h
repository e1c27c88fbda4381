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
// they choose from, and wait as an empty box of a built card's size until
// first painted, reached by Tab or asked for a field.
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
    // These build the card if it was still waiting to be seen.
    ComboBoxNoWheel *combo() const;
    // The preview, drawn now if it was still waiting to be seen.
    MorphologyView *view() const;
    DoubleSpinBoxNoWheel *frequencyEdit() const;
    // Its fields and buttons in the order Tab visits them; the card itself
    // while it is not built.
    QList<QWidget *> focusOrder() const;
    bool isBuilt() const { return built; }
    void ensureBuilt();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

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
    bool built = false;
    bool buildQueued = false;
};

} // namespace KestrinLab
