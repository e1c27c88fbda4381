#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QVariant>

namespace KestrinLab {

class DB;

// The columns of the library that the catalogue's text files need, read
// once with one query per table and without any picture bytes, so every
// file is written in one pass over the patterns.
class CatalogIndex
{
public:
    struct Pattern
    {
        int id = 0;
        int morphology = 0;
        int gene = 0;
        int publication = 0;
        QString comment;
    };
    struct Image
    {
        int id = 0;
        QString name;
        QString caption;
        int republishable = 0;
        int evidence = 0;
    };
    struct Gene
    {
        int id = 0;
        QString name;
        QString uniprotId;
        QString smedGD;
        QString genBankId;
    };
    struct Publication
    {
        int id = 0;
        QString title;
        QString url;
        QVariant year;
    };
    struct Species
    {
        int id = 0;
        QString name;
        QString uniprotId;
        QString planMineId;
    };
    struct Morphology
    {
        QString name;
        int species = 0;
    };
    struct Term
    {
        QString id;
        QString name;
    };

    explicit CatalogIndex(DB *db);

    // Rows in the order the library returns them.
    QList<Pattern> patterns;
    QList<Gene> genes;
    QList<Publication> publications;
    QList<Species> species;
    QHash<int, Morphology> morphologies;
    // A pattern's terms in the order its record lists them.
    QHash<int, QList<Term>> terms;
    // A pattern's images in the order its record lists them, without their bytes.
    QHash<int, QList<Image>> images;
    QHash<int, QString> evidenceNames;
    // The patterns annotated with a term name, in row order, repeats kept.
    QHash<QString, QList<int>> patternsOfTermName;

    const Pattern *pattern(int id) const;
    const Gene *gene(int id) const;
    const Publication *publication(int id) const;
    const Species *speciesOf(int morphology) const;

private:
    QHash<int, int> patternRow;
    QHash<int, int> geneRow;
    QHash<int, int> publicationRow;
    QHash<int, int> speciesRow;
};

} // namespace KestrinLab
