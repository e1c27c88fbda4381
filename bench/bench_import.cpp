// Library import on generated libraries of 2,000 and 10,000 patterns and on
// the 10,000-pattern variant whose wild-type share sits on wild type 1:
//  - "import": comparison and import of a library into a new library
//    (nearly everything New), beside "sql": the same rows copied by plain
//    SQL (ATTACH and INSERT ... SELECT in one transaction) into a new library;
//  - "compare-new": the comparison alone, against a new library (what runs
//    before such an import), beside "keys": sqlite3 reading the key columns
//    the comparison lists, in both libraries;
//  - "compare": the comparison of a library with a byte copy of itself
//    (nothing is listed), beside "sql".
// The target is indexed as the program has the open library; the source is
// run with its foreign-key indexes and with those dropped, and is checked
// to be byte for byte the same after every run. Every run is a process of
// its own, so its peak memory is its own; with --repeat=N each figure is the
// median of N runs, measured and baseline taken in turn.
//
// Usage: tarvel_bench_import --work-dir=DIR --library=LABEL:PATH [--library=...]
//        [--repeat=N] [--unindexed=LABEL,...]
//        tarvel_bench_import --child=import --source=PATH --target=PATH --profile=1
// (one run, with the time of each statement text)
// Results are printed as a table of times, ratios to their baselines and
// peak memory, followed by how they grow with the library.

#include "BenchOptions.h"
#include "BenchSetup.h"
#include "DB.h"
#include "LibraryImporterForm.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <sqlite3.h>
#include <string>
#include <vector>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace KestrinLab;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time: on a loaded machine it tells the work apart from
// the waits for a core.
double cpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// The tables a library's records live in, parents before children.
const char *const copiedTables[] = {"Species",
                                    "Gene",
                                    "Publication",
                                    "Evidence",
                                    "Morphology",
                                    "Region",
                                    "RegionParam",
                                    "RegionsLink",
                                    "SpotOrgan",
                                    "LineOrgan",
                                    "Organ",
                                    "MorphologyImage",
                                    "ExpressionPattern",
                                    "ExpressionPatternOrgan",
                                    "ExpressionImage",
                                    "AnnotatedOntologyTerm",
                                    "RegionExpression"};

// The key columns the comparison lists, as it reads them.
const char *const keyQueries[]
        = {"SELECT Morphology.Id, Morphology.Name || ' - ' || Species.Name FROM Morphology "
           "INNER JOIN Species ON Morphology.Species = Species.Id",
           "SELECT Id, Name FROM Gene", "SELECT Id, Name FROM Species",
           "SELECT Id, Title FROM Publication",
           "SELECT ExpressionPattern.Id, Morphology.Name || ' - ' || Gene.Name || ' - ' || "
           "Publication.Title FROM ExpressionPattern INNER JOIN Morphology ON "
           "ExpressionPattern.Morphology = Morphology.Id INNER JOIN Gene ON "
           "ExpressionPattern.Gene = Gene.Id INNER JOIN Publication ON "
           "ExpressionPattern.Publication = Publication.Id"};

// Reads every key row of a library through sqlite3; the number of rows.
qint64 readKeys(const QString &path)
{
    sqlite3 *db = nullptr;
    qint64 rows = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    for (const char *sql : keyQueries) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            rows = -1;
            break;
        }
        qint64 bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            bytes += sqlite3_column_int(statement, 0);
            bytes += sqlite3_column_bytes(statement, 1)
                    + (sqlite3_column_text(statement, 1) ? 1 : 0);
            ++rows;
        }
        sqlite3_finalize(statement);
        if (bytes < 0)
            rows = -1;
    }
    sqlite3_close(db);
    return rows;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// With --profile, the time SQLite spent in each statement text of both
// libraries, printed to stderr: where an import's time goes.
class StatementProfile
{
public:
    void attach(DB *db, const char *side)
    {
        const QVariant handle = db->database().driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return;
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
        m_sides[connection] = side;
        sqlite3_trace_v2(connection, SQLITE_TRACE_PROFILE, &StatementProfile::callback, this);
        m_connections.push_back(connection);
    }
    ~StatementProfile()
    {
        for (sqlite3 *connection : m_connections)
            sqlite3_trace_v2(connection, 0, nullptr, nullptr);
    }
    void print() const
    {
        std::vector<std::pair<std::string, Entry>> entries(m_entries.begin(), m_entries.end());
        std::sort(entries.begin(), entries.end(),
                  [](const auto &a, const auto &b) { return a.second.ns > b.second.ns; });
        double total = 0;
        for (const auto &entry : entries)
            total += entry.second.ns / 1e6;
        std::fprintf(stderr, "statements: %.1f ms in all\n", total);
        for (size_t i = 0; i < entries.size() && i < 30; ++i)
            std::fprintf(stderr, "%9.1f ms %7lld  %.150s\n", entries[i].second.ns / 1e6,
                         entries[i].second.count, entries[i].first.c_str());
    }

private:
    struct Entry
    {
        qint64 ns = 0;
        long long count = 0;
    };
    static int callback(unsigned type, void *context, void *statement, void *time)
    {
        if (type != SQLITE_TRACE_PROFILE)
            return 0;
        auto *self = static_cast<StatementProfile *>(context);
        auto *stmt = static_cast<sqlite3_stmt *>(statement);
        const std::string key = self->m_sides[sqlite3_db_handle(stmt)] + std::string(": ")
                + (sqlite3_sql(stmt) ? sqlite3_sql(stmt) : "");
        Entry &entry = self->m_entries[key];
        entry.ns += *static_cast<qint64 *>(time);
        ++entry.count;
        return 0;
    }
    std::map<sqlite3 *, std::string> m_sides;
    std::map<std::string, Entry> m_entries;
    std::vector<sqlite3 *> m_connections;
};

bool addIndexes(const QString &path)
{
    DB db;
    if (db.open(path) != DB::Opened)
        return false;
    const bool ok = db.ensureIndexes() >= 0;
    db.close();
    return ok;
}

bool newLibrary(const QString &path, bool indexes)
{
    QFile::remove(path);
    DB db;
    if (!db.create(path) || !db.createStruct())
        return false;
    const bool ok = !indexes || db.ensureIndexes() >= 0;
    db.close();
    return ok;
}

// One measured run in this process: prints "RESULT <ms> <peak MiB> <CPU ms>".
// The target is indexed as the program has the open library: a new one by
// "New database", an older one when it is opened.
int runChild(const QString &operation, const QString &source, const QString &target, bool profile)
{
    if (operation == QLatin1String("compare")) {
        if (!BenchSetup::copyLibrary(source, target) || !addIndexes(target))
            return 3;
    } else if (!newLibrary(target, true)) {
        return 3;
    }

    double ms = 0;
    double cpu = 0;
    if (operation == QLatin1String("keys")) {
        const Clock::time_point start = Clock::now();
        const double cpuStart = cpuMilliseconds();
        const qint64 rows = readKeys(source);
        const qint64 targetRows = readKeys(target);
        ms = millisecondsSince(start);
        cpu = cpuMilliseconds() - cpuStart;
        if (rows < 0 || targetRows < 0)
            return 5;
        std::fprintf(stderr, "read %lld key rows\n", rows + targetRows);
    } else if (operation == QLatin1String("sql")) {
        DB db;
        if (db.open(target) != DB::Opened)
            return 4;
        QSqlQuery query(db.database());
        const Clock::time_point start = Clock::now();
        const double cpuStart = cpuMilliseconds();
        bool ok = query.exec(QStringLiteral("ATTACH DATABASE '%1' AS src").arg(source));
        ok = query.exec(QStringLiteral("BEGIN TRANSACTION")) && ok;
        for (const char *table : copiedTables) {
            ok = query.exec(QStringLiteral("INSERT OR IGNORE INTO main.%1 SELECT * FROM src.%1")
                                    .arg(QLatin1String(table)))
                    && ok;
        }
        ok = query.exec(QStringLiteral("COMMIT")) && ok;
        ms = millisecondsSince(start);
        cpu = cpuMilliseconds() - cpuStart;
        if (!ok) {
            std::fprintf(stderr, "plain copy failed: %s\n", qPrintable(query.lastError().text()));
            return 5;
        }
        query.exec(QStringLiteral("DETACH DATABASE src"));
        db.close();
    } else {
        DB sourceDb;
        DB targetDb;
        if (sourceDb.open(source) != DB::Opened || targetDb.open(target) != DB::Opened
            || !TypeRegistry::instance()->load(&targetDb))
            return 4;
        {
            // The window stands when an import begins: its widgets and fonts
            // are loaded by then.
            LibraryImporterForm warmUp(&sourceDb, &targetDb);
            warmUp.adjustSize();
        }
        StatementProfile statements;
        if (profile) {
            statements.attach(&sourceDb, "source");
            statements.attach(&targetDb, "target");
        }
        const Clock::time_point start = Clock::now();
        const double cpuStart = cpuMilliseconds();
        {
            LibraryImporterForm importer(&sourceDb, &targetDb);
            const double built = millisecondsSince(start);
            // The comparison runs from the event loop, as in the program.
            QCoreApplication::processEvents();
            std::fprintf(stderr, "dialog built in %.1f ms, compared in %.1f ms\n", built,
                         millisecondsSince(start) - built);
            if (operation == QLatin1String("import"))
                importer.formAccepted();
            if (operation == QLatin1String("import") && importer.result() != QDialog::Accepted) {
                std::fprintf(stderr, "the import did not finish\n");
                return 5;
            }
            ms = millisecondsSince(start);
            cpu = cpuMilliseconds() - cpuStart;
            std::fprintf(stderr, "listed %d rows\n", importer.listedTotal());
        }
        if (profile)
            statements.print();
        TypeRegistry::instance()->buildDefaults();
        sourceDb.close();
        targetDb.close();
    }
    std::printf("RESULT %.1f %.1f %.1f\n", ms, BenchOptions::peakResidentMiB(), cpu);
    return 0;
}

struct Result
{
    double ms = 0;
    double cpu = 0;
    double mib = 0;
};

bool runMeasured(const QString &program, const QString &operation, const QString &source,
                 const QString &target, Result *result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program,
                {QStringLiteral("--child=") + operation, QStringLiteral("--source=") + source,
                 QStringLiteral("--target=") + target});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("RESULT ")) {
            const QList<QByteArray> parts = line.split(' ');
            result->ms = parts.value(1).toDouble();
            result->mib = parts.value(2).toDouble();
            result->cpu = parts.value(3).toDouble();
            return true;
        }
    }
    return false;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

struct Operation
{
    const char *name;
    const char *baseline; // null for a baseline itself
    const char *target;
};

const Operation operations[] = {
        {"sql", nullptr, "-"},   {"keys", nullptr, "-"},    {"compare-new", "keys", "<= 2"},
        {"compare", "sql", "-"}, {"import", "sql", "<= 3"},
};

} // namespace

int main(int argc, char *argv[])
{
    const QString child = BenchOptions::take(&argc, argv, "--child=", "TARVEL_BENCH_CHILD");
    const QString source = BenchOptions::take(&argc, argv, "--source=", "TARVEL_BENCH_SOURCE");
    const QString target = BenchOptions::take(&argc, argv, "--target=", "TARVEL_BENCH_TARGET");
    const bool profile
            = !BenchOptions::take(&argc, argv, "--profile=", "TARVEL_BENCH_PROFILE").isEmpty();
    const QString workDir = BenchOptions::take(&argc, argv, "--work-dir=", "TARVEL_BENCH_WORK_DIR");
    // The libraries also run without indexes (all when none is named).
    const QStringList unindexed
            = BenchOptions::take(&argc, argv, "--unindexed=", "TARVEL_BENCH_UNINDEXED")
                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int repeat = std::max(
            1, BenchOptions::take(&argc, argv, "--repeat=", "TARVEL_BENCH_REPEAT").toInt());
    QStringList libraries;
    for (int i = 1; i < argc; ++i) {
        if (qstrncmp(argv[i], "--library=", 10) == 0)
            libraries << QString::fromLocal8Bit(argv[i] + 10);
    }
    QApplication app(argc, argv);
    if (!child.isEmpty())
        return runChild(child, source, target, profile);

    if (libraries.isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_bench_import --work-dir=DIR --library=LABEL:PATH...\n");
        return 2;
    }
    const QString dir = workDir.isEmpty() ? QDir::currentPath() : workDir;
    QDir().mkpath(dir);
    const QString program = QCoreApplication::applicationFilePath();
    // results[label][indexes][operation]
    std::map<QString, std::map<bool, std::map<QString, Result>>> results;
    QStringList labels;

    std::printf("%-12s %-8s %-12s %10s %-6s %10s %7s %9s %9s %7s %9s %7s\n", "library", "indexes",
                "run", "ms", "base", "base ms", "ratio", "CPU ms", "base CPU", "ratio", "peak MiB",
                "source");
    for (const QString &entry : qAsConst(libraries)) {
        const QString label = entry.section(QLatin1Char(':'), 0, 0);
        const QString pristine = entry.section(QLatin1Char(':'), 1);
        labels << label;
        for (bool withIndexes : {true, false}) {
            if (!withIndexes && !unindexed.isEmpty() && !unindexed.contains(label))
                continue;
            const QString sourceCopy
                    = QDir(dir).filePath(QStringLiteral("import-src-%1.trd").arg(label));
            const QString targetFile
                    = QDir(dir).filePath(QStringLiteral("import-dst-%1.trd").arg(label));
            if (!BenchSetup::copyLibrary(pristine, sourceCopy)
                || (!withIndexes && BenchSetup::dropIndexes(sourceCopy) < 0)) {
                std::fprintf(stderr, "cannot prepare %s\n", qPrintable(pristine));
                return 3;
            }
            QFile::setPermissions(sourceCopy, QFile::ReadOwner | QFile::WriteOwner);
            const QByteArray sourceHash = fileHash(sourceCopy);
            // Paired: each round runs every operation once, in turn.
            std::map<QString, std::vector<double>> times, memory, cpus;
            std::map<QString, bool> kept;
            for (int round = 0; round < repeat; ++round) {
                for (const Operation &operation : operations) {
                    Result result;
                    if (!runMeasured(program, QLatin1String(operation.name), sourceCopy, targetFile,
                                     &result)) {
                        std::fprintf(stderr, "%s on %s failed\n", operation.name,
                                     qPrintable(label));
                        return 4;
                    }
                    times[QLatin1String(operation.name)].push_back(result.ms);
                    memory[QLatin1String(operation.name)].push_back(result.mib);
                    cpus[QLatin1String(operation.name)].push_back(result.cpu);
                    const bool same = fileHash(sourceCopy) == sourceHash;
                    auto found = kept.find(QLatin1String(operation.name));
                    kept[QLatin1String(operation.name)]
                            = same && (found == kept.end() || found->second);
                }
            }
            for (const Operation &operation : operations) {
                const QString name = QLatin1String(operation.name);
                Result result;
                result.ms = median(times[name]);
                result.mib = median(memory[name]);
                result.cpu = median(cpus[name]);
                results[label][withIndexes][name] = result;
                const Result base = operation.baseline
                        ? results[label][withIndexes][QLatin1String(operation.baseline)]
                        : Result();
                auto number = [&operation](double value, int decimals) {
                    return operation.baseline ? QString::number(value, 'f', decimals)
                                              : QStringLiteral("-");
                };
                std::printf("%-12s %-8s %-12s %10.0f %-6s %10s %7s %9.0f %9s %7s %9.0f %7s  %s\n",
                            qPrintable(label), withIndexes ? "indexed" : "none", operation.name,
                            result.ms, operation.baseline ? operation.baseline : "-",
                            qPrintable(number(base.ms, 0)),
                            qPrintable(number(result.ms / base.ms, 2)), result.cpu,
                            qPrintable(number(base.cpu, 0)),
                            qPrintable(number(result.cpu / base.cpu, 2)), result.mib,
                            kept[name] ? "same" : "CHANGED", operation.target);
            }
            std::fflush(stdout);
            QFile::remove(sourceCopy);
            QFile::remove(targetFile);
        }
    }

    // Growth: the first library against the others.
    std::printf("\n%-30s %-8s %-12s %10s %9s\n", "growth", "indexes", "run", "ratio", "target");
    for (int i = 1; i < labels.size(); ++i) {
        for (bool withIndexes : {true, false}) {
            for (const Operation &operation : operations) {
                const QString name = QLatin1String(operation.name);
                if (!results[labels.at(i)][withIndexes].count(name)
                    || !results[labels.first()][withIndexes].count(name))
                    continue;
                const Result &small = results[labels.first()][withIndexes][name];
                const Result &large = results[labels.at(i)][withIndexes][name];
                const QString what = labels.at(i) + QStringLiteral(" / ") + labels.first();
                const bool measured = operation.baseline != nullptr;
                std::printf("%-30s %-8s %-12s %10.2f %9s\n", qPrintable(what + " time"),
                            withIndexes ? "indexed" : "none", operation.name, large.ms / small.ms,
                            measured ? "<= 5.5" : "-");
                std::printf("%-30s %-8s %-12s %10.2f %9s\n", qPrintable(what + " CPU time"),
                            withIndexes ? "indexed" : "none", operation.name, large.cpu / small.cpu,
                            measured ? "<= 5.5" : "-");
                std::printf("%-30s %-8s %-12s %10.2f %9s\n", qPrintable(what + " peak memory"),
                            withIndexes ? "indexed" : "none", operation.name, large.mib / small.mib,
                            measured ? "<= 1.5" : "-");
            }
        }
    }
    // The one-wild-type variant against the library it varies.
    if (labels.size() >= 3) {
        for (bool withIndexes : {true, false}) {
            for (const char *name : {"compare-new", "compare", "import"}) {
                const QString operation = QLatin1String(name);
                if (!results[labels.at(1)][withIndexes].count(operation)
                    || !results[labels.at(2)][withIndexes].count(operation))
                    continue;
                const Result &other = results[labels.at(1)][withIndexes][operation];
                const Result &single = results[labels.at(2)][withIndexes][operation];
                std::printf("%-30s %-8s %-12s %10.2f %9s\n",
                            qPrintable(labels.at(2) + QStringLiteral(" / ") + labels.at(1)
                                       + QStringLiteral(" time")),
                            withIndexes ? "indexed" : "none", name, single.ms / other.ms, "<= 1.2");
            }
        }
    }
    return 0;
}
