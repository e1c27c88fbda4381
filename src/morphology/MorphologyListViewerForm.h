#pragma once

#include <QDialog>
#include <QList>

class QSqlQueryModel;

namespace KestrinLab {

class DB;
class Morphology;
class MorphologyListView;

// Every morphology of the library drawn in one list. The morphologies are
// loaded while the dialog is built; when the curator aborts that, aborted
// is set and the caller does not show the dialog.
class MorphologyListViewerForm : public QDialog
{
    Q_OBJECT

public:
    MorphologyListViewerForm(DB *db, QWidget *parent = nullptr);
    ~MorphologyListViewerForm() override;

    MorphologyListView *listView() const { return m_listView; }
    QList<Morphology *> morphologies() const { return m_morphologies; }

    bool aborted = false;

private:
    void load();

    DB *db;
    QSqlQueryModel *morphologyModel = nullptr;
    MorphologyListView *m_listView = nullptr;
    QList<Morphology *> m_morphologies;
};

} // namespace KestrinLab
