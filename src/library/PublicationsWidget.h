/*
 * Declares the publications list: slots for the buttons, the context-menu searches and the address
 * clicks and hovers. The base class's copy, edit and delete hooks forward to the publication
 * slots, and the two mouse events drop the pointing cursor.
 */
#pragma once

#include "RecordListWidget.h"

class QModelIndex;

namespace KestrinLab {

// The list of the library's publications; a click on an address opens it.
class PublicationsWidget : public RecordListWidget
{
    Q_OBJECT

public:
    PublicationsWidget(DB *db, QWidget *parent = nullptr);
    ~PublicationsWidget() override;

public slots:
    void newPublication();
    int copyPublication(int id);
    void editPublication(int id);
    void deletePublication(int id);
    void searchMorphologies();
    void searchGenes();
    void searchSpecies();
    void tableClicked();
    void tableEntered(const QModelIndex &index);

protected:
    // Returns the new record's id, or 0 after a cancel.
    int copyRecord(int id) override { return copyPublication(id); }
    void editRecord(int id) override { editPublication(id); }
    void deleteRecord(int id) override { deletePublication(id); }
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void restoreCursor();

    QAction *searchMorphologiesAct = nullptr;
    QAction *searchGenesAct = nullptr;
    QAction *searchSpeciesAct = nullptr;
    // True while this widget's pointing cursor is on the override stack; restoreCursor clears it.
    bool pointing = false;
};

} // namespace KestrinLab
