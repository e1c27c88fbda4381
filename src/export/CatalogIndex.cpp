/*
 * Reads the library's tables into in-memory lists and id maps, so the catalogue export can look
 * rows up without further queries. The constructor runs one forward-only query per table. For
 * patterns, genes, publications and species, it appends each row to a list and records where that
 * id's row sits in a matching map. Images and annotated terms are grouped under their pattern id,
 * and each term name maps back to the patterns that carry it. The lookup methods return pointers
 * into those lists, or null when an id is absent.
 */
#include "CatalogIndex.h"

#include "DB.h"

#include <memory>

#include <QSqlQuery>

namespace KestrinLab {

namespace {

// The statements name their columns, so no picture bytes are read. Read
// forward only: a query that may go back keeps a copy of every row.
std::unique_ptr<QSqlQuery> select(DB *db, const char *sql)
{
    auto query = std::make_unique<QSqlQuery>(db->database());
    query->setForwardOnly(true);
    db->exec(*query, QLatin1String(sql));
    return query;
}

} // namespace

CatalogIndex::CatalogIndex(DB *db)
{
    if (auto q = select(db,
                        "SELECT Id, Morphology, Gene, Publication, Comment FROM "
                        "ExpressionPattern")) {
        // next() returns false on a query that did not run, so such a table contributes no rows.
        while (q->next()) {
            // The position is taken before the append, so it is the new row's index: the first row
            // gets 0. A repeated id overwrites the map entry, which then points at the later row
            // while the list keeps both.
            patternRow.insert(q->value(0).toInt(), patterns.size());
            patterns << Pattern {q->value(0).toInt(), q->value(1).toInt(), q->value(2).toInt(),
                                 q->value(3).toInt(), q->value(4).toString()};
        }
    }
    if (auto q = select(db,
                        "SELECT Id, ExpressionPattern, Name, Caption, Republishable, Evidence "
                        "FROM ExpressionImage")) {
        // operator[] creates a pattern's image list at its first image; images keep query order
        // within it.
        while (q->next())
            images[q->value(1).toInt()]
                    << Image {q->value(0).toInt(), q->value(2).toString(), q->value(3).toString(),
                              q->value(4).toInt(), q->value(5).toInt()};
    }
    if (auto q = select(db, "SELECT Id, Name FROM Evidence")) {
        while (q->next())
            evidenceNames.insert(q->value(0).toInt(), q->value(1).toString());
    }
    if (auto q = select(db, "SELECT Id, Name, UniprotId, SmedGD, GenBankId FROM Gene")) {
        while (q->next()) {
            geneRow.insert(q->value(0).toInt(), genes.size());
            genes << Gene {q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(),
                           q->value(3).toString(), q->value(4).toString()};
        }
    }
    if (auto q = select(db, "SELECT Id, Title, URL, Year FROM Publication")) {
        while (q->next()) {
            publicationRow.insert(q->value(0).toInt(), publications.size());
            // The Year value is stored as read, without conversion.
            publications << Publication {q->value(0).toInt(), q->value(1).toString(),
                                         q->value(2).toString(), q->value(3)};
        }
    }
    if (auto q = select(db, "SELECT Id, Name, UniprotId, PlanMineId FROM Species")) {
        while (q->next()) {
            speciesRow.insert(q->value(0).toInt(), species.size());
            species << Species {q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(),
                                q->value(3).toString()};
        }
    }
    // Morphologies are kept only in a map by id, since lookups need just their species.
    if (auto q = select(db, "SELECT Id, Name, Species FROM Morphology")) {
        while (q->next())
            morphologies.insert(q->value(0).toInt(),
                                Morphology {q->value(1).toString(), q->value(2).toInt()});
    }
    if (auto q = select(db,
                        "SELECT ExpressionPattern, OntologyTerm, TermName FROM "
                        "AnnotatedOntologyTerm")) {
        while (q->next()) {
            const int pattern = q->value(0).toInt();
            const QString name = q->value(2).toString();
            // A pattern annotated twice with one name appears twice in that name's list.
            terms[pattern] << Term {q->value(1).toString(), name};
            patternsOfTermName[name] << pattern;
        }
    }
}

const CatalogIndex::Pattern *CatalogIndex::pattern(int id) const
{
    const auto it = patternRow.constFind(id);
    return it == patternRow.constEnd() ? nullptr : &patterns.at(it.value());
}

const CatalogIndex::Gene *CatalogIndex::gene(int id) const
{
    const auto it = geneRow.constFind(id);
    return it == geneRow.constEnd() ? nullptr : &genes.at(it.value());
}

const CatalogIndex::Publication *CatalogIndex::publication(int id) const
{
    const auto it = publicationRow.constFind(id);
    return it == publicationRow.constEnd() ? nullptr : &publications.at(it.value());
}

// Two lookups: morphology id to its species id, then to the species row. For example, morphology 7
// with species 3 gives the row of species 3; a miss at either step gives null.
const CatalogIndex::Species *CatalogIndex::speciesOf(int morphology) const
{
    const auto m = morphologies.constFind(morphology);
    if (m == morphologies.constEnd())
        return nullptr;
    const auto it = speciesRow.constFind(m.value().species);
    return it == speciesRow.constEnd() ? nullptr : &species.at(it.value());
}

} // namespace KestrinLab
