#pragma once

#include <QList>
#include <QScrollArea>

namespace KestrinLab {

class DB;
class Experiment;
class ResultSet;
class ResultSetMorphologyList;
class ResultSetWidget;

// The result sets of an experiment, stacked, at least one at all times.
class ResultSetsWidget : public QScrollArea
{
    Q_OBJECT

public:
    ResultSetsWidget(Experiment *experiment, DB *db, QWidget *parent = nullptr);
    ~ResultSetsWidget() override;

    // Shows the warning of the first set or pair of sets that cannot be saved.
    bool isAcceptable();
    QList<ResultSetWidget *> setWidgetList() const { return setWidgets; }
    // The sets' fields in the order Tab visits them, top set first.
    QList<QWidget *> focusOrder() const;

signals:
    void morphologyChanged(int morphologyId);

public slots:
    void morphologyHasChanged(int morphologyId);
    void newResultSet();
    void copyResultSet(ResultSetWidget *resultSetWidget);
    void removeResultSet(ResultSetWidget *resultSetWidget);
    void updateResultsWidgets();
    void scrollToBottom();

private:
    ResultSetWidget *addSetWidget(ResultSet *resultSet);

    Experiment *experiment;
    DB *db;
    QList<ResultSetWidget *> setWidgets;
    bool forwarding = false;
    QWidget *container = nullptr;
    // One list for every card.
    ResultSetMorphologyList *morphologies = nullptr;
};

} // namespace KestrinLab
