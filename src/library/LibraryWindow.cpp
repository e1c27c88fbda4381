/*
 * Main window that opens, creates, copies, closes and imports library files through one DB object
 * and shows their records in tabbed list widgets. Every opening goes through loadDB, which clears
 * fileName, checks the schema, the structure version and the lookup registry, and only then sets
 * fileName again. A non-empty fileName is what the other methods test for an open library, and
 * updateDBState turns the tabs, actions and title on or off from it. Read faults of the DB are
 * told once per turn of the event loop. Corruption reported by any list closes the library after a
 * message. Bulk deletes run as one transaction that is kept whole or rolled back.
 */
#include "LibraryWindow.h"

#include "BuildSettings.h"
#include "BulkDelete.h"
#include "CatalogExporter.h"
#include "DB.h"
#include "DrugsWidget.h"
#include "ExperimentsWidget.h"
#include "ExpressionPatternsTabWidget.h"
#include "GenesWidget.h"
#include "LibraryImporterForm.h"
#include "Log.h"
#include "ManipulationsWidget.h"
#include "MorphologiesWidget.h"
#include "MorphologyDistCompForm.h"
#include "MorphologyDistForm.h"
#include "MorphologyDistSearchForm.h"
#include "MorphologyListViewerForm.h"
#include "OntologyTree.h"
#include "PublicationsWidget.h"
#include "SearchWidget.h"
#include "SpeciesWidget.h"
#include "TabSwitchKeys.h"
#include "TypeRegistry.h"
#include "commitWhole.h"
#include "failureReason.h"
#include "showCritical.h"
#include "submitOrReport.h"
#include "tellReadFaults.h"

#include <filesystem>
#include <memory>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

namespace KestrinLab {

namespace {

// The structure version this program writes. checkDBVersion accepts it as it is, asks before
// opening a higher one, and offers to update a lower one.
const int currentStructVersion = 1;
// Bytes read and written per step by copyDBFile. One buffer of this size is reused for the whole
// copy.
const qint64 copyBlockSize = 16000;
// The statements of an opening (schema, version, lookup records) are
// interrupted once this many milliseconds have passed since it began.
const int openDeadline = 10000;

// Rich-text anchor to the product page, used by the version messages that are shown as
// Qt::RichText. The address is HTML-escaped so quotes or ampersands in the build setting cannot
// break the markup.
QString productLink()
{
    return QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(QString::fromUtf8(TARVEL_PRODUCT_URL).toHtmlEscaped(),
                 LibraryWindow::tr("this link"));
}

} // namespace

// Builds the widgets, actions and menus before any library is opened, so updateDBState, reached
// later from initDataBase, finds every one of them. A non-empty fileName argument replaces the
// name readSettings took from the command line or from the last session.
LibraryWindow::LibraryWindow(const QString &fileName)
    : QMainWindow(nullptr)
{
    // The window owns this DB for its whole life. The destructor closes it and deletes it.
    db = new DB;
    // One box for whatever one action could not read, once it is done.
    db->setReadFaultListener([this] {
        // One action can meet many faults. The flag lets only the first one schedule a report, and
        // reportReadFaults clears it when the zero-delay timer fires after the action has returned
        // to the event loop.
        if (readFaultsPending)
            return;
        readFaultsPending = true;
        QTimer::singleShot(0, this, &LibraryWindow::reportReadFaults);
    });

    createWidgets();
    createActions();
    createMenus();
    createStatusBar();
    setWindowTitle(tr("Tarvel"));
    readSettings();
    if (!fileName.isEmpty())
        this->fileName = fileName;

    // Open from the event loop, so the window is already shown while any
    // question about the library is asked.
    QTimer::singleShot(0, this, &LibraryWindow::initDataBase);
}

LibraryWindow::~LibraryWindow()
{
    // The listener captures this. Clearing it first keeps a fault raised by the close below from
    // calling into a window that is being destroyed.
    db->setReadFaultListener({});
    // Settings are written while fileName still names the open library, so DB/lastFile keeps it
    // and the next start opens it again.
    writeSettings();
    // Same order as closeDB: fileName is cleared and updateDBState empties every list model before
    // the connection closes, so no model reads from a closed library.
    if (!fileName.isEmpty()) {
        fileName.clear();
        updateDBState();
        db->close();
    }
    delete db;
}

void LibraryWindow::createWidgets()
{
    setWindowIcon(QIcon(QStringLiteral(":/Images/quadrupleHeadBrown32.png")));

    // Every widget shares the window's DB. The drugs, manipulations and experiments widgets are
    // hidden and never added as tabs, but they still receive the Search tab's requests and are
    // reloaded by the bulk deletes.
    morphologiesWidget = new MorphologiesWidget(db, this);
    drugsWidget = new DrugsWidget(db, this);
    drugsWidget->hide();
    manipulationsWidget = new ManipulationsWidget(db, this);
    manipulationsWidget->hide();
    experimentsWidget = new ExperimentsWidget(db, this);
    experimentsWidget->hide();
    genesWidget = new GenesWidget(db, this);
    speciesWidget = new SpeciesWidget(db, this);
    publicationsWidget = new PublicationsWidget(db, this);
    searchWidget = new SearchWidget(db, this);
    searchWidget->setObjectName(QStringLiteral("searchWidget"));
    expressionPatternsTabWidget = new ExpressionPatternsTabWidget(db, this);

    // recordLists includes the hidden widgets, so corruption, count changes and search requests
    // from each of them reach the window.
    for (RecordTableWidget *list : recordLists()) {
        connect(list, &RecordTableWidget::databaseCorrupted, this,
                &LibraryWindow::databaseCorrupted);
        connect(list, &RecordTableWidget::nEleChanged, this, &LibraryWindow::updateStatusText);
        // The window first: the Search tab is made current (re-running its
        // last search), then the page runs the new one.
        connect(list, &RecordTableWidget::search, this, &LibraryWindow::searchRequestedFromWidget);
        // The expression patterns tab is left out of this connection, so its search request only
        // makes the Search tab current through the window's slot.
        if (list != expressionPatternsTabWidget)
            connect(list, &RecordTableWidget::search, searchWidget,
                    QOverload<int, int, int, const QString &>::of(&SearchWidget::search));
    }

    // Actions chosen on a search result are handed to the list widget that owns that kind of
    // record, which then runs its own editor or delete.
    connect(searchWidget, &SearchWidget::copyExpressionPattern, expressionPatternsTabWidget,
            &ExpressionPatternsTabWidget::copyExpressionPattern);
    connect(searchWidget, &SearchWidget::editExpressionPattern, expressionPatternsTabWidget,
            &ExpressionPatternsTabWidget::editExpressionPattern);
    connect(searchWidget, &SearchWidget::deleteExpressionPattern, expressionPatternsTabWidget,
            &ExpressionPatternsTabWidget::deleteExpressionPattern);
    // Generic lambda that makes the four connections from the Search tab to one list widget. Its
    // arguments are signal and slot pairs in the order new, copy, edit, delete.
    const auto forward
            = [this](auto *list, auto newSignal, auto newSlot, auto copySignal, auto copySlot,
                     auto editSignal, auto editSlot, auto deleteSignal, auto deleteSlot) {
                  connect(searchWidget, newSignal, list, newSlot);
                  connect(searchWidget, copySignal, list, copySlot);
                  connect(searchWidget, editSignal, list, editSlot);
                  connect(searchWidget, deleteSignal, list, deleteSlot);
              };
    forward(morphologiesWidget, &SearchWidget::newMorphology, &MorphologiesWidget::newMorphology,
            &SearchWidget::copyMorphology, &MorphologiesWidget::copyMorphology,
            &SearchWidget::editMorphology, &MorphologiesWidget::editMorphology,
            &SearchWidget::deleteMorphology, &MorphologiesWidget::deleteMorphology);
    forward(drugsWidget, &SearchWidget::newDrug, &DrugsWidget::newDrug, &SearchWidget::copyDrug,
            &DrugsWidget::copyDrug, &SearchWidget::editDrug, &DrugsWidget::editDrug,
            &SearchWidget::deleteDrug, &DrugsWidget::deleteDrug);
    forward(genesWidget, &SearchWidget::newGene, &GenesWidget::newGene, &SearchWidget::copyGene,
            &GenesWidget::copyGene, &SearchWidget::editGene, &GenesWidget::editGene,
            &SearchWidget::deleteGene, &GenesWidget::deleteGene);
    forward(speciesWidget, &SearchWidget::newSpecies, &SpeciesWidget::newSpecies,
            &SearchWidget::copySpecies, &SpeciesWidget::copySpecies, &SearchWidget::editSpecies,
            &SpeciesWidget::editSpecies, &SearchWidget::deleteSpecies,
            &SpeciesWidget::deleteSpecies);
    forward(publicationsWidget, &SearchWidget::newPublication, &PublicationsWidget::newPublication,
            &SearchWidget::copyPublication, &PublicationsWidget::copyPublication,
            &SearchWidget::editPublication, &PublicationsWidget::editPublication,
            &SearchWidget::deletePublication, &PublicationsWidget::deletePublication);
    forward(manipulationsWidget, &SearchWidget::newManipulation,
            &ManipulationsWidget::newManipulation, &SearchWidget::copyManipulation,
            &ManipulationsWidget::copyManipulation, &SearchWidget::editManipulation,
            &ManipulationsWidget::editManipulation, &SearchWidget::deleteManipulation,
            &ManipulationsWidget::deleteManipulation);
    forward(experimentsWidget, &SearchWidget::newExperiment, &ExperimentsWidget::newExperiment,
            &SearchWidget::copyExperiment, &ExperimentsWidget::copyExperiment,
            &SearchWidget::editExperiment, &ExperimentsWidget::editExperiment,
            &SearchWidget::deleteExperiment, &ExperimentsWidget::deleteExperiment);
    // The Search tab reports corruption and record counts to the window like the other lists.
    connect(searchWidget, &SearchWidget::databaseCorrupted, this,
            &LibraryWindow::databaseCorrupted);
    connect(searchWidget, &SearchWidget::nEleChanged, this, &LibraryWindow::updateStatusText);

    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->addTab(expressionPatternsTabWidget, tr("Expression Patterns"));
    tabWidget->addTab(morphologiesWidget, tr("Morphologies"));
    tabWidget->addTab(genesWidget, tr("Genes"));
    tabWidget->addTab(speciesWidget, tr("Species"));
    tabWidget->addTab(publicationsWidget, tr("Publications"));
    tabWidget->addTab(searchWidget, tr("Search"));
    // Disabled until a library is open. updateDBState enables it.
    tabWidget->setEnabled(false);
    // Each tab change reloads the new current page from row 0 through updateTab.
    connect(tabWidget, &QTabWidget::currentChanged, this, &LibraryWindow::updateTab);
    // From inside a list as from the tab bar.
    TabSwitchKeys::install(tabWidget);
    setCentralWidget(tabWidget);
}

void LibraryWindow::createActions()
{
    // Makes an action owned by the window, with its icon taken from the silkicons resource folder.
    // The object name comes from name so the action can be found with findChild. An empty shortcut
    // string gives an empty key sequence, which means no shortcut.
    auto make = [this](const char *name, const QString &text, const QString &shortcut,
                       const QString &tip, const QString &icon) {
        auto *action = new QAction(QIcon(QStringLiteral(":/Images/silkicons/") + icon), text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(QKeySequence(shortcut));
        action->setStatusTip(tip);
        return action;
    };

    // The shortcut strings go through tr, so a translation can change them.
    newDBAct = make("newDBAct", tr("&New database..."), tr("Ctrl+N"),
                    tr("Create a new database file"), QStringLiteral("page_white_database.png"));
    connect(newDBAct, &QAction::triggered, this, &LibraryWindow::newDB);

    openDBAct = make("openDBAct", tr("&Open database..."), tr("Ctrl+O"),
                     tr("Load an existing database file"), QStringLiteral("folder_database.png"));
    connect(openDBAct, &QAction::triggered, this, &LibraryWindow::openDB);

    saveAsDBAct = make("saveAsDBAct", tr("&Save database as..."), tr("Ctrl+S"),
                       tr("Save the current database into a different file"),
                       QStringLiteral("database_save.png"));
    connect(saveAsDBAct, &QAction::triggered, this, &LibraryWindow::saveAsDB);

    exportToCSVAct = make("exportToCSVAct", tr("&Export to CSV..."), tr("Ctrl+E"),
                          tr("Export an existing database file to CSV"),
                          QStringLiteral("database_go.png"));
    connect(exportToCSVAct, &QAction::triggered, this, &LibraryWindow::exportToCSV);

    closeDBAct = make("closeDBAct", tr("&Close database"), tr("Ctrl+C"),
                      tr("Close the current database"), QStringLiteral("database_go.png"));
    connect(closeDBAct, &QAction::triggered, this, &LibraryWindow::closeDB);

    vacuumDBAct = make("vacuumDBAct", tr("&Vacuum database"), tr("Ctrl+V"),
                       tr("Rebuild the database, defragmenting and reducing the size"),
                       QStringLiteral("database_lightning.png"));
    connect(vacuumDBAct, &QAction::triggered, this, &LibraryWindow::vacuumDB);

    importDBAct = make("importDBAct", tr("&Import..."), tr("Ctrl+I"),
                       tr("Import the experiments of another database into the current database"),
                       QStringLiteral("database_add.png"));
    connect(importDBAct, &QAction::triggered, this, &LibraryWindow::importDB);

    exitAct = make("exitAct", tr("Exit"), tr("Alt+F4"), tr("Exit the application"),
                   QStringLiteral("door_in.png"));
    connect(exitAct, &QAction::triggered, this, &LibraryWindow::close);

    viewHelpAct = make("viewHelpAct", tr("View help"), tr("Ctrl+F1"),
                       tr("Show Tarvel help documents"), QStringLiteral("help.png"));
    connect(viewHelpAct, &QAction::triggered, this, &LibraryWindow::viewHelp);

    aboutAct = make("aboutAct", tr("&About"), tr("Ctrl+A"), tr("Release information about Tarvel"),
                    QStringLiteral("brick.png"));
    connect(aboutAct, &QAction::triggered, this, &LibraryWindow::about);

    morDistCalcAct = make("morDistCalcAct", tr("Morphology distance calculator"), QString(),
                          tr("Tool to calculate the distance between morphologies"),
                          QStringLiteral("calculator.png"));
    connect(morDistCalcAct, &QAction::triggered, this, &LibraryWindow::morDistCalc);

    morDistCompAct = make("morDistCompAct", tr("Morphology distance comparator"), QString(),
                          tr("Tool to compare the distance of a morphology with the rest of "
                             "morphologies in the database"),
                          QStringLiteral("calculator_add.png"));
    connect(morDistCompAct, &QAction::triggered, this, &LibraryWindow::morDistComp);

    morDistSearchAct = make("morDistSearchAct", tr("Morphology graphical search"), QString(),
                            tr("Tool to search morphologies in the database close to an "
                               "arbitrary created morphology"),
                            QStringLiteral("find.png"));
    connect(morDistSearchAct, &QAction::triggered, this, &LibraryWindow::morDistSearch);

    morListViewerAct = make("morListViewerAct", tr("Morphology list viewer"), QString(),
                            tr("Tool to display a graphical list of  all the morphologies in "
                               "the database"),
                            QStringLiteral("report.png"));
    connect(morListViewerAct, &QAction::triggered, this, &LibraryWindow::morListViewer);

    deleteAllAct = make("deleteAllAct", tr("Delete all"), QString(),
                        tr("Delete all expression patterns and morphologies in the database!"),
                        QStringLiteral("database_delete.png"));
    connect(deleteAllAct, &QAction::triggered, this, &LibraryWindow::deleteAll);

    newExpressionPatternAct
            = make("newExpressionPatternAct", tr("&New expression pattern..."), QString(),
                   tr("Create a new expression pattern"), QStringLiteral("add.png"));
    // The "new record" actions call the list widgets directly and do not go through the Search
    // tab.
    connect(newExpressionPatternAct, &QAction::triggered, expressionPatternsTabWidget,
            &ExpressionPatternsTabWidget::newExpressionPattern);

    newMorphologyAct = make("newMorphologyAct", tr("&New morphology..."), QString(),
                            tr("Create a new morphology"), QStringLiteral("add.png"));
    connect(newMorphologyAct, &QAction::triggered, morphologiesWidget,
            &MorphologiesWidget::newMorphology);

    newGeneAct = make("newGeneAct", tr("&New gene..."), QString(), tr("Create a new gene"),
                      QStringLiteral("add.png"));
    connect(newGeneAct, &QAction::triggered, genesWidget, &GenesWidget::newGene);

    newPublicationAct = make("newPublicationAct", tr("&New publication..."), QString(),
                             tr("Create a new publication"), QStringLiteral("add.png"));
    connect(newPublicationAct, &QAction::triggered, publicationsWidget,
            &PublicationsWidget::newPublication);
}

void LibraryWindow::createMenus()
{
    // Each call makes a new separator action owned by the window.
    auto separator = [this]() {
        auto *action = new QAction(this);
        action->setSeparator(true);
        return action;
    };

    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(newDBAct);
    fileMenu->addAction(openDBAct);
    fileMenu->addAction(saveAsDBAct);
    fileMenu->addAction(exportToCSVAct);
    fileMenu->addAction(closeDBAct);
    fileMenu->addAction(separator());
    fileMenu->addAction(vacuumDBAct);
    fileMenu->addAction(importDBAct);
    fileMenu->addAction(separator());
    fileMenu->addAction(exitAct);

    QMenu *editMenu = menuBar()->addMenu(tr("&Edit"));
    editMenu->addAction(newExpressionPatternAct);
    editMenu->addAction(newMorphologyAct);
    editMenu->addAction(newGeneAct);
    editMenu->addAction(newPublicationAct);
    editMenu->addAction(separator());
    editMenu->addAction(deleteAllAct);

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(viewHelpAct);
    helpMenu->addAction(separator());
    helpMenu->addAction(aboutAct);
}

void LibraryWindow::createStatusBar()
{
    statusLabel = new QLabel;
    // Stretch factor 1 lets the label fill the width of the status bar.
    statusBar()->addWidget(statusLabel, 1);
}

void LibraryWindow::readSettings()
{
    // These names must be set before the first QSettings is built, because QSettings takes its
    // storage location from them. writeSettings and askDBFileName rely on readSettings having run
    // first.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(TARVEL_ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));

    QSettings settings;
    settings.beginGroup(QStringLiteral("LibraryWindow"));
    // On the first start the window is 800 by 600, and its position is left to the system. A saved
    // position is restored only when one exists.
    resize(settings.value(QStringLiteral("size"), QSize(800, 600)).toSize());
    if (settings.contains(QStringLiteral("pos")))
        move(settings.value(QStringLiteral("pos")).toPoint());
    if (settings.value(QStringLiteral("maximized"), false).toBool())
        showMaximized();
    settings.endGroup();

    // A file named as the first command-line argument takes the place of the last library opened.
    // DB/lastFile is read outside the LibraryWindow group, where writeSettings stores it.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        fileName = arguments.at(1);
    else
        fileName = settings.value(QStringLiteral("DB/lastFile")).toString();
}

void LibraryWindow::writeSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("LibraryWindow"));
    // While the window is maximized, size and position are not written, so the saved normal
    // geometry stays as it was for when the window is restored.
    if (isMaximized()) {
        settings.setValue(QStringLiteral("maximized"), true);
    } else {
        settings.setValue(QStringLiteral("maximized"), false);
        settings.setValue(QStringLiteral("size"), size());
        settings.setValue(QStringLiteral("pos"), pos());
    }
    settings.endGroup();
    settings.setValue(QStringLiteral("DB/lastFile"), fileName);
}

void LibraryWindow::initDataBase()
{
    // loadDB shows the outcome itself, the open library's tab included.
    if (!fileName.isEmpty() && QFileInfo::exists(fileName)) {
        loadDB();
        return;
    }
    // A remembered file that no longer exists is forgotten. The window shows "No database opened",
    // and the next writeSettings stores an empty last file.
    fileName.clear();
    updateDBState();
}

// Opens the library named by fileName in this order: connection, schema, optional read-only
// reopen, version, lookup registry, indexes. Any failure closes the connection and leaves fileName
// empty.
void LibraryWindow::loadDB()
{
    // The name is moved into a local and fileName is cleared first. While the questions below are
    // asked the window reads as closed, and any early return leaves it that way.
    const QString name = fileName;
    fileName.clear();
    updateDBState();

    // A file that cannot be written is opened read-only. It is never indexed, and its structure is
    // never updated.
    readOnly = !QFileInfo(name).isWritable();

    int result = db->open(name, readOnly);
    if (result == DB::Opened) {
        // The deadline keeps a schema, version or lookup statement from hanging the opening. It is
        // lifted once the checks pass.
        db->setStatementDeadline(openDeadline);
        bool reopen = false;
        if (!acceptSchema(db, &reopen)) {
            db->close();
            return;
        }
        // reopen is set only when the user agreed to open a writable library with foreign objects
        // read-only. The connection is then replaced by a read-only one, and the deadline is set
        // again for it.
        if (reopen) {
            readOnly = true;
            result = db->open(name, true);
            db->setStatementDeadline(openDeadline);
        }
    }

    switch (result) {
    case DB::Opened:
        if (!checkDBVersion(db, readOnly)) {
            db->close();
            return;
        }
        // A lookup table that cannot be read because the file is damaged
        // leaves nothing worth showing; other failures are left to the lists.
        if (!TypeRegistry::instance()->load(db) && db->isCorrupt()) {
            // Nothing may keep pointing into the library that is closed now.
            TypeRegistry::instance()->buildDefaults();
            db->close();
            reportCorrupted();
            return;
        }
        // From here on, the lists' own statements run without a time limit.
        db->setStatementDeadline(0);
        // Only into a library that reads; a read-only one is used as it is,
        // only slower.
        if (!readOnly)
            addMissingIndexes();
        // fileName is set only here, after every check has passed. That marks the library as open
        // for the rest of the window.
        fileName = name;
        updateDBState();
        break;
    // The file can vanish between the file dialog and the open, which is reported here with its
    // absolute path.
    case DB::FileMissing:
        showCritical(this, tr("Cannot find database file"),
                     tr("Unable to find the database file (%1)."),
                     {QFileInfo(name).absoluteFilePath()});
        break;
    default:
        // A library that is damaged is reported as such, not as a stranger's file.
        if (db->isCorrupt()) {
            db->close();
            reportCorrupted();
            break;
        }
        // The connection is closed before the error is read, so reportCannotOpen must take its
        // reason from lastError after close.
        db->close();
        reportCannotOpen(db);
        break;
    }
}

// Returns whether the library may be used. A failed schema check is reported as corruption or as a
// failed connection. Misplaced tables are refused as corruption. Foreign objects are only a
// question that can lead to a read-only reopen.
bool LibraryWindow::acceptSchema(DB *db, bool *openReadOnly)
{
    *openReadOnly = false;
    QStringList foreign;
    QStringList misplaced;
    if (!db->checkSchema(&foreign, &misplaced)) {
        if (db->isCorrupt())
            reportCorrupted();
        else
            reportCannotOpen(db);
        return false;
    }
    // Names come from the file: a few, each cut short, are enough to find them.
    auto names = [](const QStringList &list) {
        // For example, 13 names show the first 10 followed by "and 3 more", and a 70-character
        // name is cut to 60 characters plus an ellipsis.
        QStringList shown;
        for (const QString &name : list.mid(0, 10))
            shown << (name.size() > 60 ? name.left(60) + QChar(0x2026) : name);
        if (list.size() > 10)
            shown << tr("and %n more", nullptr, list.size() - 10);
        return shown.join(QStringLiteral(", "));
    };
    // Misplaced tables are checked before foreign objects, so a file with both is refused without
    // the read-only question.
    if (!misplaced.isEmpty()) {
        reportCorrupted(tr("These are not the tables of a library: %1.").arg(names(misplaced)));
        return false;
    }
    if (foreign.isEmpty())
        return true;

    QMessageBox box(QMessageBox::Warning, tr("Database holds foreign objects"),
                    tr("The database holds objects that the program never makes and that could "
                       "change or erase records when the library is written: %1. The library "
                       "can be opened read-only.")
                            .arg(names(foreign)),
                    QMessageBox::Open | QMessageBox::Cancel, this);
    // Plain text, because the names come from the file and could hold markup.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Open)->setText(tr("Open read-only"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    if (box.standardButton(box.clickedButton()) != QMessageBox::Open)
        return false;
    *openReadOnly = !db->isReadOnly();
    return true;
}

void LibraryWindow::addMissingIndexes()
{
    // Libraries written by other programs may lack the indexes of a new
    // one; without them every child lookup reads a whole table.
    const int missing = db->missingIndexes().size();
    if (missing == 0)
        return;
    // The bar's maximum is the number of missing indexes, and the ensureIndexes callback moves it
    // to the count done so far. With a minimum duration of 500 ms the dialog never appears for
    // quick work, and it has no cancel button.
    QProgressDialog progress(tr("Adding the indexes this library lacks..."), QString(), 0, missing,
                             this);
    progress.setWindowTitle(tr("Adding indexes"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setValue(0);
    const int added = db->ensureIndexes([&progress](int done, int) { progress.setValue(done); });
    // The dialog is closed before logging, whatever the outcome.
    progress.reset();
    const QString file = QDir::toNativeSeparators(db->filePath());
    // A negative count means the indexes could not be added. Either way the library stays open and
    // works without them, and the outcome only goes to the log.
    if (added < 0) {
        Log::line({QStringLiteral("LibraryWindow: cannot add the missing indexes to "), file,
                   QStringLiteral(": "), db->lastError().text()});
    } else {
        Log::line({QStringLiteral("LibraryWindow: added %1 missing indexes to ").arg(added), file});
    }
}

// Returns whether the library may be used at its structure version. The version is read before the
// corruption test, because reading it is what can mark the file as corrupt.
bool LibraryWindow::checkDBVersion(DB *db, bool readOnly)
{
    const int version = db->structVersion();
    // A damaged file reads as some version; asking about it would mislead.
    if (db->isCorrupt()) {
        reportCorrupted();
        return false;
    }

    // With currentStructVersion 1, a version of 1 passes at once, 2 asks whether to go on, and 0
    // asks whether to update. A read-only library with version 0 is refused.
    if (version == currentStructVersion)
        return true;

    // -1 is the version that could not be read. The user may go on or cancel, and Cancel is the
    // default.
    if (version == -1) {
        return showBox(QMessageBox::Warning, tr("DB version error"),
                       tr("The database version is corrupt. The program may encounter errors "
                          "using this database. Do you want to continue?"),
                       QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
                == QMessageBox::Yes;
    }

    // Going on with a newer structure writes nothing here. It only accepts the risk the message
    // describes.
    if (version > currentStructVersion) {
        const QString text
                = tr("The database contains a new structure that I may not understand (version "
                     "%1). "
                     "I recommend to use a new version of the program to open this database. "
                     "You can download a new version of this program from ")
                          .arg(version)
                + productLink()
                + tr(". The program can crash and data may become currupted if I open this "
                     "database. Do you want to continue opening the database?");
        return showBox(QMessageBox::Warning, tr("DB version too new"), text,
                       QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel, Qt::RichText)
                == QMessageBox::Yes;
    }

    // An older structure can only be used after updateStruct, which cannot run on a read-only
    // connection or file.
    if (readOnly) {
        showBox(QMessageBox::Critical, tr("Read-only DB and version old"),
                tr("The database contains an old structure (version %1). I need to update the "
                   "database structure (to version %2) to continue. However, the database is "
                   "read only and cannot be updated. Please,  make the database writable and "
                   "try again.")
                        .arg(version)
                        .arg(currentStructVersion),
                QMessageBox::Ok);
        return false;
    }

    // The text mixes translated parts with bold tags and the productLink anchor, so it is shown as
    // rich text.
    const QString text = tr("The database contains an old structure (version %1). ").arg(version)
            + QStringLiteral("<b>")
            + tr("We encourage you to download the latest version of the database ")
            + QStringLiteral("</b>")
            + tr(" so you can fully enjoy the latest features and new organs. You can download a "
                 "new version of this database from ")
            + productLink()
            + tr(".  We can update the database structure (to version %1) to continue but this "
                 "will not include the latest organs. No data will be lost. Do you want to "
                 "update the database?")
                      .arg(currentStructVersion);
    if (showBox(QMessageBox::Warning, tr("DB version old"), text,
                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel, Qt::RichText)
        != QMessageBox::Yes)
        return false;

    // A half-updated library would be opened as current and break later.
    if (!db->updateStruct(version)) {
        showBox(QMessageBox::Critical, tr("Cannot update database"),
                tr("Unable to update the database structure."), QMessageBox::Cancel);
        return false;
    }
    return true;
}

// Asks for a library file through the open or save dialog, starting in the directory used last. It
// returns an empty string on cancel, or when the user declines to replace a file.
QString LibraryWindow::askDBFileName(const QString &caption, bool open)
{
    QSettings settings;
    const QString lastDir = settings.value(QStringLiteral("LibraryWindow/lastDBDir")).toString();

    QString name = open
            ? QFileDialog::getOpenFileName(this, caption, lastDir, tr("Tarvel databases (*.trd)"))
            : QFileDialog::getSaveFileName(this, caption, lastDir, tr("Tarvel Databases (*.trd)"));
    if (name.isEmpty())
        return QString();

    // The chosen directory is saved only when it differs from the stored one.
    const QString dir = QFileInfo(name).absolutePath();
    if (dir != lastDir)
        settings.setValue(QStringLiteral("LibraryWindow/lastDBDir"), dir);

    // For example, a new name "mylib" becomes "mylib.trd", while "mylib.TRD" is kept because the
    // test ignores case. A name of a file that already exists is always taken as typed.
    if (!QFileInfo::exists(name) && !name.toLower().endsWith(QLatin1String(".trd"))) {
        name += QLatin1String(".trd");
        // The dialog only asked about the name it saw, not the one with the suffix.
        if (!open && QFileInfo::exists(name)) {
            const int answer = showBox(QMessageBox::Warning, tr("File exists"),
                                       tr("The file %1 already exists. Do you want to replace it?")
                                               .arg(QDir::toNativeSeparators(name).toHtmlEscaped()),
                                       QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel,
                                       Qt::RichText);
            if (answer != QMessageBox::Yes)
                return QString();
        }
    }
    return name;
}

// Creates an empty library at a chosen file and opens it through loadDB. If creation fails, the
// library that was open before is opened again.
void LibraryWindow::newDB()
{
    const QString name = askDBFileName(tr("New database"), false);
    if (name.isEmpty())
        return;

    const QString previous = fileName;
    // Worked out before anything closes. When the new file is the open library itself, it must not
    // be reopened after a failure, because creation may already have overwritten it.
    const bool replacesPrevious = !previous.isEmpty() && isSameFile(previous, name);
    // The current library is closed before create, so its file can be the one that is replaced.
    if (!fileName.isEmpty()) {
        fileName.clear();
        updateDBState();
        db->close();
    }

    // Captures previous by reference, which holds because the lambda is only called inside this
    // method.
    auto reopenPrevious = [this, &previous, replacesPrevious]() {
        if (previous.isEmpty() || replacesPrevious)
            return;
        fileName = previous;
        loadDB();
    };

    if (!db->create(name)) {
        // Closed even after a failed create, so the DB is left without a connection for the
        // reopen.
        db->close();
        showBox(QMessageBox::Critical, tr("Cannot create new database file"),
                tr("Unable to create a new database file."), QMessageBox::Cancel);
        reopenPrevious();
        return;
    }
    if (!db->createStruct()) {
        db->close();
        // The emptied file is no library; leaving it would offer it as one.
        QFile::remove(name);
        showBox(QMessageBox::Critical, tr("Cannot create new database file"),
                tr("Unable to create the structure of the new database."), QMessageBox::Cancel);
        reopenPrevious();
        return;
    }
    // Without them every child lookup reads whole tables; a library that
    // cannot take them works as it is, only slower.
    db->ensureIndexes();
    // The registry is loaded from the fresh file before it is closed and opened again below.
    TypeRegistry::instance()->load(db);
    // Closed and then opened through loadDB, so a new library passes the same checks and gets the
    // same window state as any other.
    db->close();
    fileName = name;
    loadDB();
}

void LibraryWindow::openDB()
{
    const QString name = askDBFileName(tr("Open database"), true);
    if (name.isEmpty())
        return;
    fileName = name;
    loadDB();
}

// Copies the open library's file to a chosen name and opens the copy. If the copy fails, the
// original is opened again.
void LibraryWindow::saveAsDB()
{
    if (fileName.isEmpty())
        return;
    const QString name = askDBFileName(tr("Save database"), false);
    if (name.isEmpty())
        return;

    const QString old = fileName;
    // The library is closed before the copy, so no connection writes to the file while it is read.
    fileName.clear();
    updateDBState();
    db->close();

    if (!copyDBFile(old, name)) {
        showCritical(this, tr("Cannot save database"), tr("Unable to copy the database to %1."),
                     {QDir::toNativeSeparators(name)});
        fileName = old;
        loadDB();
        return;
    }
    fileName = name;
    loadDB();
}

// Returns whether two paths name one file. A path that does not resolve to an existing file gives
// an empty canonical path, so it never matches.
bool LibraryWindow::isSameFile(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    if (canonicalA.isEmpty())
        return false;
    if (canonicalA == QFileInfo(b).canonicalFilePath())
        return true;
    // Hard links name one file under two paths.
    std::error_code error;
    // This error_code overload of std::filesystem::equivalent returns false on error instead of
    // throwing. The paths are encoded with QFile::encodeName, the local file-system encoding.
    return std::filesystem::equivalent(QFile::encodeName(a).toStdString(),
                                       QFile::encodeName(b).toStdString(), error);
}

bool LibraryWindow::copyDBFile(const QString &from, const QString &to)
{
    // Copying a file onto itself counts as done, which lets saveAsDB reopen it under the same
    // name.
    if (isSameFile(from, to))
        return true;

    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // The target is replaced only once the whole copy is on disk.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;

    QByteArray buffer(int(copyBlockSize), Qt::Uninitialized);
    while (!source.atEnd()) {
        const qint64 n = source.read(buffer.data(), copyBlockSize);
        // A read of zero bytes before atEnd, a failed read, or a short write stops the copy.
        // discardWriting drops the temporary file, so an existing target is left untouched.
        if (n <= 0 || target.write(buffer.constData(), n) != n) {
            discardWriting(target);
            return false;
        }
    }
    // The target is replaced only when commitWhole succeeds, and its result is the result of the
    // copy.
    return commitWhole(target);
}

void LibraryWindow::closeDB()
{
    // Does nothing when no library is open. Otherwise fileName is cleared and the lists are
    // emptied before the connection closes.
    if (fileName.isEmpty())
        return;
    fileName.clear();
    updateDBState();
    db->close();
}

void LibraryWindow::reportCorrupted(const QString &detail)
{
    QString text = tr("The database file is corrupted.");
    // An optional detail goes on its own line below the general message.
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    showBox(QMessageBox::Critical, tr("Database file corrupted"), text, QMessageBox::Cancel);
}

void LibraryWindow::reportCannotOpen(const DB *db)
{
    QString text = tr("Unable to establish a database connection.");
    // The reason line is added only when failureReason finds something to say about the last
    // error.
    const QString reason = failureReason(db->lastError());
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + tr("Reason: %1").arg(reason);
    showBox(QMessageBox::Critical, tr("Cannot open database"), text, QMessageBox::Cancel);
}

// Reached from any list that met corruption, and from a failed bulk delete on a damaged file. The
// library is closed after the message.
void LibraryWindow::databaseCorrupted()
{
    // The corruption is the one thing to tell of what was read.
    db->takeUntoldReadFaults();
    // The DB's error is shown only when the DB itself marks the file as corrupt. A signal for any
    // other reason gives the bare message.
    const QString reason = db->isCorrupt() ? failureReason(db->lastError()) : QString();
    reportCorrupted(reason.isEmpty() ? QString() : tr("Reason: %1").arg(reason));
    closeDB();
}

void LibraryWindow::reportReadFaults()
{
    // The flag is cleared before telling, so a fault raised while the message box is up schedules
    // a new report.
    readFaultsPending = false;
    tellReadFaults(db, this);
}

void LibraryWindow::vacuumDB()
{
    if (fileName.isEmpty())
        return;
    // Needs an open library. Its result is the only thing reported.
    if (db->vacuum()) {
        showBox(QMessageBox::Information, tr("Vacuum database"),
                tr("Database vacuumed successfully."), QMessageBox::Ok);
    } else {
        showBox(QMessageBox::Critical, tr("Vacuum error"), tr("Error during vacuum operation."),
                QMessageBox::Cancel);
    }
}

void LibraryWindow::exportToCSV()
{
    if (fileName.isEmpty())
        return;
    const QString dir = QFileDialog::getExistingDirectory(
            this, tr("Open Directory"), QStringLiteral("/home"),
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (dir.isEmpty())
        return;

    // The export runs on the GUI thread under a wait cursor. The cursor is restored before any
    // failure is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CatalogExporter::exportCatalogue(db, dir);
    QApplication::restoreOverrideCursor();
    reportExportFailures();
}

void LibraryWindow::reportExportFailures()
{
    // CatalogExporter keeps what its last export could not do. Each kind of failure becomes one
    // line of the message, and nothing is shown when there were none.
    const CatalogExporter::Failures failures = CatalogExporter::failures();
    if (failures.isEmpty())
        return;
    QStringList lines;
    if (!failures.files.isEmpty())
        lines << tr("These files could not be written: %1.")
                         .arg(failures.files.join(QStringLiteral(", ")));
    if (failures.pictures > 0)
        lines << tr("Pictures not saved: %1.").arg(failures.pictures);
    if (!failures.reasons.isEmpty())
        lines << tr("Reason: %1").arg(failures.reasons.join(QStringLiteral("; ")));
    showBox(QMessageBox::Critical, tr("Export incomplete"), lines.join(QLatin1Char('\n')),
            QMessageBox::Cancel);
}

// Opens a second library read through its own DB, checks it as loadDB would, and runs
// LibraryImporterForm from it into the open library.
void LibraryWindow::importDB()
{
    if (fileName.isEmpty())
        return;
    const QString name = askDBFileName(tr("Open database to import"), true);
    if (name.isEmpty())
        return;
    // Read and written at once, the open library would import into itself.
    if (isSameFile(name, fileName)) {
        showBox(QMessageBox::Critical, tr("Cannot import database"),
                tr("The database to import (%1) is the open database itself.")
                        .arg(QFileInfo(name).absoluteFilePath().toHtmlEscaped()),
                QMessageBox::Cancel, QMessageBox::NoButton, Qt::RichText);
        return;
    }

    // The source connection belongs to this method. Every path that reaches the switch closes it
    // at the end.
    auto source = std::make_unique<DB>();
    int result = source->open(name);
    if (result == DB::Opened) {
        source->setStatementDeadline(openDeadline);
        bool reopen = false;
        if (!acceptSchema(source.get(), &reopen)) {
            source->close();
            // Refused by the schema check, the source is closed here, because this return skips
            // the close at the end.
            return;
        }
        if (reopen) {
            result = source->open(name, true);
            source->setStatementDeadline(openDeadline);
        }
    }
    switch (result) {
    case DB::Opened:
        // The version check treats the source as read-only when the connection or the file cannot
        // be written. An old source is then refused and is never offered a structure update.
        if (checkDBVersion(source.get(), source->isReadOnly() || !QFileInfo(name).isWritable())) {
            source->setStatementDeadline(0);
            QString reason;
            // The keys the check reads are the comparison's own.
            LibraryImporterForm::SourceKeys keys;
            if (!LibraryImporterForm::isReadableLibrary(source.get(), &reason, &keys)) {
                showBox(QMessageBox::Critical, tr("Cannot import database"),
                        tr("The file %1 is not a complete library: %2")
                                .arg(QFileInfo(name).fileName(), reason),
                        QMessageBox::Cancel);
                break;
            }
            {
                // The importer is scoped so it is destroyed before updateDBState reloads the lists
                // with what it wrote. The keys are moved into it.
                LibraryImporterForm importer(source.get(), db, this, std::move(keys));
                importer.exec();
            }
            // Reloads the current tab, so imported rows show up.
            updateDBState();
        }
        break;
    case DB::FileMissing:
        showBox(QMessageBox::Critical, tr("Cannot find database file"),
                tr("Unable to find the database file (%1).")
                        .arg(QFileInfo(name).absoluteFilePath().toHtmlEscaped()),
                QMessageBox::Cancel, QMessageBox::NoButton, Qt::RichText);
        break;
    default:
        if (source->isCorrupt()) {
            reportCorrupted();
            break;
        }
        reportCannotOpen(source.get());
        break;
    }
    source->close();
}

// The distance dialogs save the morphologies edited in them at once, so the
// current tab is refreshed after each.
void LibraryWindow::morDistCalc()
{
    auto *dialog = new MorphologyDistForm(db, this);
    dialog->exec();
    delete dialog;
    updateTab();
}

void LibraryWindow::morDistComp()
{
    auto *dialog = new MorphologyDistCompForm(db, this);
    // The dialog is shown only when its constructor did not set aborted. It is deleted and the tab
    // refreshed either way.
    if (!dialog->aborted)
        dialog->exec();
    delete dialog;
    updateTab();
}

void LibraryWindow::morDistSearch()
{
    auto *dialog = new MorphologyDistSearchForm(db, this);
    dialog->exec();
    delete dialog;
    updateTab();
}

void LibraryWindow::morListViewer()
{
    // The viewer is deleted without a tab refresh, unlike the distance dialogs.
    auto *viewer = new MorphologyListViewerForm(db, this);
    if (!viewer->aborted)
        viewer->exec();
    delete viewer;
}

// Reloads the current page from row 0: a record list through its own model, the Search tab through
// its model. Does nothing when no library is open.
void LibraryWindow::updateTab()
{
    if (fileName.isEmpty())
        return;
    if (auto *list = qobject_cast<RecordTableWidget *>(tabWidget->currentWidget()))
        list->updateModel(0);
    else if (tabWidget->currentWidget() == searchWidget)
        searchWidget->updateModel(0);
}

// The hidden drugs, manipulations and experiments widgets are included, so signals and model
// clearing reach them as well.
QList<RecordTableWidget *> LibraryWindow::recordLists() const
{
    return {expressionPatternsTabWidget,
            morphologiesWidget,
            drugsWidget,
            genesWidget,
            speciesWidget,
            publicationsWidget,
            manipulationsWidget,
            experimentsWidget};
}

void LibraryWindow::searchRequestedFromWidget()
{
    tabWidget->setCurrentWidget(searchWidget);
}

void LibraryWindow::updateStatusText(int nEle, QString eleName, QString eleNamePlural)
{
    // An empty singular name clears the label. Otherwise 0 gives "No <plural> in the database", 1
    // gives "1 <singular> in the database", and 5 gives "5 <plural> in the database".
    if (eleName.isEmpty())
        statusLabel->clear();
    else if (nEle == 0)
        statusLabel->setText(tr("No ") + eleNamePlural + tr(" in the database"));
    else if (nEle == 1)
        statusLabel->setText(tr("1 ") + eleName + tr(" in the database"));
    else
        statusLabel->setText(tr("%1 ").arg(nEle) + eleNamePlural + tr(" in the database"));
}

// Runs the given clearing steps in one transaction after the user presses confirm. Returns false
// only when no library is open or the user declines. A failed delete still returns true after
// telling the user, so callers check fileName for a library closed as damaged.
bool LibraryWindow::bulkDelete(const QString &question, QMessageBox::StandardButton confirm,
                               const QList<bool (*)(DB *)> &steps)
{
    if (fileName.isEmpty())
        return false;
    // Cancel is the default button, so pressing Enter does not delete.
    if (showBox(QMessageBox::Warning, tr("Danger!"), question, confirm | QMessageBox::Cancel,
                QMessageBox::Cancel)
        != confirm)
        return false;
    // No result may show rows that are deleted.
    searchWidget->clearModel();

    // Half a delete would leave morphologies without their regions, say:
    // either every table goes or none.
    bool ok = db->beginTransaction();
    for (auto step : steps) {
        if (!step(db))
            ok = false;
    }
    // A failed commit counts as a failure like a failed step.
    if (ok)
        ok = db->endTransaction();
    else
        db->rollBackTransaction();
    if (!ok) {
        showCritical(this, tr("Cannot delete"),
                     withFailureReason(tr("Unable to delete the records"), db)
                             + tr(" Nothing was deleted."));
        // A damaged file is reported and closed here, which empties fileName for the callers.
        if (db->isCorrupt())
            databaseCorrupted();
    }
    return true;
}

void LibraryWindow::deleteAllExperiments()
{
    // fileName is tested because a damaged library may have been closed inside bulkDelete.
    if (!bulkDelete(tr("This action will delete ALL the experiments stored in the database! Are "
                       "you sure?"),
                    QMessageBox::Ok, {&BulkDelete::clearExperiments})
        || fileName.isEmpty())
        return;
    experimentsWidget->updateModel(0);
    // The status line speaks of the tab shown.
    updateTab();
}

void LibraryWindow::deleteAllExpAndManipulations()
{
    bulkDelete(tr("This action will delete ALL the experiments and ALL the manipulations stored "
                  "in the database! Are you sure?"),
               QMessageBox::Yes, {&BulkDelete::clearExperiments, &BulkDelete::clearManipulations});
    // Reloads the two lists whenever a library is still open, whether or not the delete ran.
    if (fileName.isEmpty())
        return;
    experimentsWidget->updateModel(0);
    manipulationsWidget->updateModel(0);
    updateTab();
}

void LibraryWindow::deleteAll()
{
    if (!bulkDelete(tr("This action will delete ALL the expression patterns, and morphologies "
                       "stored in the database! Are you sure?"),
                    QMessageBox::Yes,
                    {&BulkDelete::clearExperiments, &BulkDelete::clearManipulations,
                     &BulkDelete::clearMorphologies}))
        return;
    // A damaged file was closed on the way.
    if (fileName.isEmpty())
        return;
    // Every list is reloaded, because clearing morphologies can change what the gene, publication
    // and species lists show.
    experimentsWidget->updateModel(0);
    manipulationsWidget->updateModel(0);
    expressionPatternsTabWidget->updateModel(0);
    morphologiesWidget->updateModel(0);
    genesWidget->updateModel(0);
    publicationsWidget->updateModel(0);
    speciesWidget->updateModel(0);
}

void LibraryWindow::updateDBState()
{
    // Drives the whole window from fileName. The title shows the file name and a read-only mark,
    // and the tabs and library actions follow whether a library is open.
    const bool open = !fileName.isEmpty();
    if (open) {
        QString title = QFileInfo(fileName).fileName();
        if (readOnly)
            title += tr(" (read only)");
        setWindowTitle(title + tr(" - Tarvel"));
    } else {
        setWindowTitle(tr("Tarvel"));
        statusLabel->setText(tr("No database opened"));
    }

    tabWidget->setEnabled(open);
    saveAsDBAct->setEnabled(open);
    closeDBAct->setEnabled(open);
    vacuumDBAct->setEnabled(open);
    importDBAct->setEnabled(open);
    for (QAction *action :
         {morDistCalcAct, morDistCompAct, morDistSearchAct, morListViewerAct, deleteAllAct,
          newExpressionPatternAct, newMorphologyAct, newGeneAct, newPublicationAct})
        action->setEnabled(open);

    if (!open) {
        // Nothing may keep reading from a library that is being closed.
        for (RecordTableWidget *list : recordLists())
            list->clearModel();
        searchWidget->clearModel();
    }

    // Loads the current page of a library that has just been opened.
    if (open)
        updateTab();
}

void LibraryWindow::about()
{
    // Every build-setting text is HTML-escaped, because it is inserted into rich-text markup.
    const QString text
            = QStringLiteral(
                      "<table width=\"100%\">"
                      "<tr><td colspan=\"2\"><span style=\"font-size:18pt;\">%1</span></td></tr>"
                      "<tr><td align=\"left\"><span style=\"font-size:12pt;\">%2</span></td>"
                      "<td align=\"right\" valign=\"bottom\">%3</td></tr>"
                      "</table><hr/>")
                      .arg(tr("Tarvel"), QString::fromUtf8(TARVEL_ABOUT_SUBTITLE).toHtmlEscaped(),
                           tr("Version ") + QString::fromUtf8(TARVEL_VERSION_TEXT).toHtmlEscaped())
            + QStringLiteral("<p>")
            + tr("Tarvel is an application for the design, storage, and search of planarian gene "
                 "expressions. For more information and new versions, please visit ")
            + QStringLiteral("<a href=\"%1\">%1</a>.</p>")
                      .arg(QString::fromUtf8(TARVEL_PRODUCT_URL).toHtmlEscaped())
            + QStringLiteral("<p>%1</p>")
                      .arg(QString::fromUtf8(TARVEL_OWNERSHIP_LINE).toHtmlEscaped())
            + QStringLiteral("<p><small>")
            + tr("Built with Qt (%1). Icons from the Silk icon set (%2).")
                      .arg(QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(QString::fromUtf8(TARVEL_QT_LICENSE_URL).toHtmlEscaped(),
                                        tr("licence")),
                           QStringLiteral("<a href=\"%1\">%2</a>")
                                   .arg(QString::fromUtf8(TARVEL_ICONS_LICENSE_URL).toHtmlEscaped(),
                                        tr("licence")))
            + QStringLiteral("</small></p>");
    QMessageBox::about(this, tr("About Tarvel"), text);
}

void LibraryWindow::viewHelp()
{
    // Opens the help address from the build settings with the system's default handler.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(TARVEL_HELP_URL)));
}

// Shows a modal box and returns the standard button that was clicked. NoButton leaves the default
// to Qt. The format lets a caller pass RichText when the text holds links or tags, and callers
// then escape file names.
int LibraryWindow::showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons,
                           QMessageBox::StandardButton defaultButton, Qt::TextFormat format)
{
    QMessageBox box(icon, title, text, buttons, this);
    box.setTextFormat(format);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace KestrinLab
