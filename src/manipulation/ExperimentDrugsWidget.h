#pragma once

#include <QGroupBox>
#include <QHash>

class QComboBox;
class QSqlQueryModel;
class QTableWidget;
class QTableWidgetItem;

namespace KestrinLab {

class DB;
class RecordRowTable;
class Drug;
class Experiment;
class ExperimentDrug;

// The drugs of an experiment with their start and end days. Every edit goes
// straight into the experiment's records; drugs renamed or made here are
// saved at once.
class ExperimentDrugsWidget : public QGroupBox
{
    Q_OBJECT

public:
    ExperimentDrugsWidget(Experiment *experiment, DB *db, QWidget *parent = nullptr);
    ~ExperimentDrugsWidget() override;

    QTableWidget *tableWidget() const { return table; }
    // The table, the combos of its rows from the top, then the buttons: the
    // order Tab visits them.
    QList<QWidget *> focusOrder() const;
    // The record a row shows, whatever order the table is sorted in.
    ExperimentDrug *recordOfRow(int row) const;

    // A day cell's text as a number: the curator's locale first, then C
    // notation; anything else is 0.
    static double daysFromText(const QVariant &value);

public slots:
    void removeDrug();
    void addDrug();
    void newDrug();
    void editDrug();
    void comboChanged(int index);
    void itemChanged(QTableWidgetItem *item);

private:
    QComboBox *newRowCombo(ExperimentDrug *record);
    void addRow(ExperimentDrug *record, bool withDays);
    void addRowFor(Drug *drug);
    void refreshCombos();

    Experiment *experiment;
    DB *db;
    QSqlQueryModel *drugModel = nullptr;
    QTableWidget *table = nullptr;
    RecordRowTable *rows = nullptr;
    QHash<QComboBox *, ExperimentDrug *> comboDrugs;
    QHash<QTableWidgetItem *, ExperimentDrug *> itemDrugs;
    bool updatingCombos = false;
    bool fillingRow = false;
};

} // namespace KestrinLab
