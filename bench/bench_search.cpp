// The Search tab on a large generated library (10,000 patterns), from
// search() to the rows shown, beside the sqlite3 program running the same
// statement with the value written in, on the library as generated (an
// index on every foreign key) and with its indexes dropped:
//  - patterns by morphology name containing "" (every pattern);
//  - morphologies by the gene name of the gene with the most patterns;
//  - morphologies by "Num. eyes" equal to 2.
//
// Usage: tarvel_bench_search --library=LIB.trd [--work-dir=DIR]
//            [--sqlite3=PROGRAM] [--runs=N]

#include "BenchSetup.h"
#include "DB.h"
#include "DataTableView.h"
#include "SearchWidget.h"
#include "TypeRegistry.h"

#include <cstdio>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>

using namespace KestrinLab;

namespace {

// Returns the text after the first argument starting with prefix, so "--runs=5" gives "5"; a later
// repeat of the option is ignored, and fallback is returned when none matches.
QString option(const QStringList &arguments, const QString &prefix, const QString &fallback = {})
{
    for (const QString &argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size());
    }
    return fallback;
}

template<typename F>
double bestMs(int runs, F &&work)
{
    // Keeps the fastest of the timings; with runs at 0 or below, work never runs and -1 comes
    // back.
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (best < 0 || ms < best)
            best = ms;
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is made, so the widgets are laid out and painted with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString library = option(arguments, QStringLiteral("--library="));
    const QString workDir = option(arguments, QStringLiteral("--work-dir="), QDir::currentPath());
    const QString sqlite3 = option(arguments, QStringLiteral("--sqlite3="),
                                   QStandardPaths::findExecutable(QStringLiteral("sqlite3")));
    // A value that is not a number gives 0 runs.
    const int runs = option(arguments, QStringLiteral("--runs="), QStringLiteral("3")).toInt();
    if (library.isEmpty() || sqlite3.isEmpty()) {
        std::fprintf(stderr,
                     "usage: tarvel_bench_search --library=LIB [--work-dir=DIR] "
                     "[--sqlite3=PROGRAM] [--runs=N]\n");
        return 2;
    }

    QTextStream out(stdout);
    out << "Search tab (best of " << runs << " runs, ms)\n";
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
                    .arg(QStringLiteral("search"), -42)
                    .arg(QStringLiteral("rows"), 6)
                    .arg(QStringLiteral("search()"), 9)
                    .arg(QStringLiteral("sqlite3"), 9)
                    .arg(QStringLiteral("ratio"), 6);
    // First the library as given, then a fresh copy with its indexes dropped; both passes use the
    // same copy path, removed at the end of each pass.
    for (bool plain : {false, true}) {
        const QString copy = workDir + QStringLiteral("/search-bench.trd");
        if (!BenchSetup::copyLibrary(library, copy)
            || (plain && BenchSetup::dropIndexes(copy) < 0)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(library));
            return 1;
        }
        DB db;
        if (db.open(copy) != DB::Opened)
            return 1;
        TypeRegistry::instance()->load(&db);
        QSqlQuery top(db.database());
        // The gene with the most patterns; among equal counts SQLite may return any of them, and
        // no rows leaves gene empty.
        top.exec(QStringLiteral("SELECT Gene.Name FROM Gene INNER JOIN ExpressionPattern ON "
                                "ExpressionPattern.Gene = Gene.Id GROUP BY Gene.Id ORDER BY "
                                "COUNT(*) DESC LIMIT 1"));
        const QString gene = top.next() ? top.value(0).toString() : QString();

        struct Case
        {
            const char *label;
            int kind, field, op;
            QString text;
        };
        const Case cases[]
                = {{"patterns by morphology name containing \"\"", 0, 0, 0, QString()},
                   {"morphologies by gene name", 1, 10, 1, gene},
                   {"morphologies by Num. eyes equal to 2", 1, 6, 1, QStringLiteral("2")}};
        // Shown and given a size, so that processEvents() in the timed work lays out and paints a
        // real view.
        SearchWidget page(&db);
        page.resize(1000, 700);
        page.show();
        QApplication::processEvents();
        for (const Case &c : cases) {
            int rows = 0;
            const double ours = bestMs(runs, [&] {
                page.search(c.kind, c.field, c.op, c.text);
                // Shown: the view laid out and painted.
                QApplication::processEvents();
                // Counted inside the timed work; the count from the last run is the one printed.
                rows = page.findChild<DataTableView *>()->model()->rowCount();
            });
            // statement() gives the search's SQL with ? placeholders; every ? gets the same quoted
            // value, with quotes doubled, so O'Neil becomes 'O''Neil'.
            QString sql = page.statement();
            QString literal = c.text;
            literal.replace(QLatin1Char('\''), QStringLiteral("''"));
            sql.replace(QLatin1Char('?'), QLatin1Char('\'') + literal + QLatin1Char('\''));
            // The program's start-up falls inside this timing, once per run.
            const double theirs = bestMs(runs, [&] {
                QProcess process;
                process.setStandardOutputFile(QProcess::nullDevice());
                // -batch, the copy and the statement as arguments; the output is discarded and the
                // run waited for with no timeout.
                process.start(sqlite3, {QStringLiteral("-batch"), copy, sql});
                process.waitForFinished(-1);
            });
            out << QStringLiteral("%1 %2 %3 %4 %5\n")
                            .arg(QString::fromLatin1(c.label)
                                         + (plain ? QStringLiteral(" (no idx)") : QString()),
                                 -42)
                            .arg(rows, 6)
                            .arg(ours, 9, 'f', 1)
                            .arg(theirs, 9, 'f', 1)
                            .arg(ours / theirs, 6, 'f', 2);
            out.flush();
        }
        // The model is cleared before the database it reads from is closed and its file removed.
        page.clearModel();
        db.close();
        QFile::remove(copy);
    }
    out << "Target: within 3x of sqlite3.\n";
    return 0;
}
