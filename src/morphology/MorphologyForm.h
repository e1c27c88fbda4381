#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QComboBox;
class QDialogButtonBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace KestrinLab {

class DB;
class ExpressionPatternsWidget;
class MorphoGraphView;
class Morphology;
class MorphologyImage;
class MorphologyView;
class RecordChooser;
class Species;

// Creates or edits a morphology in place: name, species, the body plan in
// the graph editor, pictures, and the cards of its expression patterns.
// The caller saves the morphology when the dialog is accepted. Species made
// or edited from here are saved at once.
class MorphologyForm : public QDialog
{
    Q_OBJECT

public:
    MorphologyForm(Morphology *morphology, DB *db, QWidget *parent = nullptr);
    ~MorphologyForm() override;

    ExpressionPatternsWidget *patternsWidget() const { return m_patternsWidget; }
    MorphoGraphView *graphView() const { return m_graphView; }
    MorphologyView *morphologyView() const { return m_morphologyView; }
    QLineEdit *nameEdit() const { return m_nameEdit; }
    QComboBox *speciesCombo() const;
    RecordChooser *speciesChooser() const { return m_speciesChooser; }
    QWidget *imagesColumn() const { return m_imagesColumn; }
    QAction *allParametersAction() const { return m_allParametersAction; }
    QAction *newPatternAction() const { return m_newPatternAction; }

public slots:
    void nameChanged();
    void speciesComboChanged(int index);
    // The chooser's record: the morphology takes it and the worms redraw.
    void speciesChosen(int id);
    void editSpecies();
    void newSpecies();
    void formAccepted();
    void addImage();
    void imageDeleted();

protected:
    // Escape is ignored: the dialog closes only through its buttons.
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createWidgets();
    // Tab follows the screen: name, species row, graph, worm, pattern cards,
    // then the bottom row.
    void orderTabs();
    void addImageWidget(MorphologyImage *image);
    // The species dialog on an object it takes: saved at once and given to
    // the morphology on OK, deleted otherwise. The saved id, or 0.
    int runSpeciesForm(Species *species);
    void readSettings();
    void writeSettings();

    Morphology *morphology;
    DB *db;
    ExpressionPatternsWidget *m_patternsWidget = nullptr;
    MorphoGraphView *m_graphView = nullptr;
    MorphologyView *m_morphologyView = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    RecordChooser *m_speciesChooser = nullptr;
    QString storedName;
    int storedSpeciesId = 0;
    QVBoxLayout *imagesLayout = nullptr;
    QWidget *m_imagesColumn = nullptr;
    QPushButton *m_newPatternButton = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    bool m_tabsQueued = false;
    QAction *m_allParametersAction = nullptr;
    QAction *m_newPatternAction = nullptr;
};

} // namespace KestrinLab
