#pragma once

#include <QGroupBox>
#include <QHash>

class QComboBox;
class QSqlQueryModel;
class QTableWidget;

namespace KestrinLab {

class DB;
class RecordRowTable;
class Experiment;
class ExperimentGene;
class Gene;

// The genes targeted by an experiment. Every edit goes straight into the
// experiment's records; genes renamed or made here are saved at once.
class ExperimentGenesWidget : public QGroupBox
{
    Q_OBJECT

public:
    ExperimentGenesWidget(Experiment *experiment, DB *db, QWidget *parent = nullptr);
    ~ExperimentGenesWidget() override;

    QTableWidget *tableWidget() const { return table; }
    // The table, the combos of its rows from the top, then the buttons: the
    // order Tab visits them.
    QList<QWidget *> focusOrder() const;
    ExperimentGene *recordOfRow(int row) const;

public slots:
    void removeGene();
    void addGene();
    void newGene();
    void editGene();
    void comboChanged(int index);

private:
    void addRow(ExperimentGene *record);
    void addRowFor(Gene *gene);
    void refreshCombos();

    Experiment *experiment;
    DB *db;
    QSqlQueryModel *geneModel = nullptr;
    QTableWidget *table = nullptr;
    RecordRowTable *rows = nullptr;
    QHash<QComboBox *, ExperimentGene *> comboGenes;
    bool updatingCombos = false;
};

} // namespace KestrinLab
