/*
 * Imports one library database, the source, into another, the target, in two passes. Once the
 * dialog is shown, populateElements checks that the source can be read. For each kind, compareKind
 * then pairs source rows with target rows by a key, records the pairs in IdMaps, and lists rows on
 * that kind's page as new, modified or deleted. When the user accepts, importElements writes the
 * ticked rows inside one target transaction, then erases the ticked deletions, in an order that
 * brings a record's references in first. Target objects are cached while an import runs and
 * forgotten after it; on failure the transaction is rolled back and the maps go back to the
 * comparison's.
 */
#include "LibraryImporterForm.h"

#include "DB.h"
#include "DialogSettings.h"
#include "Evidence.h"
#include "ExpressionImage.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternOrgan.h"
#include "Gene.h"
#include "KeyRows.h"
#include "Morphology.h"
#include "OrganExpression.h"
#include "Publication.h"
#include "Schema.h"
#include "Species.h"
#include "TablesWidget.h"
#include "failureReason.h"
#include "showCritical.h"
#include "submitOrReport.h"

#include <algorithm>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QProgressDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace KestrinLab {

namespace {

// Tab titles in kind order; the compare steps in populateElements and the pages in createWidgets
// are indexed in the same order.
const char *const tabNames[]
        = {"Morphologies", "Genes", "Species", "Publications", "ExpressionPatterns"};

using Kind = LibraryImporterForm::Kind;
// An index past every kind, marking a table whose keys the check does not read.
const int noKeys = LibraryImporterForm::KindCount;

// Every column the import reads, table by table; the tables whose keys the
// comparison lists have them read whole by the check. A key statement joins
// only tables checked before its own.
const struct
{
    const char *table;
    const char *columns;
    // The kind whose key rows isReadableLibrary reads whole for this table, or noKeys for a
    // one-row check only.
    int keys;
} readTables[] = {
        {"Gene", "Id, Name, UniprotId, SmedGD, GenBankId", LibraryImporterForm::Genes},
        {"Species", "Id, Name, UniprotId, PlanMineId", LibraryImporterForm::Species},
        {"Publication", "Id, Title, URL, Year", LibraryImporterForm::Publications},
        {"Morphology", "Id, Name, Species", LibraryImporterForm::Morphologies},
        {"Region", "Id, Morphology, Type", noKeys},
        {"RegionParam", "Id, Region, ParamInd, Value", noKeys},
        {"RegionsLink", "Id, FromRegion, ToRegion, Dist, Ratio, Ang", noKeys},
        {"Organ", "Id, Region, VecX, VecY, SpotOrgan, LineOrgan", noKeys},
        {"MorphologyImage", "Id, Morphology, Data", noKeys},
        {"ExpressionPattern", "Id, Morphology, Gene, Publication, Comment, Drawing, Color",
         LibraryImporterForm::ExpressionPatterns},
        {"ExpressionPatternOrgan", "Id, ExpressionPattern, OrganExpression", noKeys},
        {"ExpressionImage", "Id, Name, ExpressionPattern, Caption, Republishable, Evidence, Data",
         noKeys},
        {"AnnotatedOntologyTerm", "Id, ExpressionPattern, OntologyTerm, TermName", noKeys},
        {"RegionExpression", "Id, ExpressionPattern, RegionType, Percentage", noKeys},
        {"Evidence", "Id, Name, OntologyId", noKeys},
        {"OrganExpression", "Id, Name, Data", noKeys},
};

// The wild types' body plans are compared in every import: for the
// children of a few morphologies a scan is cheaper than a temporary index.
const int bodyPlanScans = 16;

// The source read as one snapshot while it lasts.
class SourceReading
{
public:
    // The flag records whether beginReading opened a read, so finish ends only a read that was
    // begun.
    explicit SourceReading(DB *db)
        : m_db(db)
        , m_reading(db->beginReading())
    { }
    // Ends the read on every way out of the scope, including early returns.
    ~SourceReading() { finish(); }
    // Before a box waits for the user: others may write the file meanwhile.
    void finish()
    {
        // A second call does nothing, because the flag is false after the first.
        if (m_reading)
            m_db->endReading();
        m_reading = false;
    }
    SourceReading(const SourceReading &) = delete;
    SourceReading &operator=(const SourceReading &) = delete;

private:
    DB *m_db;
    bool m_reading;
};

// Names a stored morphology of the target for the patterns saved onto it,
// which write only its id: nothing of it is read.
class StoredMorphology : public Morphology
{
public:
    explicit StoredMorphology(int id)
        : m_id(id)
    { }
    // Only the id is overridden; everything else is that of an empty Morphology.
    int id() const override { return m_id; }

private:
    int m_id;
};

} // namespace

// m_loadingMorphology is one Morphology object, passed to every ExpressionPattern this form loads
// and kept for the form's lifetime.
LibraryImporterForm::LibraryImporterForm(DB *source, DB *target, QWidget *parent, SourceKeys keys)
    : QDialog(parent)
    , m_source(source)
    , m_target(target)
    , m_sourceKeys(std::move(keys))
    , m_loadingMorphology(std::make_unique<Morphology>())
{
    // Kept so the destructor can restore the source's setting as it was found.
    m_sourceHadTemporaryIndexes = source->hasTemporaryChildIndexes();
    // A library made elsewhere may lack the indexes that find a record's
    // children; the source's file is read only, never indexed.
    m_source->setTemporaryChildIndexes(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowTitle(tr("Import data: %1 -> %2").arg(source->fileName(), target->fileName()));
    createWidgets();
    readSettings();
    // Deferred to the event loop, so the comparison and any rejection happen after the constructor
    // has returned and the dialog exists.
    QTimer::singleShot(0, this, &LibraryImporterForm::populateElements);
}

// Frees the caches this form owns: target objects and source organ pictures through
// forgetTargetObjects, then the source evidence, which forgetTargetObjects keeps. The source's
// index setting is restored last.
LibraryImporterForm::~LibraryImporterForm()
{
    forgetTargetObjects();
    qDeleteAll(m_sourceEvidence);
    m_source->setTemporaryChildIndexes(m_sourceHadTemporaryIndexes);
}

void LibraryImporterForm::createWidgets()
{
    m_tabs = new QTabWidget(this);
    m_tabs->tabBar()->setObjectName(QStringLiteral("kindTabs"));
    // The arrow keys move between the tabs; Tab goes on to the page.
    const QList<QAbstractButton *> scrollers = m_tabs->tabBar()->findChildren<QAbstractButton *>();
    // Scroll buttons without focus keep keyboard focus on the tab bar itself.
    for (QAbstractButton *scroller : scrollers)
        scroller->setFocusPolicy(Qt::NoFocus);
    for (int kind = 0; kind < KindCount; ++kind) {
        m_pages[kind] = new TablesWidget(m_tabs->tabBar(), m_tabs);
        m_tabs->addTab(m_pages[kind], QString::fromLatin1(tabNames[kind]));
    }
    // The first page sizes the dialog; the others make their tables when
    // they are first shown.
    m_pages[0]->build();
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Ok imports and closes only if the import succeeded; Cancel rejects, and the target has not
    // been written.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &LibraryImporterForm::formAccepted);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &LibraryImporterForm::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
}

void LibraryImporterForm::readSettings()
{
    // Read now, written under "LibraryImporterForm" when the dialog goes.
    DialogSettings::keep(this, QSize(300, 128));
}

// Counts the full checks that actually ran, leaving out calls returned early by the stamp.
int LibraryImporterForm::s_readThroughs = 0;

// For each table, runs a one-row query of the typeof() of every imported column, which fails if a
// table or column is missing. For key tables it also reads every key into keys. The first failure
// fills reason and returns false; after a full pass, the stamp is stored on db.
bool LibraryImporterForm::isReadableLibrary(DB *db, QString *reason, SourceKeys *keys)
{
    // Once for the window and its dialog.
    const DB::ChangeStamp stamp = db->changeStamp();
    // Nothing changed since the last full pass: true at once, and keys is left untouched.
    // populateElements reads any key rows that are missing itself.
    if (stamp.isValid() && db->readThroughAt() == stamp && !db->isCorrupt())
        return true;
    ++s_readThroughs;
    for (const auto &table : readTables) {
        const QString name = QLatin1String(table.table);
        // The columns the import reads and the table's first row, whose
        // values (pictures among them) are left unread. The tables only
        // the import reads are read row by row as it goes, and a damaged
        // row there undoes the import.
        QStringList kinds;
        // For example "Id, Name, Species" becomes "typeof(Id), typeof(Name), typeof(Species)".
        for (const QString &column : QString::fromLatin1(table.columns).split(QLatin1String(", ")))
            kinds << QStringLiteral("typeof(%1)").arg(column);
        QSqlQuery first(db->database());
        QSqlError error;
        if (!first.exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 1")
                                .arg(kinds.join(QLatin1String(", ")), name))) {
            error = first.lastError();
        } else if (table.keys == noKeys) {
            continue;
        } else {
            // The comparison lists every key: a damaged key table shows
            // here, and the keys read are the comparison's.
            first.finish();
            std::shared_ptr<const KeyRows> &rows = keys->rows[table.keys];
            rows = readKeys(Kind(table.keys), db);
            // A key read that did not run, or that ended in an error, fails the check. Its slot is
            // cleared so no partial rows are kept.
            if (rows->ran() && !rows->lastError().isValid())
                continue;
            error = rows->lastError();
            rows.reset();
        }
        if (reason)
            *reason = unreadableTable(name, error);
        return false;
    }
    // Reached only when every table passed; later calls at this stamp skip the work.
    db->setReadThroughAt(stamp);
    return true;
}

QString LibraryImporterForm::unreadableTable(const QString &table, const QSqlError &error)
{
    return tr("The table %1 cannot be read (%2).").arg(table, failureReason(error));
}

// Counts each table twice: first letting SQLite use its smallest index, then with NOT INDEXED so
// the table's own pages are walked. The first count that fails, or yields no row, names the
// damaged table in reason. Returns false when every count works.
bool LibraryImporterForm::findDamagedTable(DB *db, QString *reason)
{
    for (const auto &table : readTables) {
        const QString name = QLatin1String(table.table);
        // Through the smallest index, then the table's own pages.
        for (const char *form :
             {"SELECT COUNT(*) FROM %1", "SELECT COUNT(*) FROM %1 NOT INDEXED"}) {
            QSqlQuery count(db->database());
            if (count.exec(QString::fromLatin1(form).arg(name)) && count.next())
                continue;
            *reason = unreadableTable(name, count.lastError());
            return true;
        }
    }
    return false;
}

// Both the file name and the reason are HTML-escaped, so characters such as < appear as themselves
// if the message is shown as rich text.
QString LibraryImporterForm::notCompleteLibrary(const QString &reason) const
{
    return tr("The file %1 cannot be imported: it is not a complete library. %2")
            .arg(m_source->fileName().toHtmlEscaped(), reason.toHtmlEscaped());
}

// Prefers the named damaged table that findDamagedTable finds; otherwise returns the given text
// unchanged.
QString LibraryImporterForm::sourceDamage(const QString &otherwise)
{
    QString reason;
    if (findDamagedTable(m_source, &reason))
        return notCompleteLibrary(reason);
    return otherwise;
}

// Comparison

bool LibraryImporterForm::aborted() const
{
    // Without a running progress dialog, nothing counts as aborted.
    return m_progress && m_progress->wasCanceled();
}

// Counts the setValue calls that advance actually makes.
int LibraryImporterForm::s_progressUpdates = 0;

// The dialog's maximum is the planned number of steps; the count restarts at 0.
void LibraryImporterForm::startProgress(QProgressDialog *progress)
{
    m_progress = progress;
    m_progressDone = 0;
}

void LibraryImporterForm::advance()
{
    if (!m_progress)
        return;
    // A modal progress runs the event loop and paints at every move: about
    // a hundred moves, whatever the size of the library.
    const int maximum = m_progress->maximum();
    // Clamped, so advances past the planned total never go beyond the maximum.
    m_progressDone = std::min(m_progressDone + 1, maximum);
    // With a maximum of 2500 the stride is (2500 + 99) / 100 = 25, so the bar moves at 25, 50 and
    // so on up to 2500: 100 updates. With a maximum of 40 the stride is 1 and every step updates.
    const int stride = std::max(1, (maximum + 99) / 100);
    if (m_progressDone % stride == 0 || m_progressDone == maximum) {
        ++s_progressUpdates;
        m_progress->setValue(m_progressDone);
    }
}

// Runs every kind's comparison under one read of the source. An unreadable library fails and
// rejects the dialog. Otherwise every kind's key rows are summed into the progress total, and each
// compare runs in order, titling its tab with the number of rows listed.
void LibraryImporterForm::populateElements()
{
    SourceReading reading(m_source);
    QString reason;
    if (!isReadableLibrary(m_source, &reason, &m_sourceKeys)) {
        fail(notCompleteLibrary(reason));
        // The read ends before the message box waits for the user.
        reading.finish();
        reportFailure();
        reject();
        return;
    }

    // Each kind's source keys are read once; their rows are the steps.
    int total = 0;
    for (int kind = 0; kind < KindCount; ++kind) {
        std::shared_ptr<const KeyRows> &keys = m_sourceKeys.rows[kind];
        // Only the kinds isReadableLibrary left empty, for example all of them when its stamp
        // check returned early.
        if (!keys)
            keys = readKeys(Kind(kind), m_source);
        // For example 10 morphologies and 200 genes add 210 to the total; compareKind advances
        // once per source row.
        total += keys->size();
    }
    m_listedTotal = 0;
    QProgressDialog progress(tr("Comparing morphologies..."), tr("Abort"), 0, total, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(m_progressDelay);
    progress.setValue(0);
    startProgress(&progress);

    const std::function<int()> compares[]
            = {[this] { return compareMorphologies(); }, [this] { return compareGenes(); },
               [this] { return compareSpecies(); }, [this] { return comparePublications(); },
               [this] { return compareExpressionPatterns(); }};
    const char *const nextLabels[]
            = {"Comparing genes...", "Comparing species...", "Comparing publications...",
               "Comparing expression patterns...", nullptr};
    bool ok = true;
    for (int kind = 0; kind < KindCount && ok; ++kind) {
        if (aborted())
            break;
        // A negative count means compareKind has already recorded the failure with fail.
        const int listed = compares[kind]();
        if (listed < 0) {
            ok = false;
            break;
        }
        m_tabs->setTabText(
                kind,
                QStringLiteral("%1 (%2)").arg(QString::fromLatin1(tabNames[kind])).arg(listed));
        m_listedTotal += listed;
        if (nextLabels[kind])
            progress.setLabelText(tr(nextLabels[kind]));
    }
    const bool wasAborted = aborted();
    m_progress = nullptr;
    // The maps as the comparison left them. The import adds to m_maps as it writes, and a failed
    // import restores them from this copy.
    m_comparedMaps = m_maps;
    // Released here; each page was handed the key rows by shared pointer in compareKind.
    m_sourceKeys = SourceKeys();
    reading.finish();
    // A failure is reported, while an abort closes the dialog without a message.
    if (!ok) {
        progress.close();
        reportFailure();
        reject();
    } else if (wasAborted) {
        reject();
    }
}

int LibraryImporterForm::compareMorphologies()
{
    // Raised to bodyPlanScans only while morphologies are compared, and set back to 0 afterwards.
    m_source->setChildScansBeforeIndex(bodyPlanScans);
    const int listed
            = compareKind(Morphologies, &m_maps.morphologies, [this](int sourceId, int targetId) {
                  // The body plan only: the patterns drawn on it are compared
                  // on their own page.
                  const Morphology source(sourceId, m_source, false);
                  const Morphology target(targetId, m_target, false);
                  return source.sameBodyPlan(target);
              });
    m_source->setChildScansBeforeIndex(0);
    return listed;
}

int LibraryImporterForm::compareGenes()
{
    return compareKind(Genes, &m_maps.genes, [this](int sourceId, int targetId) {
        // Called only for pairs already matched by key; the Gene comparison decides whether the
        // pair is listed as modified.
        return Gene(sourceId, m_source) == Gene(targetId, m_target);
    });
}

int LibraryImporterForm::compareSpecies()
{
    return compareKind(Species, &m_maps.species, [this](int sourceId, int targetId) {
        return KestrinLab::Species(sourceId, m_source) == KestrinLab::Species(targetId, m_target);
    });
}

int LibraryImporterForm::comparePublications()
{
    return compareKind(Publications, &m_maps.publications, [this](int sourceId, int targetId) {
        return Publication(sourceId, m_source) == Publication(targetId, m_target);
    });
}

int LibraryImporterForm::compareExpressionPatterns()
{
    return compareKind(ExpressionPatterns, &m_maps.patterns, [this](int sourceId, int targetId) {
        return samePattern(sourceId, targetId);
    });
}

bool LibraryImporterForm::samePattern(int sourceId, int targetId)
{
    // Loaded with the open library's evidence, then switched by useSourceEvidence to the source's
    // own, so that each side compares evidence from its own file.
    ExpressionPattern source(sourceId, m_source, m_loadingMorphology.get());
    useSourceEvidence(&source);
    const ExpressionPattern target(targetId, m_target, m_loadingMorphology.get());
    return source == target;
}

// Morphologies are keyed by a label statement over their species; genes, species and publications
// select their whole table; expression patterns use a label over morphology, gene and publication.
QString LibraryImporterForm::keyStatement(Kind kind)
{
    switch (kind) {
    case Morphologies:
        return DB::labelStatement(Schema::Morphology::table, Schema::Morphology::Species);
    case Genes:
        return QStringLiteral("SELECT * FROM ") + Schema::Gene::table;
    case Species:
        return QStringLiteral("SELECT * FROM ") + Schema::Species::table;
    case Publications:
        return QStringLiteral("SELECT * FROM ") + Schema::Publication::table;
    case ExpressionPatterns:
    // ExpressionPatterns and KindCount both fall through to the pattern statement below.
    case KindCount:
        break;
    }
    return DB::labelStatement3(
            Schema::ExpressionPattern::table, Schema::ExpressionPattern::Morphology,
            Schema::ExpressionPattern::Gene, Schema::ExpressionPattern::Publication);
}

std::shared_ptr<const KeyRows> LibraryImporterForm::readKeys(Kind kind, DB *db)
{
    // SQLite's own steps: thousands of key rows, no driver's variants.
    return std::make_shared<const KeyRows>(db, keyStatement(kind));
}

// Reads the target's keys into an id-to-key map and a key-to-ids map, and pairs each source row
// with a target row of the same key. Every pair is recorded in map, and equal on the pair tells
// modified from unchanged. New and modified source rows, then the unpaired target rows as deleted,
// go onto the page. Returns the page's row count, or -1 after fail.
int LibraryImporterForm::compareKind(Kind kind, IdMap *map, const Equal &equal)
{
    TablesWidget *page = m_pages[kind];
    QHash<int, QString> targetNames;
    QHash<QString, QList<int>> targetIds;
    {
        const std::shared_ptr<const KeyRows> keys = readKeys(kind, m_target);
        if (!keys->ran() || keys->lastError().isValid()) {
            fail(withFailureReason(tr("The open library cannot be read"), m_target));
            return -1;
        }
        targetNames.reserve(keys->size());
        targetIds.reserve(keys->size());
        for (int row = 0; row < keys->size(); ++row) {
            if (keys->isNull(row))
                continue;
            targetNames.insert(keys->id(row), keys->key(row));
            // Target ids of one key are appended in key-row order, which is the order the index
            // below counts in.
            targetIds[keys->key(row)].append(keys->id(row));
        }
    }
    // How often each key comes in the source: of n source rows sharing a
    // key, the k-th is matched with the (k + max(0, m - n))-th of the m
    // target rows of that key. One source row thus finds the later target
    // row, a copy of a library finds each of its rows, and source rows
    // added after them are new.
    const std::shared_ptr<const KeyRows> keys = m_sourceKeys.rows[kind];
    const KeyRows &sourceKeys = *keys;
    const bool ran = sourceKeys.ran();
    const int sourceRows = ran ? sourceKeys.size() : 0;
    QHash<QString, int> sourceCounts;
    // Only keys the target holds are matched: against an empty target no
    // key is looked at.
    const bool matching = !targetIds.isEmpty();
    // Only keys the target also holds are counted, since the count of any other key is never read.
    if (matching) {
        sourceCounts.reserve(sourceRows);
        for (int row = 0; row < sourceRows; ++row) {
            if (sourceKeys.isNull(row))
                continue;
            const QString key = sourceKeys.key(row);
            if (targetIds.contains(key))
                ++sourceCounts[key];
        }
    }
    QHash<QString, int> sourceSeen;

    // Checked after the counting, which ran over 0 rows when the source read did not run.
    if (!ran) {
        fail(withFailureReason(tr("The library to import cannot be read"), m_source));
        return -1;
    }
    // The rows are listed in one go, as the pages are filled; their keys are
    // made into texts when a page shows them.
    QVector<int> added, modified;
    // advance runs for every source row, null ones included, matching the total summed in
    // populateElements.
    for (int next = 0; next < sourceRows && !aborted(); ++next) {
        advance();
        // A row without id or key cannot be matched nor imported by itself.
        if (sourceKeys.isNull(next))
            continue;
        if (!matching) {
            added.append(next);
            continue;
        }
        const int sourceId = sourceKeys.id(next);
        const QString key = sourceKeys.key(next);
        const auto candidates = targetIds.constFind(key);
        const int count = candidates == targetIds.constEnd() ? 0 : int(candidates->size());
        // For a key with m = 3 target rows and n = 1 source row, index = 0 + max(0, 3 - 1) = 2,
        // the last target row. With n = 3 the source rows take 0, 1 and 2. With n = 4 and m = 3,
        // the fourth row gets 3 ≥ 3 and is listed as new.
        const int index
                = count == 0 ? 0 : sourceSeen[key]++ + std::max(0, count - sourceCounts.value(key));
        if (count == 0 || index < 0 || index >= count) {
            added.append(next);
            continue;
        }
        const int targetId = candidates->at(index);
        // Recorded whether or not the rows are equal, so the import finds this target row for a
        // modified source row.
        map->insert(sourceId, targetId);
        // A paired target row is no longer a candidate for deletion; whatever stays in targetNames
        // is listed as deleted.
        targetNames.remove(targetId);
        if (!equal(sourceId, targetId))
            modified.append(next);
        // Stops at the first sign of damage in either file; the checks after the loop turn it into
        // a failure.
        if (m_source->isCorrupt() || m_target->isCorrupt())
            break;
    }
    // The pages get row indices into the shared key rows, not copies of the keys.
    page->addRows(TablesWidget::Modified, keys, modified);
    page->addRows(TablesWidget::New, keys, added);
    if (sourceKeys.lastError().isValid() || m_source->isCorrupt()) {
        fail(sourceDamage(withFailureReason(
                tr("The library to import is damaged and cannot be read"), m_source)));
        return -1;
    }
    if (m_target->isCorrupt()) {
        fail(withFailureReason(tr("The open library cannot be read"), m_target));
        return -1;
    }
    // An aborted comparison lists no deletions, because the targets of source rows not yet visited
    // are still in targetNames.
    if (aborted())
        return page->rowCount();

    QList<int> deleted = targetNames.keys();
    // Sorted by target id, so deletions are listed in id order rather than hash order.
    std::sort(deleted.begin(), deleted.end());
    QVector<QPair<QString, int>> gone;
    gone.reserve(deleted.size());
    for (int targetId : qAsConst(deleted))
        gone.append(qMakePair(targetNames.value(targetId), targetId));
    page->addRows(TablesWidget::Deleted, gone);
    page->updateLabels();
    return page->rowCount();
}

// Import

void LibraryImporterForm::formAccepted()
{
    // On failure the dialog stays open, so the ticks can be changed and the import tried again.
    if (importElements())
        accept();
}

// Writes the ticked rows in one target transaction, then commits it or rolls it back. Returns true
// only when the commit succeeds.
bool LibraryImporterForm::importElements()
{
    SourceReading reading(m_source);
    m_failed = false;
    m_failure.clear();
    // Each listed row advances once, in importRows or deleteRows, so the comparison's total is the
    // import's total.
    QProgressDialog progress(tr("Importing publications..."), tr("Abort"), 0, m_listedTotal, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(m_progressDelay);
    progress.setValue(0);
    startProgress(&progress);

    // Publications, species and genes come before the patterns and morphologies that refer to
    // them. Deletions come last: morphologies before species, and patterns before genes and
    // publications, so that a row's users are gone before its kept check looks for them.
    const struct
    {
        const char *label;
        std::function<bool()> step;
    } steps[] = {
            {nullptr, [this] { return importPublications(); }},
            {"Importing species...", [this] { return importSpecies(); }},
            {"Importing genes...", [this] { return importGenes(); }},
            {"Importing expression patterns...", [this] { return importExpressionPatterns(); }},
            {"Importing morphologies...", [this] { return importMorphologies(); }},
            {"Deleting elements...", [this] { return deleteMorphologies(); }},
            {nullptr, [this] { return deleteSpecies(); }},
            {nullptr, [this] { return deleteExpressionPatterns(); }},
            {nullptr, [this] { return deleteGenes(); }},
            {nullptr, [this] { return deletePublications(); }},
    };

    m_target->beginTransaction();
    bool ok = true;
    bool first = true;
    for (const auto &step : steps) {
        // The abort is checked only between steps here; every step also checks it row by row.
        if (!first && aborted()) {
            ok = false;
            break;
        }
        first = false;
        if (step.label)
            progress.setLabelText(tr(step.label));
        // The first refusal stops the import: nothing after it may be
        // written, and nothing before it is kept.
        if (!step.step()) {
            ok = false;
            break;
        }
    }
    if ((ok || m_failed) && m_source->isCorrupt()) {
        // A refusal that followed from a damaged row has the damage as
        // its reason.
        m_failed = false;
        ok = fail(sourceDamage(
                tr("The library to import is damaged and cannot be read completely.")));
    }
    reading.finish();
    if (ok) {
        // A commit the target refuses records an empty failure, which reportFailure replaces with
        // the target's own error.
        ok = m_target->endTransaction();
        if (!ok)
            fail(QString());
    } else {
        m_target->rollBackTransaction();
    }
    m_progress = nullptr;
    progress.close();
    // The cached target objects are dropped whether the transaction was kept or undone.
    forgetTargetObjects();
    if (!ok) {
        // The maps go back to the comparison's, dropping ids of rows that were rolled back.
        m_maps = m_comparedMaps;
        // A plain abort records no failure and shows no message.
        if (m_failed)
            reportFailure();
    }
    return ok;
}

// For each ticked New row, calls add with the source id; a result of 0 or less stops the import.
// For each ticked Modified row, calls replace with the source id and the target id paired to it in
// map. Unticked rows still advance the progress.
bool LibraryImporterForm::importRows(Kind kind, const std::function<int(int)> &add,
                                     const std::function<bool(int, int)> &replace, IdMap *map)
{
    const TablesWidget *page = m_pages[kind];
    for (int row = 0; row < page->rowCount(TablesWidget::New); ++row) {
        if (aborted())
            return false;
        // A row saved earlier with another record is found in the map.
        if (page->isTicked(TablesWidget::New, row) && add(page->rowId(TablesWidget::New, row)) <= 0)
            return false;
        advance();
    }
    for (int row = 0; row < page->rowCount(TablesWidget::Modified); ++row) {
        if (aborted())
            return false;
        if (page->isTicked(TablesWidget::Modified, row)) {
            const int sourceId = page->rowId(TablesWidget::Modified, row);
            if (!replace(sourceId, map->value(sourceId)))
                return false;
        }
        advance();
    }
    return true;
}

bool LibraryImporterForm::importPublications()
{
    return importRows(
            Publications, [this](int id) { return publicationInTarget(id); },
            [this](int sourceId, int targetId) { return replacePublication(sourceId, targetId); },
            &m_maps.publications);
}

bool LibraryImporterForm::importSpecies()
{
    return importRows(
            Species, [this](int id) { return speciesInTarget(id); },
            [this](int sourceId, int targetId) { return replaceSpecies(sourceId, targetId); },
            &m_maps.species);
}

bool LibraryImporterForm::importGenes()
{
    return importRows(
            Genes, [this](int id) { return geneInTarget(id); },
            [this](int sourceId, int targetId) { return replaceGene(sourceId, targetId); },
            &m_maps.genes);
}

bool LibraryImporterForm::importExpressionPatterns()
{
    return importRows(
            ExpressionPatterns, [this](int id) { return patternInTarget(id); },
            [this](int sourceId, int targetId) { return replacePattern(sourceId, targetId); },
            &m_maps.patterns);
}

bool LibraryImporterForm::importMorphologies()
{
    return importRows(
            Morphologies, [this](int id) { return morphologyInTarget(id); },
            [this](int sourceId, int targetId) { return replaceMorphology(sourceId, targetId); },
            &m_maps.morphologies);
}

// A ticked target row for which kept returns true is passed over without a message; only an erase
// that fails stops the import.
bool LibraryImporterForm::deleteRows(Kind kind, const std::function<bool(int)> &kept,
                                     const std::function<bool(int)> &erase)
{
    const TablesWidget *page = m_pages[kind];
    for (int row = 0; row < page->rowCount(TablesWidget::Deleted); ++row) {
        if (aborted())
            return false;
        if (page->isTicked(TablesWidget::Deleted, row)) {
            const int targetId = page->rowId(TablesWidget::Deleted, row);
            if (!kept(targetId) && !erase(targetId))
                return fail(QString());
        }
        advance();
    }
    return true;
}

bool LibraryImporterForm::deleteMorphologies()
{
    return deleteRows(
            Morphologies,
            [this](int id) {
                // A morphology that is already gone counts as kept, so no erase is attempted. A
                // morphology used by a MorphologyAction or ResultantMorphology row also stays.
                return !m_target->exists(Schema::Morphology::table, Schema::Morphology::Id, id)
                        || m_target->exists(Schema::MorphologyAction::table,
                                            Schema::MorphologyAction::Morphology, id)
                        || m_target->exists(Schema::ResultantMorphology::table,
                                            Schema::ResultantMorphology::Morphology, id);
            },
            [this](int id) {
                Morphology morphology(id, m_target, false);
                return morphology.erase();
            });
}

bool LibraryImporterForm::deleteSpecies()
{
    return deleteRows(
            Species,
            [this](int id) {
                // A species still given to any morphology stays, including a morphology imported
                // moments before.
                return !m_target->exists(Schema::Species::table, Schema::Species::Id, id)
                        || m_target->exists(Schema::Morphology::table, Schema::Morphology::Species,
                                            id);
            },
            [this](int id) {
                KestrinLab::Species species(id, m_target);
                return species.erase();
            });
}

bool LibraryImporterForm::deleteExpressionPatterns()
{
    // A pattern's own organ marks go with it; only a pattern erased with its
    // morphology is gone already.
    return deleteRows(
            ExpressionPatterns,
            [this](int id) {
                return !m_target->exists(Schema::ExpressionPattern::table,
                                         Schema::ExpressionPattern::Id, id);
            },
            [this](int id) {
                ExpressionPattern pattern(id, m_target, m_loadingMorphology.get());
                return pattern.erase();
            });
}

bool LibraryImporterForm::deleteGenes()
{
    return deleteRows(
            Genes,
            [this](int id) {
                // A gene used by an experiment or by any pattern stays, including a pattern just
                // imported.
                return !m_target->exists(Schema::Gene::table, Schema::Gene::Id, id)
                        || m_target->exists(Schema::ExperimentGene::table,
                                            Schema::ExperimentGene::Gene, id)
                        || m_target->exists(Schema::ExpressionPattern::table,
                                            Schema::ExpressionPattern::Gene, id);
            },
            [this](int id) {
                Gene gene(id, m_target);
                return gene.erase();
            });
}

bool LibraryImporterForm::deletePublications()
{
    return deleteRows(
            Publications,
            [this](int id) {
                // A publication is kept on the same terms as a gene, with experiments and patterns
                // as its users.
                return !m_target->exists(Schema::Publication::table, Schema::Publication::Id, id)
                        || m_target->exists(Schema::Experiment::table,
                                            Schema::Experiment::Publication, id)
                        || m_target->exists(Schema::ExpressionPattern::table,
                                            Schema::ExpressionPattern::Publication, id);
            },
            [this](int id) {
                Publication publication(id, m_target);
                return publication.erase();
            });
}

// Records taken into the target

bool LibraryImporterForm::sourceRowExists(const QString &table, int id, const QString &what)
{
    // A dangling source reference becomes the failure text, for example "The library to import
    // refers to a gene (id 7) that it does not hold.", and false.
    if (m_source->exists(table, QStringLiteral("Id"), id))
        return true;
    return fail(tr("The library to import refers to a %1 (id %2) that it does not hold.")
                        .arg(what)
                        .arg(id));
}

// Returns the target id: the mapped one if the comparison paired the row or this import wrote it
// already. Otherwise a copy of the source row is submitted and mapped, so each source row is
// written at most once. 0 means failure.
int LibraryImporterForm::publicationInTarget(int sourceId)
{
    const auto found = m_maps.publications.constFind(sourceId);
    if (found != m_maps.publications.constEnd())
        return found.value();
    if (!sourceRowExists(Schema::Publication::table, sourceId, tr("publication")))
        return 0;
    Publication publication(sourceId, m_source);
    const int targetId = publication.submit(m_target);
    if (targetId <= 0)
        return fail(QString());
    m_maps.publications.insert(sourceId, targetId);
    return targetId;
}

int LibraryImporterForm::speciesInTarget(int sourceId)
{
    const auto found = m_maps.species.constFind(sourceId);
    if (found != m_maps.species.constEnd())
        return found.value();
    if (!sourceRowExists(Schema::Species::table, sourceId, tr("species")))
        return 0;
    KestrinLab::Species species(sourceId, m_source);
    const int targetId = species.submit(m_target);
    if (targetId <= 0)
        return fail(QString());
    m_maps.species.insert(sourceId, targetId);
    return targetId;
}

int LibraryImporterForm::geneInTarget(int sourceId)
{
    const auto found = m_maps.genes.constFind(sourceId);
    if (found != m_maps.genes.constEnd())
        return found.value();
    if (!sourceRowExists(Schema::Gene::table, sourceId, tr("gene")))
        return 0;
    Gene gene(sourceId, m_source);
    const int targetId = gene.submit(m_target);
    if (targetId <= 0)
        return fail(QString());
    m_maps.genes.insert(sourceId, targetId);
    return targetId;
}

// The target row takes the source's values and is submitted over its own id.
bool LibraryImporterForm::replacePublication(int sourceId, int targetId)
{
    Publication target(targetId, m_target);
    target.copyValues(Publication(sourceId, m_source));
    // Dropped from the cache, so a later targetPublication reads the row as replaced.
    m_targetPublications.remove(targetId);
    return target.submit(m_target) > 0 || fail(QString());
}

bool LibraryImporterForm::replaceSpecies(int sourceId, int targetId)
{
    KestrinLab::Species target(targetId, m_target);
    target.copyValues(KestrinLab::Species(sourceId, m_source));
    return target.submit(m_target) > 0 || fail(QString());
}

bool LibraryImporterForm::replaceGene(int sourceId, int targetId)
{
    Gene target(targetId, m_target);
    target.copyValues(Gene(sourceId, m_source));
    m_targetGenes.remove(targetId);
    return target.submit(m_target) > 0 || fail(QString());
}

// Writes a source morphology new to the target: its species first, then its body plan, then every
// pattern drawn on it. Returns the new target id, or 0.
int LibraryImporterForm::morphologyInTarget(int sourceId)
{
    const auto found = m_maps.morphologies.constFind(sourceId);
    if (found != m_maps.morphologies.constEnd())
        return found.value();
    if (!sourceRowExists(Schema::Morphology::table, sourceId, tr("morphology")))
        return 0;
    int speciesId = 0;
    {
        const Morphology source(sourceId, m_source, true);
        const int sourceSpecies = source.species() ? source.species()->id() : 0;
        // The species is brought in with its morphology, even when the species' own row was not
        // ticked.
        if (sourceSpecies > 0 && !(speciesId = speciesInTarget(sourceSpecies)))
            return 0;
        // Its body plan first; its patterns follow once it has its target id.
        Morphology copy;
        copy.replaceBodyPlan(source);
        copy.setSpecies(speciesId > 0 ? new KestrinLab::Species(speciesId, m_target) : nullptr);
        const int targetId = copy.submit(m_target);
        if (targetId <= 0)
            return fail(QString());
        // Mapped before the patterns are written, so the call chain patternInTarget to
        // patternForTarget to morphologyInTarget finds this id instead of writing the morphology
        // twice.
        m_maps.morphologies.insert(sourceId, targetId);
    }

    // A morphology new to the target brings its own patterns.
    QList<int> patterns;
    {
        // The ids of the source's patterns on this morphology, ordered by id.
        const DB::SharedQuery query = m_source->cachedChildColumnsQuery(
                {Schema::ExpressionPattern::Id}, Schema::ExpressionPattern::table,
                Schema::ExpressionPattern::Morphology, sourceId, Schema::ExpressionPattern::Id);
        if (!query->isActive())
            return fail(withFailureReason(tr("The library to import cannot be read"), m_source));
        while (query->next())
            patterns << query->value(0).toInt();
    }
    // These patterns are imported whether or not they are ticked on their own page.
    for (int patternId : qAsConst(patterns)) {
        if (patternInTarget(patternId) <= 0)
            return 0;
    }
    return m_maps.morphologies.value(sourceId);
}

bool LibraryImporterForm::replaceMorphology(int sourceId, int targetId)
{
    const Morphology source(sourceId, m_source, true);
    const int sourceSpecies = source.species() ? source.species()->id() : 0;
    int speciesId = 0;
    // As in morphologyInTarget, a species missing from the target is written first.
    if (sourceSpecies > 0 && !(speciesId = speciesInTarget(sourceSpecies)))
        return false;
    // The patterns drawn on it are left to their own page.
    Morphology target(targetId, m_target, true);
    target.replaceBodyPlan(source);
    target.setSpecies(speciesId > 0 ? new KestrinLab::Species(speciesId, m_target) : nullptr);
    return target.submit(m_target) > 0 || fail(QString());
}

int LibraryImporterForm::patternInTarget(int sourceId)
{
    const auto found = m_maps.patterns.constFind(sourceId);
    if (found != m_maps.patterns.constEnd())
        return found.value();
    // patternForTarget may write the pattern's morphology, which writes this very pattern, hence
    // the second lookup.
    std::unique_ptr<ExpressionPattern> pattern = patternForTarget(sourceId);
    if (!pattern)
        return 0;
    // Its morphology, new to the target, may have brought it along.
    const auto brought = m_maps.patterns.constFind(sourceId);
    if (brought != m_maps.patterns.constEnd())
        return brought.value();
    const int targetId = pattern->submit(m_target);
    if (targetId <= 0)
        return fail(QString());
    m_maps.patterns.insert(sourceId, targetId);
    return targetId;
}

bool LibraryImporterForm::replacePattern(int sourceId, int targetId)
{
    std::unique_ptr<ExpressionPattern> source = patternForTarget(sourceId);
    if (!source)
        return false;
    ExpressionPattern target(targetId, m_target, m_loadingMorphology.get());
    // The target pattern takes the contents of the source pattern, whose references already point
    // into the target.
    target.replaceContents(*source);
    return target.submit(m_target) > 0 || fail(QString());
}

// Builds in memory a source pattern whose gene, publication, morphology, evidence and organ
// pictures all point into the target, writing any that the target lacks. Returns nullptr after a
// failure.
std::unique_ptr<ExpressionPattern> LibraryImporterForm::patternForTarget(int sourceId)
{
    QVariant morphology, gene, publication;
    {
        const DB::SharedQuery query = m_source->cachedQuery(
                QStringLiteral(
                        "SELECT Morphology, Gene, Publication FROM ExpressionPattern WHERE Id = ?"),
                {sourceId});
        if (!query->isActive()) {
            fail(withFailureReason(tr("The library to import cannot be read"), m_source));
            return nullptr;
        }
        if (!query->next()) {
            sourceRowExists(Schema::ExpressionPattern::table, sourceId, tr("pattern"));
            return nullptr;
        }
        morphology = query->value(0);
        gene = query->value(1);
        publication = query->value(2);
    }
    // What it refers to is in the target first, in this order.
    int publicationId = 0, geneId = 0, morphologyId = 0;
    // A null reference stays null; a non-null one that cannot be brought over ends the build.
    if (!publication.isNull() && !(publicationId = publicationInTarget(publication.toInt())))
        return nullptr;
    if (!gene.isNull() && !(geneId = geneInTarget(gene.toInt())))
        return nullptr;
    // For a morphology new to the target, this writes that morphology's patterns, this one
    // included, through patternInTarget.
    if (!morphology.isNull() && !(morphologyId = morphologyInTarget(morphology.toInt())))
        return nullptr;

    // The pattern takes the target's gene and publication and the organ
    // pictures read before: none of them is read from the source again.
    ExpressionPattern::References known;
    known.organExpressions = m_sourceOrganPictures;
    if (geneId > 0)
        known.genes.insert(gene.toInt(), targetGene(geneId));
    if (publicationId > 0)
        known.publications.insert(publication.toInt(), targetPublication(publicationId));
    auto pattern = std::make_unique<ExpressionPattern>(sourceId, m_source,
                                                       m_loadingMorphology.get(), &known);
    // Copies the organ pictures this pattern read, for the patterns loaded after it.
    keepSourceOrganPictures(*pattern);
    // A StoredMorphology that carries only the target id.
    pattern->setMorphology(morphologyId > 0 ? targetMorphology(morphologyId) : nullptr);
    // Images and organs are pointed at target evidence and organ pictures; any the target lacks is
    // added.
    if (!useTargetLookups(pattern.get()) || m_source->isCorrupt()) {
        if (m_source->isCorrupt())
            fail(tr("The library to import is damaged and cannot be read completely."));
        return nullptr;
    }
    return pattern;
}

// One StoredMorphology per target id, owned by the map and deleted in forgetTargetObjects.
Morphology *LibraryImporterForm::targetMorphology(int targetId)
{
    Morphology *&morphology = m_targetMorphologies[targetId];
    if (!morphology)
        morphology = new StoredMorphology(targetId);
    return morphology;
}

// Patterns take copies of the same row: saving one writes only its id.
std::shared_ptr<const Gene> LibraryImporterForm::targetGene(int targetId)
{
    // One shared Gene per target id, read from the target the first time it is asked for.
    std::shared_ptr<const Gene> &gene = m_targetGenes[targetId];
    if (!gene)
        gene = std::make_shared<const Gene>(targetId, m_target);
    return gene;
}

std::shared_ptr<const Publication> LibraryImporterForm::targetPublication(int targetId)
{
    std::shared_ptr<const Publication> &publication = m_targetPublications[targetId];
    if (!publication)
        publication = std::make_shared<const Publication>(targetId, m_target);
    return publication;
}

void LibraryImporterForm::keepSourceOrganPictures(const ExpressionPattern &pattern)
{
    // The organs own the pictures they read; the next patterns copy these.
    for (const ExpressionPatternOrgan *organ : pattern.organs()) {
        const OrganExpression *picture = organ->organExpression();
        // Pictures without a positive id, or already kept, are skipped; each copy is owned by
        // m_sourceOrganPictures.
        if (picture && picture->id() > 0 && !m_sourceOrganPictures.contains(picture->id()))
            m_sourceOrganPictures.insert(picture->id(), new OrganExpression(*picture, true));
    }
}

// Maps each image id of the pattern to its evidence id; a null evidence gives 0 through toInt.
QHash<int, int> LibraryImporterForm::imageEvidenceIds(int sourcePatternId)
{
    QHash<int, int> evidence;
    const DB::SharedQuery query = m_source->cachedChildColumnsQuery(
            {Schema::ExpressionImage::Id, Schema::ExpressionImage::Evidence},
            Schema::ExpressionImage::table, Schema::ExpressionImage::ExpressionPattern,
            sourcePatternId);
    while (query->next())
        evidence.insert(query->value(0).toInt(), query->value(1).toInt());
    return evidence;
}

void LibraryImporterForm::useSourceEvidence(ExpressionPattern *pattern)
{
    if (pattern->images().isEmpty())
        return;
    // Loading took the open library's evidence under the source's ids.
    const QHash<int, int> evidence = imageEvidenceIds(pattern->id());
    for (ExpressionImage *image : pattern->images()) {
        const int evidenceId = evidence.value(image->id());
        // Evidence 0, or an id the source lacks, leaves the image without evidence.
        image->setEvidence(evidenceId > 0 ? sourceEvidence(evidenceId) : nullptr);
    }
}

// Returns false as soon as one evidence or organ picture cannot be found or written;
// patternForTarget then drops the pattern.
bool LibraryImporterForm::useTargetLookups(ExpressionPattern *pattern)
{
    const QHash<int, int> evidence
            = pattern->images().isEmpty() ? QHash<int, int>() : imageEvidenceIds(pattern->id());
    for (ExpressionImage *image : pattern->images()) {
        const int evidenceId = evidence.value(image->id());
        Evidence *target = nullptr;
        // Evidence 0 means none and is not looked up.
        if (evidenceId > 0 && !(target = targetEvidence(evidenceId)))
            return false;
        image->setEvidence(target);
    }
    for (ExpressionPatternOrgan *organ : pattern->organs()) {
        if (!organ->organExpression())
            continue;
        OrganExpression *target = targetOrganExpression(*organ->organExpression());
        if (!target)
            return false;
        organ->setOrganExpression(target);
    }
    return true;
}

// Cached per source id and owned by m_sourceEvidence, which is freed only in the destructor, so
// this cache outlives each import.
Evidence *LibraryImporterForm::sourceEvidence(int sourceId)
{
    if (Evidence *known = m_sourceEvidence.value(sourceId))
        return known;
    if (!m_source->exists(Schema::Evidence::table, Schema::Evidence::Id, sourceId))
        return nullptr;
    auto *evidence = new Evidence(sourceId, m_source);
    m_sourceEvidence.insert(sourceId, evidence);
    return evidence;
}

// Keyed by the source's evidence id. Returns the target's lowest-id evidence with the same name
// and ontology id, or else submits a copy of the source's.
Evidence *LibraryImporterForm::targetEvidence(int sourceId)
{
    if (Evidence *known = m_targetEvidence.value(sourceId))
        return known;
    if (!sourceRowExists(Schema::Evidence::table, sourceId, tr("evidence type")))
        return nullptr;
    const Evidence *source = sourceEvidence(sourceId);
    if (!source)
        return nullptr;
    // The same evidence type by name and ontology id, whatever its id.
    int targetId = 0;
    {
        QSqlQuery query(m_target->database());
        // A failed query leaves targetId at 0, so a new row is written.
        if (query.exec(QStringLiteral("SELECT Id, Name, OntologyId FROM Evidence ORDER BY Id"))) {
            while (query.next() && !targetId) {
                if (query.value(1).toString() == source->name()
                    && query.value(2).toString() == source->ontologyId())
                    targetId = query.value(0).toInt();
            }
        }
    }
    Evidence *target = nullptr;
    if (targetId > 0) {
        target = new Evidence(targetId, m_target);
    } else {
        target = new Evidence(*source, false);
        if (target->submit(m_target) <= 0) {
            delete target;
            fail(QString());
            return nullptr;
        }
    }
    // Found or written, the target evidence is cached under the source id for the next images.
    m_targetEvidence.insert(sourceId, target);
    return target;
}

// Cached by name, not by id, so two source pictures that share a name map to one target row.
OrganExpression *LibraryImporterForm::targetOrganExpression(const OrganExpression &sourceOrgan)
{
    const QString name = sourceOrgan.name();
    if (OrganExpression *known = m_targetOrganExpressions.value(name))
        return known;
    if (!sourceRowExists(Schema::OrganExpression::table, sourceOrgan.id(), tr("organ picture")))
        return nullptr;
    // Organ pictures are matched by name; one the target lacks is added.
    int targetId
            = m_target->findId(Schema::OrganExpression::table, Schema::OrganExpression::Name, name);
    // A new row carries the source picture's name and data.
    if (targetId <= 0) {
        targetId = m_target->insertRow(Schema::OrganExpression::table,
                                       {{Schema::OrganExpression::Name, name},
                                        {Schema::OrganExpression::Data, sourceOrgan.data()}});
        if (targetId <= 0) {
            fail(QString());
            return nullptr;
        }
    }
    auto *target = new OrganExpression(targetId, m_target);
    m_targetOrganExpressions.insert(name, target);
    return target;
}

void LibraryImporterForm::forgetTargetObjects()
{
    // Rows of the target may have been rolled back: read them again next time.
    qDeleteAll(m_targetMorphologies);
    m_targetMorphologies.clear();
    // Genes and publications are shared pointers: clearing drops only this form's references.
    m_targetGenes.clear();
    m_targetPublications.clear();
    qDeleteAll(m_targetEvidence);
    m_targetEvidence.clear();
    qDeleteAll(m_targetOrganExpressions);
    m_targetOrganExpressions.clear();
    // Another program may change the source before the next import.
    qDeleteAll(m_sourceOrganPictures);
    m_sourceOrganPictures.clear();
}

// Always returns false, so callers can write return fail(...). An empty text leaves the reason to
// reportFailure.
bool LibraryImporterForm::fail(const QString &text)
{
    // The first failure is the reason; what failed after it follows from it.
    if (!m_failed) {
        m_failed = true;
        m_failure = text;
    }
    return false;
}

// Clears the failure so the next attempt starts fresh. An empty text is replaced by the undo
// message with the target's own error.
void LibraryImporterForm::reportFailure()
{
    const QString text = !m_failure.isEmpty()
            ? m_failure
            : withFailureReason(tr("The open library refused the import, which was undone"),
                                m_target);
    m_failed = false;
    m_failure.clear();
    showCritical(this, tr("Cannot import data"), text);
}

} // namespace KestrinLab
