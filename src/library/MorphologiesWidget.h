#pragma once

#include "RecordListWidget.h"

namespace KestrinLab {

class Morphology;
class SortKeysProxyModel;

// The list of the library's morphologies with the name of their species,
// from which morphologies are created, copied, edited and deleted.
class MorphologiesWidget : public RecordListWidget
{
    Q_OBJECT

public:
    MorphologiesWidget(DB *db, QWidget *parent = nullptr);

    ~MorphologiesWidget() override;

    void updateModel(int selectId) override;
    void clearModel() override;

public slots:
    void newMorphology();
    int copyMorphology(int id);
    void editMorphology(int id);
    void deleteMorphology(int id);

protected:
    int copyRecord(int id) override { return copyMorphology(id); }
    void editRecord(int id) override { editMorphology(id); }
    void deleteRecord(int id) override { deleteMorphology(id); }

private:
    // Runs the morphology dialog until the morphology is saved or the
    // dialog is cancelled; a refused save brings the dialog back on the
    // curator's edits. The saved id, or 0.
    int editAndSave(Morphology *morphology);
    void showInUse(const QString &name, const QString &after);

    // Between the model and the view: rows in name and species order.
    SortKeysProxyModel *orderModel = nullptr;
};

} // namespace KestrinLab
