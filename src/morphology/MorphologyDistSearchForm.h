#pragma once

#include <QDialog>
#include <QMultiMap>

class QSqlQueryModel;

namespace KestrinLab {

class DB;
class MorphoGraphView;
class Morphology;
class MorphologyListView;
class MorphologyView;

// The curator draws a worm in the graph editor and gets the library's
// morphologies listed by their distance to it, nearest first. The drawn
// worm is never saved.
class MorphologyDistSearchForm : public QDialog
{
    Q_OBJECT

public:
    MorphologyDistSearchForm(DB *db, QWidget *parent = nullptr);
    ~MorphologyDistSearchForm() override;

    Morphology *searched() const { return searchMorphology; }
    MorphoGraphView *graph() const { return graphView; }
    MorphologyView *view() const { return morphologyView; }
    MorphologyListView *results() const { return resultsView; }

public slots:
    void updateComparator();

private:
    void createWidgets();
    void readSettings();
    void writeSettings();
    void clearResults();

    DB *db;
    QSqlQueryModel *model = nullptr;
    Morphology *searchMorphology = nullptr;
    MorphoGraphView *graphView = nullptr;
    MorphologyView *morphologyView = nullptr;
    MorphologyListView *resultsView = nullptr;
    QMultiMap<double, Morphology *> comparedMorphologies;
};

} // namespace KestrinLab
