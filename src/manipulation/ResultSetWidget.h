#pragma once

#include <QGroupBox>
#include <QList>

class QFrame;
class QPushButton;

namespace KestrinLab {

class DB;
class DoubleSpinBoxNoWheel;
class ResultSet;
class ResultSetMorphologyList;
class ResultantMorphologyWidget;
class SpinBoxNoWheel;

// One result set: number of worms, regeneration period and a row of cards
// of the morphologies seen. In an editor of many sets it starts as a titled
// frame of the height of a built set and builds its fields and cards when
// first painted, reached by Tab or asked for one of them.
class ResultSetWidget : public QGroupBox
{
    Q_OBJECT

public:
    ResultSetWidget(ResultSet *resultSet, int index, DB *db, QWidget *parent = nullptr);
    // Its cards choose from the editor's list of morphologies; built when
    // first seen.
    ResultSetWidget(ResultSet *resultSet, int index, DB *db, ResultSetMorphologyList *morphologies,
                    QWidget *parent = nullptr);
    ~ResultSetWidget() override;

    // Shows its own warning when the set cannot be saved.
    bool isAcceptable();
    // "Result set" and, from 0 on, the letters A to Z, then AA, AB, ...
    void setIndex(int index);
    static QString titleFor(int index);

    ResultSet *record() const { return resultSet; }
    // These build the set (and the cards given) if it was still waiting to
    // be seen.
    QList<ResultantMorphologyWidget *> cardWidgets() const;
    SpinBoxNoWheel *numEdit() const;
    DoubleSpinBoxNoWheel *periodEdit() const;
    QPushButton *addButton() const;
    // Its fields, buttons and cards in the order Tab visits them; the set
    // itself while it is not built.
    QList<QWidget *> focusOrder() const;
    bool isBuilt() const { return built; }
    void ensureBuilt();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void morphologyChanged(int morphologyId);
    void copyMe(ResultSetWidget *);
    void removeMe(ResultSetWidget *);
    void newResultSet();

public slots:
    void morphologyHasChanged(int morphologyId);
    void nChanged(int value);
    void regPeriodChanged(double value);
    void copyResultSet();
    void removeResultSet();
    void addResultantMorphology();
    void removeResultantMorphology(ResultantMorphologyWidget *resMorWidget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void build();
    void noteHeight();
    void addCard(class ResultantMorphology *record);
    void layoutCards();

    ResultSet *resultSet;
    DB *db;
    SpinBoxNoWheel *numBox = nullptr;
    DoubleSpinBoxNoWheel *periodBox = nullptr;
    QPushButton *addMorphologyButton = nullptr;
    QPushButton *removeButton = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *newButton = nullptr;
    QFrame *cardFrame = nullptr;
    QList<ResultantMorphologyWidget *> cards;
    ResultSetMorphologyList *morphologies = nullptr;
    // Made by a set widget used on its own.
    ResultSetMorphologyList *ownMorphologies = nullptr;
    bool forwarding = false;
    bool built = false;
    bool buildQueued = false;
};

} // namespace KestrinLab
