#pragma once

#include "RecordListWidget.h"

namespace KestrinLab {

class Experiment;

// The list of the library's experiments with the names of their
// manipulation and publication; the main window keeps it hidden.
class ExperimentsWidget : public RecordListWidget
{
    Q_OBJECT

public:
    ExperimentsWidget(DB *db, QWidget *parent = nullptr);

    void updateModel(int selectId) override;

public slots:
    void newExperiment();
    int copyExperiment(int id);
    void editExperiment(int id);
    void deleteExperiment(int id);

protected:
    int copyRecord(int id) override { return copyExperiment(id); }
    void editRecord(int id) override { editExperiment(id); }
    void deleteRecord(int id) override { deleteExperiment(id); }

private:
    // Runs the experiment dialog; the saved id, 0 when cancelled or refused.
    int editAndSave(Experiment *experiment);
};

} // namespace KestrinLab
