#pragma once

#include <QList>

namespace KestrinLab {

class DB;
class Evidence;
class LineOrganType;
class Morphology;
class OrganExpression;
class RegionType;
class SpotOrganType;

// The lookup records of the open library. Records hold pointers to these
// objects and never own or copy them.
class TypeRegistry
{
public:
    static TypeRegistry *instance();
    ~TypeRegistry();

    void buildDefaults();
    // Replaces every list by the rows of the library; false when a lookup
    // table could not be read (a damaged file).
    bool load(DB *db);
    void clear();

    const QList<RegionType *> &regionTypes() const { return m_regionTypes; }
    const QList<Evidence *> &evidences() const { return m_evidences; }
    const QList<SpotOrganType *> &spotOrganTypes() const { return m_spotOrganTypes; }
    const QList<LineOrganType *> &lineOrganTypes() const { return m_lineOrganTypes; }
    const QList<OrganExpression *> &organExpressions() const { return m_organExpressions; }

    // Lookups by stored id; an unknown, zero or NULL id gives no record.
    RegionType *regionType(int id) const;
    Evidence *evidence(int id) const;
    SpotOrganType *spotOrganType(int id) const;
    LineOrganType *lineOrganType(int id) const;
    OrganExpression *organExpression(int id) const;

    // Called once an evidence type was stored in db and committed: the
    // registry keeps its own object for that row up to date, or adds one.
    void evidenceStored(const Evidence &evidence, DB *db);

    // The library's wild type, owned by the caller: morphology 1 when the
    // library has it, else a stored built-in worm (a "Wild type" without
    // species), else the built-in worm saved now. Loaded without images.
    Morphology *wildTypeMorphology(DB *db);
    // The built-in three-region worm, owned by the caller and not saved.
    Morphology *createWildTypeMorphology();

    // The library the lists were loaded from; null for the built-in defaults.
    DB *database() const { return m_db; }

private:
    TypeRegistry();
    TypeRegistry(const TypeRegistry &) = delete;
    TypeRegistry &operator=(const TypeRegistry &) = delete;

    QList<RegionType *> m_regionTypes;
    QList<Evidence *> m_evidences;
    QList<SpotOrganType *> m_spotOrganTypes;
    QList<LineOrganType *> m_lineOrganTypes;
    QList<OrganExpression *> m_organExpressions;
    DB *m_db = nullptr;
};

} // namespace KestrinLab
