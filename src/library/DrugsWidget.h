#pragma once

#include "RecordListWidget.h"

namespace KestrinLab {

// The list of the library's drugs; the main window keeps it hidden.
class DrugsWidget : public RecordListWidget
{
    Q_OBJECT

public:
    DrugsWidget(DB *db, QWidget *parent = nullptr);

public slots:
    void newDrug();
    int copyDrug(int id);
    void editDrug(int id);
    void deleteDrug(int id);

protected:
    int copyRecord(int id) override { return copyDrug(id); }
    void editRecord(int id) override { editDrug(id); }
    void deleteRecord(int id) override { deleteDrug(id); }
};

} // namespace KestrinLab
