/*
 * Declares the gene list: its slots create, copy, edit and delete genes and run three searches.
 * The protected overrides send the base class's copy, edit and delete requests to the gene slots,
 * so both routes do the same work.
 */
#pragma once

#include "RecordListWidget.h"

namespace KestrinLab {

// The list of the library's genes.
class GenesWidget : public RecordListWidget
{
    Q_OBJECT

public:
    GenesWidget(DB *db, QWidget *parent = nullptr);

public slots:
    void newGene();
    int copyGene(int id);
    void editGene(int id);
    void deleteGene(int id);
    void searchMorphologies();
    void searchSpecies();
    void searchPublications();

protected:
    int copyRecord(int id) override { return copyGene(id); }
    void editRecord(int id) override { editGene(id); }
    void deleteRecord(int id) override { deleteGene(id); }

private:
    QAction *searchMorphologiesAct = nullptr;
    QAction *searchSpeciesAct = nullptr;
    QAction *searchPublicationsAct = nullptr;
};

} // namespace KestrinLab
