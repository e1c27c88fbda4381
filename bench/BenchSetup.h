#pragma once

#include <memory>

#include <QString>

namespace KestrinLab {

class DB;

// The set-up every benchmark shares: working copies of the generated
// libraries, the indexes dropped as other programs write them, and copies
// cut down to fewer morphologies or patterns. The generated files are never
// changed.
class BenchSetup
{
public:
    BenchSetup() = delete;

    // Copies a library to `to` (replacing it and its journal) and makes the
    // copy writable whatever the original's mode; false with the reason.
    static bool copyLibrary(const QString &from, const QString &to, QString *error = nullptr);
    // A new library of this name in the work directory, replacing one left
    // there, with the type registry loaded from it; null, the reason
    // printed, when it cannot be made.
    static std::unique_ptr<DB> newLibrary(const QString &workDir, const QString &fileName);
    // Removes a working copy and its journal.
    static void removeLibrary(const QString &path);

    // Drops every index the library names (the tables' own keys stay): the
    // number dropped, -1 when one could not be dropped.
    static int dropIndexes(DB *db);
    // The same on a library file that is not open.
    static int dropIndexes(const QString &path);

    // Keeps the first n morphologies by name (their rows only: nothing loads
    // the orphans).
    static bool keepMorphologies(DB *db, int n);
    // Keeps the first n expression patterns by id with their children.
    static bool keepPatterns(DB *db, int n);

    // Runs one statement; prints it with the error when it fails.
    static bool run(DB *db, const QString &sql);
};

} // namespace KestrinLab
