#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>

class QAction;
class QLabel;
class QTabWidget;

namespace KestrinLab {

class DB;
class DrugsWidget;
class ExperimentsWidget;
class ExpressionPatternsTabWidget;
class GenesWidget;
class ManipulationsWidget;
class MorphologiesWidget;
class PublicationsWidget;
class RecordTableWidget;
class SearchWidget;
class SpeciesWidget;

// The main window: owns the connection to the open library, the record tabs
// and the hidden lists, the File, Edit and Help menus, the bulk deletes, the
// title and the status text.
class LibraryWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit LibraryWindow(const QString &fileName = QString());
    ~LibraryWindow() override;

public slots:
    void newDB();
    void openDB();
    void saveAsDB();
    void closeDB();
    void vacuumDB();
    void initDataBase();
    void about();
    void viewHelp();
    void databaseCorrupted();
    // Tells what the last action could not read (one box).
    void reportReadFaults();
    void exportToCSV();
    void importDB();
    void updateTab();
    void morDistCalc();
    void morDistComp();
    void morDistSearch();
    void morListViewer();
    void deleteAllExperiments();
    void deleteAllExpAndManipulations();
    void deleteAll();
    void searchRequestedFromWidget();
    void updateStatusText(int nEle, QString eleName, QString eleNamePlural);

private:
    void readSettings();
    void writeSettings();
    void createWidgets();
    void createActions();
    void createMenus();
    void createStatusBar();
    void loadDB();
    bool checkDBVersion(DB *db, bool readOnly);
    // Indexes on the foreign keys that the open library lacks, under a
    // progress dialog when that takes long; out.log tells.
    void addMissingIndexes();
    QString askDBFileName(const QString &caption, bool open);
    static bool copyDBFile(const QString &from, const QString &to);
    static bool isSameFile(const QString &a, const QString &b);
    void updateDBState();
    void reportCorrupted(const QString &detail = QString());
    void reportCannotOpen(const DB *db);
    // Reports what in the file's schema no library of the program holds. A
    // trigger or view beside it may be opened read-only (openReadOnly set
    // when the file is not opened so yet); an object in place of one of its
    // tables is refused. False when refused or cancelled.
    bool acceptSchema(DB *db, bool *openReadOnly);
    // Every record list, shown or hidden, in the order they are connected.
    QList<RecordTableWidget *> recordLists() const;
    // The files and pictures the last export could not write, in one box.
    void reportExportFailures();
    // Asks the question; once confirmed, runs the clearing steps in one
    // transaction, where a failure rolls all of them back and is reported.
    // False when nothing was asked or it was not confirmed.
    bool bulkDelete(const QString &question, QMessageBox::StandardButton confirm,
                    const QList<bool (*)(DB *)> &steps);
    int showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons,
                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                Qt::TextFormat format = Qt::PlainText);

    QString fileName;
    DB *db = nullptr;

    QAction *newDBAct = nullptr;
    QAction *openDBAct = nullptr;
    QAction *saveAsDBAct = nullptr;
    QAction *exportToCSVAct = nullptr;
    QAction *closeDBAct = nullptr;
    QAction *vacuumDBAct = nullptr;
    QAction *importDBAct = nullptr;
    QAction *exitAct = nullptr;
    QAction *aboutAct = nullptr;
    QAction *viewHelpAct = nullptr;
    QAction *morDistCalcAct = nullptr;
    QAction *morDistCompAct = nullptr;
    QAction *morDistSearchAct = nullptr;
    QAction *morListViewerAct = nullptr;
    QAction *deleteAllAct = nullptr;
    QAction *newExpressionPatternAct = nullptr;
    QAction *newMorphologyAct = nullptr;
    QAction *newGeneAct = nullptr;
    QAction *newPublicationAct = nullptr;

    QLabel *statusLabel = nullptr;

    QTabWidget *tabWidget = nullptr;
    MorphologiesWidget *morphologiesWidget = nullptr;
    DrugsWidget *drugsWidget = nullptr;
    ManipulationsWidget *manipulationsWidget = nullptr;
    ExperimentsWidget *experimentsWidget = nullptr;
    GenesWidget *genesWidget = nullptr;
    SpeciesWidget *speciesWidget = nullptr;
    PublicationsWidget *publicationsWidget = nullptr;
    SearchWidget *searchWidget = nullptr;
    ExpressionPatternsTabWidget *expressionPatternsTabWidget = nullptr;

    bool readOnly = false;
    bool readFaultsPending = false;
};

} // namespace KestrinLab
