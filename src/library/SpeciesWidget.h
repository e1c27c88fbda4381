/*
 * Declares the species list: slots for creating, copying, editing, deleting and searching, and the
 * overrides through which the base list reaches the copy, edit and delete slots.
 */
#pragma once

#include "RecordListWidget.h"

namespace KestrinLab {

// The list of the library's species.
class SpeciesWidget : public RecordListWidget
{
    Q_OBJECT

public:
    SpeciesWidget(DB *db, QWidget *parent = nullptr);

public slots:
    void newSpecies();
    int copySpecies(int id);
    void editSpecies(int id);
    void deleteSpecies(int id);
    void searchMorphologies();
    void searchGenes();
    void searchPublications();

protected:
    // Gives the new record's id, or 0 when nothing was copied.
    int copyRecord(int id) override { return copySpecies(id); }
    void editRecord(int id) override { editSpecies(id); }
    void deleteRecord(int id) override { deleteSpecies(id); }

private:
    QAction *searchMorphologiesAct = nullptr;
    QAction *searchGenesAct = nullptr;
    QAction *searchPublicationsAct = nullptr;
};

} // namespace KestrinLab
