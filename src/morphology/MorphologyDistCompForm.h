#pragma once

#include <QDialog>
#include <QMultiMap>

class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QPushButton;
class QSqlQueryModel;

namespace KestrinLab {

class DB;
class Morphology;
class MorphologyView;

// One reference morphology and every morphology of the library drawn in a
// row in the order of their distance to it. The first comparison runs while
// the dialog is built; when the curator aborts it, aborted is set and the
// caller does not show the dialog.
class MorphologyDistCompForm : public QDialog
{
    Q_OBJECT

public:
    MorphologyDistCompForm(DB *db, QWidget *parent = nullptr);
    ~MorphologyDistCompForm() override;

    QComboBox *comboBox() const { return combo; }
    MorphologyView *reference() const { return referenceView; }
    QGraphicsScene *comparisonScene() const { return scene; }
    QGraphicsView *comparison() const { return comparisonView; }
    QMultiMap<double, Morphology *> compared() const { return comparedMorphologies; }

    bool aborted = false;

public slots:
    void editMorphology();
    void copyMorphology();
    void newMorphology();
    void morphologyComboBoxChanged(int newIndex);
    void saveCompImage();

private:
    void createWidgets();
    void readSettings();
    void writeSettings();
    void updateComparison();
    void clearComparison();
    void runForm(Morphology *morphology);
    void showReference(Morphology *morphology);

    DB *db;
    QSqlQueryModel *model = nullptr;
    QComboBox *combo = nullptr;
    MorphologyView *referenceView = nullptr;
    QGraphicsView *comparisonView = nullptr;
    QGraphicsScene *scene = nullptr;
    QMultiMap<double, Morphology *> comparedMorphologies;
    bool updating = false;
    bool settingsRead = false;
};

} // namespace KestrinLab
