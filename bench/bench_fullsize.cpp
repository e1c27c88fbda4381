// Libraries at full size: the Expression Patterns tab, start-up, loading a
// pattern and the pattern dialog on generated libraries of 10,000 and 30,000
// patterns (7,000 on wild type 1), each written with and without the
// foreign-key indexes, as this program and as another program would.
//  - tab fill (first and after a change made by another connection) beside
//    sqlite3 printing the three shown columns of every row; the first fill
//    both right after each sqlite3 run (the fork of that process leaves this
//    one paying page faults afterwards), in a row, and in a process of its
//    own beside sqlite3's own timer, the two taken in turns;
//  - a return to the tab with no change: the statements it runs;
//  - start-up of the window until its title names the library, beside a
//    new library; the first opening of a library without indexes adds them;
//  - loading one pattern for edit beside the same on a one-pattern library,
//    before the indexes are added and after the opening added them;
//  - the pattern dialog a second time in one process beside the first;
//  - peak memory of the window with the 30,000-pattern library on the tab.
// Medians of several runs; nothing is asserted.
//
// Usage: tarvel_bench_fullsize --libraries=DIR [--work-dir=DIR] [--sqlite3=PROGRAM]
//            [--tab-only=1]
// DIR holds full-10k.trd, full-10k-plain.trd, full-30k.trd, full-30k-plain.trd,
// one.trd and one-indexed.trd (tarvel_make_library; "plain" ones without
// indexes). The libraries are copied into the work folder first. The
// program runs itself for what needs a fresh process (--child=startup,
// dialog, memory, tabfill, steps and model: a fill and its parts, parts:
// where a fill's time goes in a row) and, for a profiler,
// --child=fill --path=FILE fills the tab twenty times.

#include "BenchLibrary.h"
#include "BenchOptions.h"
#include "DB.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "ExpressionPatternsTabWidget.h"
#include "LibraryWindow.h"
#include "Morphology.h"
#include "SqliteQueryModel.h"
#include "StatementCounter.h"
#include "TypeRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTest>
#include <QTimer>

using namespace KestrinLab;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the step `runs` times; the median in ms.
double timed(int runs, const std::function<void()> &prepare, const std::function<void()> &step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        const Clock::time_point start = Clock::now();
        step();
        times.push_back(msSince(start));
    }
    return median(times);
}

const char *const shownColumnsSql
        = "SELECT Morphology.Name, Gene.Name, Publication.Title FROM ExpressionPattern"
          " INNER JOIN Morphology ON ExpressionPattern.Morphology = Morphology.Id"
          " INNER JOIN Gene ON ExpressionPattern.Gene = Gene.Id"
          " INNER JOIN Publication ON ExpressionPattern.Publication = Publication.Id";

// The tab model's statement: its hidden columns, then the shown ones.
QString tabModelSql()
{
    return QStringLiteral("SELECT ExpressionPattern.Id, ExpressionPattern.Morphology, "
                          "ExpressionPattern.Gene, ExpressionPattern.Publication, NULL AS "
                          "Comment, NULL AS Drawing, NULL AS Color, ")
            + QString::fromLatin1(shownColumnsSql).mid(7);
}

struct Line
{
    QString what;
    double ms = 0;
    double base = 0;
    QString target;
};

std::vector<Line> lines;

void report(const QString &what, double ms, double base, const QString &target)
{
    lines.push_back({what, ms, base, target});
    std::printf("%-58s %10.2f %10.2f %7.2fx  %s\n", qPrintable(what), ms, base,
                base > 0 ? ms / base : 0.0, qPrintable(target));
    std::fflush(stdout);
}

void note(const QString &what)
{
    std::printf("%s\n", qPrintable(what));
    std::fflush(stdout);
}

int firstPatternOn(DB *db, int morphology)
{
    QSqlQuery query(db->database());
    query.prepare(QStringLiteral("SELECT MIN(Id) FROM ExpressionPattern WHERE Morphology = ?"));
    query.addBindValue(morphology);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

// Loads the pattern as the tab's edit does.
void loadForEdit(DB *db, int patternId)
{
    Morphology morphology(1, db);
    ExpressionPattern pattern(patternId, db, &morphology);
    if (pattern.id() != patternId)
        note(QStringLiteral("pattern %1 did not load").arg(patternId));
}

// Until the title names the library (the tab is filled by then).
bool startWindow(const QString &path, std::unique_ptr<LibraryWindow> *window)
{
    window->reset(new LibraryWindow(path));
    (*window)->show();
    const QString title = QFileInfo(path).fileName() + QStringLiteral(" - Tarvel");
    for (int i = 0; i < 20000 && (*window)->windowTitle() != title; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return (*window)->windowTitle() == title;
}

// Child: opens the pattern dialog twice and prints both times in ms.
int dialogChild(const QString &path)
{
    DB db;
    if (db.open(path) != DB::Opened || !TypeRegistry::instance()->load(&db))
        return 1;
    const int patternId = firstPatternOn(&db, 1);
    double times[2] = {0, 0};
    for (double &time : times) {
        auto *morphology = new Morphology(1, &db);
        auto *pattern = new ExpressionPattern(patternId, &db, morphology);
        const Clock::time_point start = Clock::now();
        auto *form = new ExpressionPatternForm(pattern, &db, nullptr);
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            return 1;
        QCoreApplication::processEvents();
        time = msSince(start);
        delete form;
        delete pattern;
        delete morphology;
        QCoreApplication::processEvents();
    }
    TypeRegistry::instance()->clear();
    std::printf("%f %f\n", times[0], times[1]);
    return 0;
}

// Child: the program's start, as main() does it, until the window's title
// names the library; prints "ready" then, and ends.
int startupChild(const QString &path)
{
    LibraryWindow window(path);
    window.show();
    const QString title = QFileInfo(path).fileName() + QStringLiteral(" - Tarvel");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.windowTitle() == title) {
            std::printf("ready\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        }
    });
    poll.start(1);
    return QCoreApplication::exec();
}

// From starting the process until it says its window names the library.
double startupMs(const QString &path)
{
    QProcess process;
    const Clock::time_point start = Clock::now();
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--child=startup"), QStringLiteral("--path=") + path});
    while (process.waitForReadyRead(-1)) {
        if (process.readAllStandardOutput().contains("ready"))
            break;
    }
    const double ms = msSince(start);
    process.waitForFinished(-1);
    return ms;
}

// Child: the tab made on the library, then its first fill timed; prints the
// ms. A fresh process, as sqlite3 is: neither side reads pages the other
// has in its own cache, and no fork of a large process came before.
int tabFillChild(const QString &path)
{
    DB db;
    if (db.open(path) != DB::Opened)
        return 1;
    ExpressionPatternsTabWidget tab(&db);
    const Clock::time_point start = Clock::now();
    tab.updateModel(0);
    std::printf("%f\n", msSince(start));
    return 0;
}

// Child: the tab model's statement stepped through with SQLite alone, each
// value read as the model reads it and kept nowhere; prints the ms. The
// floor under a fill in a fresh process of this program.
int stepsChild(const QString &path)
{
    sqlite3 *connection = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &connection, SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(connection);
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const QByteArray sql = tabModelSql().toUtf8();
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(connection, sql.constData(), sql.size() + 1, &statement, nullptr);
    const int columns = sqlite3_column_count(statement);
    qint64 sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < columns; ++column) {
            sqlite3_value *value = sqlite3_column_value(statement, column);
            if (sqlite3_value_type(value) == SQLITE_INTEGER)
                sum += sqlite3_value_int64(value);
            else if (sqlite3_value_type(value) == SQLITE_TEXT)
                sum += *sqlite3_value_text(value) + sqlite3_value_bytes(value);
        }
    }
    sqlite3_finalize(statement);
    std::printf("%f %lld\n", msSince(start), sum);
    sqlite3_close(connection);
    return 0;
}

// Child: the tab's model alone on the library, timed; prints the ms.
int modelChild(const QString &path)
{
    DB db;
    if (db.open(path) != DB::Opened)
        return 1;
    const QString sql = tabModelSql();
    const Clock::time_point start = Clock::now();
    SqliteQueryModel rows(&db, sql);
    std::printf("%f\n", msSince(start));
    return 0;
}

// sqlite3 printing the shown columns, by its own timer (the statement and
// its output, without the program's start).
double sqlite3OwnMs(const QString &sqlite3, const QString &file)
{
    QProcess process;
    process.start(sqlite3, {QStringLiteral("-batch"), file});
    process.write(QByteArray(".output /dev/null\n.timer on\n") + shownColumnsSql + ";\n");
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QByteArray out = process.readAllStandardOutput();
    const int at = out.indexOf("Run Time: real ");
    return at < 0 ? -1 : out.mid(at + 15).split(' ').value(0).toDouble() * 1000;
}

// Child: the window on the library, its tab filled; prints the peak memory.
int memoryChild(const QString &path)
{
    std::unique_ptr<LibraryWindow> window;
    if (!startWindow(path, &window))
        return 1;
    std::printf("%f\n", BenchOptions::peakResidentMiB());
    window.reset();
    return 0;
}

QStringList childOutput(const QStringList &arguments)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return QStringList();
    return QString::fromLocal8Bit(process.readAllStandardOutput())
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct Libraries
{
    QString dir;
    QString work;
    QString sqlite3;
    QString path(const char *name) const { return QDir(dir).filePath(QLatin1String(name)); }
};

// Tab fill, return and sqlite3 on one library copy.
void tabBenchmarks(const Libraries &libraries, BenchLibrary *library, const QString &label)
{
    DB *db = library->db();
    library->activate();
    const QString file = db->filePath();

    // Paired: each tab fill right after a sqlite3 run, so both meet the same
    // load of the machine; the ratio is the median of the pairs'.
    std::vector<double> sqliteTimes, firstTimes, ratios;
    for (int pair = 0; pair < 9; ++pair) {
        const double sqlite = timed(1, nullptr, [&] {
            QProcess process;
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(libraries.sqlite3,
                          {QStringLiteral("-batch"), file, QLatin1String(shownColumnsSql)});
            process.waitForFinished(-1);
        });
        const double first = timed(1, nullptr, [&] {
            ExpressionPatternsTabWidget tab(db);
            tab.updateModel(0);
        });
        sqliteTimes.push_back(sqlite);
        firstTimes.push_back(first);
        ratios.push_back(first / sqlite);
    }
    const double sqlite = median(sqliteTimes);
    report(QStringLiteral("tab fill, first / sqlite3 (%1)").arg(label), median(firstTimes), sqlite,
           "1.5x");
    note(QStringLiteral("  median of the paired ratios (%1): %2x")
                 .arg(label)
                 .arg(median(ratios), 0, 'f', 2));
    // Each side a process of its own, taken in turns: both read the file
    // from the same warm system cache, each with its own cache empty, and
    // each timed by itself without its start.
    std::vector<double> ownSqlite, ownFill, ownRatios;
    for (int pair = 0; pair < 9; ++pair) {
        const double base = sqlite3OwnMs(libraries.sqlite3, file);
        const QStringList fill = childOutput(
                {QStringLiteral("--child=tabfill"), QStringLiteral("--path=") + file});
        if (base <= 0 || fill.isEmpty())
            continue;
        ownSqlite.push_back(base);
        ownFill.push_back(fill.first().toDouble());
        ownRatios.push_back(ownFill.back() / base);
    }
    report(QStringLiteral("tab fill, own process / sqlite3's timer (%1)").arg(label),
           median(ownFill), median(ownSqlite), "1.5x");
    note(QStringLiteral("  median of the paired ratios, each side its own process (%1): %2x")
                 .arg(label)
                 .arg(median(ownRatios), 0, 'f', 2));
    // Where a fill in a fresh process goes: SQLite's steps alone, the model,
    // the whole tab (the model, its sort and the view), each its own process.
    std::vector<double> steps, model;
    for (int round = 0; round < 7; ++round) {
        const QStringList stepped
                = childOutput({QStringLiteral("--child=steps"), QStringLiteral("--path=") + file});
        const QStringList modelled
                = childOutput({QStringLiteral("--child=model"), QStringLiteral("--path=") + file});
        if (!stepped.isEmpty())
            steps.push_back(stepped.first().toDouble());
        if (!modelled.isEmpty())
            model.push_back(modelled.first().toDouble());
    }
    note(QStringLiteral("  own process (%1): steps alone %2 ms, model %3 ms, tab %4 ms, sqlite3 "
                        "%5 ms")
                 .arg(label)
                 .arg(median(steps), 0, 'f', 1)
                 .arg(median(model), 0, 'f', 1)
                 .arg(median(ownFill), 0, 'f', 1)
                 .arg(median(ownSqlite), 0, 'f', 1));
    // The same fills one after the other, no process started in between.
    const double alone = timed(7, nullptr, [&] {
        ExpressionPatternsTabWidget tab(db);
        tab.updateModel(0);
    });
    report(QStringLiteral("tab fill, first, in a row / sqlite3 (%1)").arg(label), alone, sqlite,
           "1.5x");

    ExpressionPatternsTabWidget tab(db);
    tab.updateModel(0);
    DB other;
    other.open(file);
    int round = 0;
    const double changed = timed(
            5,
            [&] {
                QSqlQuery query(other.database());
                query.exec(QStringLiteral("UPDATE ExpressionPattern SET Comment = 'bench %1' "
                                          "WHERE Id = 1")
                                   .arg(++round));
            },
            [&] { tab.updateModel(0); });
    report(QStringLiteral("tab fill, after a change / sqlite3 (%1)").arg(label), changed, sqlite,
           "1.5x");
    other.close();

    qint64 statements = -1;
    const double again = timed(5, nullptr, [&] {
        StatementCounter counter(db);
        tab.updateModel(0);
        statements = counter.statements();
    });
    note(QStringLiteral("  return with no change (%1): %2 ms, %3 statements (target 0)")
                 .arg(label)
                 .arg(again, 0, 'f', 3)
                 .arg(statements));
}

} // namespace

int main(int argc, char **argv)
{
    const QString child = BenchOptions::take(&argc, argv, "--child=", "TARVEL_BENCH_CHILD");
    const QString childPath = BenchOptions::take(&argc, argv, "--path=", "TARVEL_BENCH_PATH");
    Libraries libraries;
    libraries.dir = BenchOptions::take(&argc, argv, "--libraries=", "TARVEL_BENCH_LIBRARIES");
    libraries.work = BenchOptions::take(&argc, argv, "--work-dir=", "TARVEL_BENCH_WORK_DIR");
    libraries.sqlite3 = BenchOptions::take(&argc, argv, "--sqlite3=", "TARVEL_BENCH_SQLITE3");
    if (libraries.sqlite3.isEmpty())
        libraries.sqlite3 = QStringLiteral("sqlite3");
    // Only the tab fill beside sqlite3, for a quick look at the list alone.
    const bool tabOnly
            = !BenchOptions::take(&argc, argv, "--tab-only=", "TARVEL_BENCH_TAB_ONLY").isEmpty();
    if (libraries.work.isEmpty())
        libraries.work = QDir::currentPath();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window and the dialog remember things; keep them out of the
    // user's settings.
    const QString config = QDir(libraries.work).filePath(QStringLiteral("config"));
    QDir().mkpath(config);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));

    if (child == QLatin1String("dialog"))
        return dialogChild(childPath);
    if (child == QLatin1String("memory"))
        return memoryChild(childPath);
    if (child == QLatin1String("tabfill"))
        return tabFillChild(childPath);
    if (child == QLatin1String("steps"))
        return stepsChild(childPath);
    if (child == QLatin1String("model"))
        return modelChild(childPath);
    if (child == QLatin1String("startup"))
        return startupChild(childPath);
    if (child == QLatin1String("parts")) {
        // Where a fill's time goes: the statement alone, the model, the tab.
        DB db;
        if (db.open(childPath) != DB::Opened)
            return 1;
        const QString sql = tabModelSql();
        for (int i = 0; i < 3; ++i) {
            const double plain = timed(5, nullptr, [&] {
                QSqlQuery query(db.database());
                query.setForwardOnly(true);
                query.exec(sql);
                while (query.next())
                    ;
            });
            // The Qt driver's model, as the tab read its rows before.
            const double driverModel = timed(5, nullptr, [&] {
                delete db.newJoinedTableModel(
                        QStringLiteral("ExpressionPattern"),
                        {{QStringLiteral("Morphology"), QStringLiteral("Name")},
                         {QStringLiteral("Gene"), QStringLiteral("Name")},
                         {QStringLiteral("Publication"), QStringLiteral("Title")}},
                        {QStringLiteral("Comment"), QStringLiteral("Drawing"),
                         QStringLiteral("Color")});
            });
            const double model = timed(5, nullptr, [&] { SqliteQueryModel rows(&db, sql); });
            const double tab = timed(5, nullptr, [&] {
                ExpressionPatternsTabWidget widget(&db);
                widget.updateModel(0);
            });
            std::printf("statement %.1f ms, driver model %.1f ms, model %.1f ms, tab %.1f ms\n",
                        plain, driverModel, model, tab);
        }
        return 0;
    }
    if (child == QLatin1String("fill")) {
        // For a profiler: the tab filled again and again.
        DB db;
        if (db.open(childPath) != DB::Opened)
            return 1;
        for (int i = 0; i < 20; ++i) {
            ExpressionPatternsTabWidget tab(&db);
            tab.updateModel(0);
        }
        return 0;
    }
    if (libraries.dir.isEmpty()) {
        std::fprintf(stderr, "tarvel_bench_fullsize: give --libraries=DIR\n");
        return 2;
    }

    std::printf("%-58s %10s %10s %8s  %s\n", "comparison", "ms", "base ms", "ratio", "target");

    // Loading a pattern on the one-pattern libraries: the base.
    double oneLoad[2] = {0, 0}; // without, with indexes at the start
    for (int indexed = 0; indexed < 2 && !tabOnly; ++indexed) {
        BenchLibrary one(QStringLiteral("one-%1").arg(indexed),
                         libraries.path(indexed ? "one-indexed.trd" : "one.trd"), libraries.work);
        if (!one.open()) {
            note(one.errorText());
            return 1;
        }
        one.db()->ensureIndexes();
        one.activate();
        const int id = firstPatternOn(one.db(), 1);
        oneLoad[indexed] = timed(101, nullptr, [&] { loadForEdit(one.db(), id); });
    }

    // A new library, as "New database" writes it, for the start-up base.
    const QString newPath = QDir(libraries.work).filePath(QStringLiteral("new.trd"));
    {
        DB fresh;
        fresh.create(newPath);
        fresh.createStruct();
        fresh.ensureIndexes();
    }
    std::unique_ptr<LibraryWindow> window;
    double newStartup = 0;
    if (!tabOnly) {
        startupMs(newPath); // a warm file cache for both
        newStartup = timed(5, nullptr, [&] { startupMs(newPath); });
    }

    struct Case
    {
        const char *file;
        const char *label;
        bool indexed;
        bool large;
    };
    const Case cases[] = {{"full-10k.trd", "10,000, indexed", true, false},
                          {"full-10k-plain.trd", "10,000, no indexes", false, false},
                          {"full-30k.trd", "30,000, indexed", true, true},
                          {"full-30k-plain.trd", "30,000, no indexes", false, true}};
    QString large30k;
    for (const Case &c : cases) {
        BenchLibrary library(QString::fromLatin1(c.file).section(QLatin1Char('.'), 0, 0),
                             libraries.path(c.file), libraries.work);
        if (!library.open()) {
            note(library.errorText());
            continue;
        }
        const QString label = QString::fromLatin1(c.label);
        note(QStringLiteral("%1: %2 MB, %3 patterns, %4 on wild type 1, %5 indexes missing")
                     .arg(c.file)
                     .arg(QFileInfo(libraries.path(c.file)).size() / 1e6, 0, 'f', 1)
                     .arg(library.count(QStringLiteral("ExpressionPattern")))
                     .arg(library.patternsOn(1))
                     .arg(library.db()->missingIndexes().size()));
        tabBenchmarks(libraries, &library, label);
        if (tabOnly)
            continue;

        library.activate();
        const int id = firstPatternOn(library.db(), 1);
        if (!c.indexed) {
            // As the program was before: the library opened as it is.
            const double before = timed(11, nullptr, [&] { loadForEdit(library.db(), id); });
            report(QStringLiteral("load for edit before indexes / one pattern (%1)").arg(label),
                   before, oneLoad[0], "(old)");
        }
        if (c.large) {
            // The window's opening: on a library without indexes it adds them.
            const QString path = library.db()->filePath();
            const double firstOpen = startupMs(path);
            report(QStringLiteral("start-up%1 / new library (%2)")
                           .arg(c.indexed ? QStringLiteral(", first")
                                          : QStringLiteral(", first (adds indexes)"))
                           .arg(label),
                   firstOpen, newStartup, c.indexed ? "(cold)" : "once");
            const double startup = timed(5, nullptr, [&] { startupMs(path); });
            report(QStringLiteral("start-up / new library (%1)").arg(label), startup, newStartup,
                   "2x");
            if (c.indexed)
                large30k = path;
        } else if (!c.indexed) {
            library.db()->ensureIndexes(); // what the window's opening does
        }
        library.activate();
        const double load = timed(101, nullptr, [&] { loadForEdit(library.db(), id); });
        report(QStringLiteral("load for edit / one pattern (%1)").arg(label), load,
               oneLoad[c.indexed ? 1 : 0], "1.2x");

        if (c.large && c.indexed) {
            std::vector<double> firsts, seconds;
            for (int i = 0; i < 5; ++i) {
                const QStringList times = childOutput(
                        {QStringLiteral("--child=dialog"), QStringLiteral("--path=") + large30k});
                if (times.size() == 2) {
                    firsts.push_back(times.at(0).toDouble());
                    seconds.push_back(times.at(1).toDouble());
                }
            }
            report(QStringLiteral("pattern dialog, second / first in a process"), median(seconds),
                   median(firsts), "0.6x");
            {
                QProcess process;
                process.start(
                        QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child=parts"), QStringLiteral("--path=") + large30k});
                process.waitForFinished(-1);
                const QStringList parts = QString::fromLocal8Bit(process.readAllStandardOutput())
                                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (!parts.isEmpty())
                    note(QStringLiteral("  where a fill goes (%1): %2").arg(label, parts.last()));
            }
            const QStringList peak = childOutput(
                    {QStringLiteral("--child=memory"), QStringLiteral("--path=") + large30k});
            note(QStringLiteral("  peak memory, window on the tab (%1): %2 MiB")
                         .arg(label,
                              peak.isEmpty() ? QStringLiteral("?") : peak.first().trimmed()));
        }
        TypeRegistry::instance()->clear();
    }
    QFile::remove(newPath);
    return 0;
}
