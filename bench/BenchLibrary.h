#pragma once

#include <QHash>
#include <QString>

namespace KestrinLab {

class DB;
class Morphology;

// A working copy of a generated library, open for the benchmarks: they may
// write to it, the generated file stays as it was.
class BenchLibrary
{
public:
    BenchLibrary(const QString &label, const QString &pristinePath, const QString &workDir);
    ~BenchLibrary();

    // Copies the pristine file and opens the copy; false with errorText().
    bool open();
    QString label() const { return m_label; }
    QString errorText() const { return m_error; }
    DB *db() const { return m_db; }

    // Makes the type registry hold this library's lookup rows; records look
    // up region and evidence types there. Records kept for the library that
    // was active before are deleted first: reloading the registry frees the
    // lookup objects they point to.
    bool activate();

    // The first expression pattern on the morphology, 0 when there is none.
    int firstPatternOn(int morphologyId) const;
    int patternsOn(int morphologyId) const;
    int count(const QString &table) const;

    // A morphology loaded once with its images and patterns, for the
    // benchmarks that copy it: on a large library that load takes a minute.
    Morphology *fullyLoadedMorphology(int id);
    // Keeps a fully loaded morphology for fullyLoadedMorphology, or deletes
    // it when one is kept already.
    void adoptFullyLoadedMorphology(Morphology *morphology);

private:
    void deleteKeptRecords();

    static BenchLibrary *s_active;

    QString m_label;
    QString m_pristinePath;
    QString m_workPath;
    QString m_error;
    DB *m_db = nullptr;
    QHash<int, Morphology *> m_morphologies;
};

} // namespace KestrinLab
