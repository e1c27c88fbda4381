#pragma once

#include "RecordListWidget.h"

namespace KestrinLab {

class Manipulation;

// The list of the library's manipulations; the main window keeps it hidden.
class ManipulationsWidget : public RecordListWidget
{
    Q_OBJECT

public:
    ManipulationsWidget(DB *db, QWidget *parent = nullptr);

    void updateModel(int selectId) override;

public slots:
    void newManipulation();
    int copyManipulation(int id);
    void editManipulation(int id);
    void deleteManipulation(int id);

protected:
    int copyRecord(int id) override { return copyManipulation(id); }
    void editRecord(int id) override { editManipulation(id); }
    void deleteRecord(int id) override { deleteManipulation(id); }

private:
    // Runs the manipulation dialog; the saved id, 0 when cancelled or refused.
    int editAndSave(Manipulation *manipulation);
};

} // namespace KestrinLab
