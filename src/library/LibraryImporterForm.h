#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVector>

class QDialogButtonBox;
class QProgressDialog;
class QSqlQuery;
class QTabWidget;

namespace KestrinLab {

class DB;
class Evidence;
class ExpressionPattern;
class Gene;
class Morphology;
class OrganExpression;
class Publication;
class KeyRows;

// Compares another library (the source) with the open one (the target)
// kind by kind, lists what differs, is new or exists only in the target,
// and takes the ticked rows over in one transaction of the target.
class LibraryImporterForm : public QDialog
{
    Q_OBJECT

public:
    class TablesWidget;

    // The pages, in the order of their tabs.
    enum Kind { Morphologies, Genes, Species, Publications, ExpressionPatterns, KindCount };

    // The source's key rows of each kind, as the check read them.
    struct SourceKeys
    {
        std::shared_ptr<const KeyRows> rows[KindCount];
    };

    // The keys given are those the check read for this source: they are
    // used while its file stays as it was.
    LibraryImporterForm(DB *source, DB *target, QWidget *parent = nullptr,
                        SourceKeys keys = SourceKeys());
    ~LibraryImporterForm() override;

    TablesWidget *page(Kind kind) const { return m_pages[kind]; }
    QTabWidget *tabs() const { return m_tabs; }
    QDialogButtonBox *buttons() const { return m_buttons; }
    int listedTotal() const { return m_listedTotal; }

    // How long the progress dialogs wait before they show (500 ms); tests
    // make them show at once so that their "Abort" can be pressed.
    void setProgressMinimumDuration(int ms) { m_progressDelay = ms; }

    // Whether the tables of a library can be read by the import: each has
    // the columns read and a first row that reads, and the keys the
    // comparison lists read whole, into keys; false with the reason when
    // one is missing or unreadable. A library found so is not checked
    // again until its file changes, and keys are then left as they are.
    static bool isReadableLibrary(DB *db, QString *reason, SourceKeys *keys);
    // How often the check read the tables of a library.
    static int readThroughCount() { return s_readThroughs; }
    // How often a progress dialog of the importer was moved on (each move
    // lets the event loop run and paints the bar).
    static int progressUpdateCount() { return s_progressUpdates; }

public slots:
    void populateElements();
    void formAccepted();

private:
    using IdMap = QHash<int, int>;
    struct Maps
    {
        IdMap publications, species, genes, morphologies, patterns;
    };
    using Equal = std::function<bool(int sourceId, int targetId)>;

    void createWidgets();
    void readSettings();

    // Comparison
    int compareMorphologies();
    int compareGenes();
    int compareSpecies();
    int comparePublications();
    int compareExpressionPatterns();
    // The key statement of a kind: id in column 0, the key in column 1.
    static QString keyStatement(Kind kind);
    // Every key row of a kind; not run when the statement could not run,
    // with the error when a row could not be read.
    static std::shared_ptr<const KeyRows> readKeys(Kind kind, DB *db);
    int compareKind(Kind kind, IdMap *map, const Equal &equal);
    bool samePattern(int sourceId, int targetId);

    // Import
    bool importElements();
    bool importPublications();
    bool importSpecies();
    bool importGenes();
    bool importExpressionPatterns();
    bool importMorphologies();
    bool deleteMorphologies();
    bool deleteSpecies();
    bool deleteExpressionPatterns();
    bool deleteGenes();
    bool deletePublications();
    // Walks the New rows, then the Modified rows of a page: a ticked New
    // row is added, a ticked Modified row written over its target record.
    bool importRows(Kind kind, const std::function<int(int)> &add,
                    const std::function<bool(int, int)> &replace, IdMap *map);
    // Walks the ticked Deleted rows; a record that the test keeps stays.
    bool deleteRows(Kind kind, const std::function<bool(int)> &kept,
                    const std::function<bool(int)> &erase);

    // A source record in the target, saved once: its target id, 0 on failure.
    int publicationInTarget(int sourceId);
    int speciesInTarget(int sourceId);
    int geneInTarget(int sourceId);
    int morphologyInTarget(int sourceId);
    int patternInTarget(int sourceId);
    bool replacePublication(int sourceId, int targetId);
    bool replaceSpecies(int sourceId, int targetId);
    bool replaceGene(int sourceId, int targetId);
    bool replaceMorphology(int sourceId, int targetId);
    bool replacePattern(int sourceId, int targetId);

    // A source pattern whose references all name target rows, ready to be
    // saved or copied into the target; null on failure.
    std::unique_ptr<ExpressionPattern> patternForTarget(int sourceId);
    // The morphology a pattern saved into the target points to, and copies
    // of the target's gene and publication rows for it to own.
    Morphology *targetMorphology(int targetId);
    std::shared_ptr<const Gene> targetGene(int targetId);
    std::shared_ptr<const Publication> targetPublication(int targetId);
    void keepSourceOrganPictures(const ExpressionPattern &pattern);
    // Image evidence and organ pictures of source patterns, matched in the
    // other library by their content, not their ids.
    void useSourceEvidence(ExpressionPattern *pattern);
    bool useTargetLookups(ExpressionPattern *pattern);
    Evidence *sourceEvidence(int sourceId);
    Evidence *targetEvidence(int sourceId);
    OrganExpression *targetOrganExpression(const OrganExpression &sourceOrgan);
    QHash<int, int> imageEvidenceIds(int sourcePatternId);
    void forgetTargetObjects();

    // After damage was met: every table counted, through its smallest
    // index and through its own pages, for the one that cannot be read.
    static bool findDamagedTable(DB *db, QString *reason);
    static QString unreadableTable(const QString &table, const QSqlError &error);
    QString notCompleteLibrary(const QString &reason) const;
    // What to tell of damage met in the source: the table that cannot be
    // read when one is found, otherwise the given text.
    QString sourceDamage(const QString &otherwise);
    bool sourceRowExists(const QString &table, int id, const QString &what);
    bool fail(const QString &text);
    void reportFailure();
    bool aborted() const;
    void startProgress(QProgressDialog *progress);
    void advance();

    static int s_readThroughs;
    static int s_progressUpdates;

    DB *m_source;
    DB *m_target;
    QTabWidget *m_tabs = nullptr;
    TablesWidget *m_pages[KindCount] = {};
    QDialogButtonBox *m_buttons = nullptr;
    QProgressDialog *m_progress = nullptr;
    int m_progressDone = 0;
    int m_progressDelay = 500;
    bool m_sourceHadTemporaryIndexes = false;
    int m_listedTotal = 0;

    // The source's key rows of each kind (id, key), read once by the check
    // before the comparison.
    SourceKeys m_sourceKeys;

    Maps m_maps;
    // What the comparison left in the maps: an import that does not finish
    // puts them back.
    Maps m_comparedMaps;
    // The reason of a failure found by the import itself (not the library).
    QString m_failure;
    bool m_failed = false;

    // A morphology that stands in for every source pattern's own while it is
    // loaded: patterns are compared and copied without their worm.
    std::unique_ptr<Morphology> m_loadingMorphology;
    QHash<int, Morphology *> m_targetMorphologies;
    // Shared with the patterns that name them, which may outlive an import.
    QHash<int, std::shared_ptr<const Gene>> m_targetGenes;
    QHash<int, std::shared_ptr<const Publication>> m_targetPublications;
    QHash<int, Evidence *> m_sourceEvidence;
    QHash<int, Evidence *> m_targetEvidence;
    QHash<QString, OrganExpression *> m_targetOrganExpressions;
    // The source's organ pictures read so far in this import, by id.
    QHash<int, const OrganExpression *> m_sourceOrganPictures;
};

} // namespace KestrinLab
