#pragma once

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QVector>

class QSqlQuery;

namespace KestrinLab {

class DB;

// Writes a library of the size a long-curated collection reaches: many
// morphologies derived from the wild-type body plan and many expression
// patterns with drawings and images. Everything follows from the seed, so
// two runs with the same options write the same rows.
class LargeLibraryGenerator
{
public:
    LargeLibraryGenerator();

    void setSeed(quint32 seed) { m_seed = seed; }
    void setMorphologyCount(int count) { m_morphologyCount = count; }
    void setPatternCount(int count) { m_patternCount = count; }
    void setWildShare(double share) { m_wildShare = share; }
    // Puts the wild-type share on wild type 1 alone instead of spreading it
    // over the three built-in wild types.
    void setSingleWildType(bool single) { m_singleWildType = single; }
    void setDrawingBytes(int bytes) { m_drawingBytes = bytes; }
    void setImageBytes(int bytes) { m_imageBytes = bytes; }
    void setGeneCount(int count) { m_geneCount = count; }
    void setPublicationCount(int count) { m_publicationCount = count; }
    // Without them the library is as another program would write it: only
    // the tables' own keys.
    void setWithIndexes(bool with) { m_withIndexes = with; }

    // Writes the library to fileName (replacing it only once it is complete);
    // false with the reason in errorText().
    bool generate(const QString &fileName);
    QString errorText() const { return m_error; }

    // Rows written by the last generate().
    int morphologiesWritten() const { return m_morphologiesWritten; }
    int regionsWritten() const { return m_regionsWritten; }
    int patternsWritten() const { return m_patternsWritten; }
    int patternsOnWildTypes() const { return m_patternsOnWildTypes; }

private:
    struct OrganTemplate
    {
        double vecX = 0;
        double vecY = 0;
        bool spot = true;
        int type = 0;
        double rot = 0;
        double end1X = 0, end1Y = 0, end2X = 0, end2Y = 0;
    };
    struct RegionTemplate
    {
        int type = 0;
        QVector<double> params;
        QVector<OrganTemplate> organs;
    };
    struct LinkTemplate
    {
        int from = 0; // positions in the region list
        int to = 0;
        double dist = 0;
        double ratio = 0;
        double ang = 0;
    };
    struct BodyPlan
    {
        QVector<RegionTemplate> regions;
        QVector<LinkTemplate> links;
    };

    bool fail(const QString &text);
    bool exec(QSqlQuery &query, const QString &what);
    bool prepare(QSqlQuery &query, const QString &sql);
    bool readWildType(DB *db, int morphologyId);
    bool writeLibrary(DB *db);
    bool writeReferences(DB *db, QList<int> *geneIds, QList<int> *publicationIds);
    bool writeMorphologies(DB *db, QList<int> *morphologyIds);
    bool writePatterns(DB *db, const QList<int> &geneIds, const QList<int> &publicationIds,
                       const QList<int> &generatedMorphologies);

    BodyPlan variantOf(const BodyPlan &wildType);
    double jitter(double value, double fraction);
    static int paramCount(int links);

    QByteArray makeDrawing(int targetBytes);
    QByteArray makeImage(int targetBytes);

    quint32 m_seed = 1;
    int m_morphologyCount = 2000;
    int m_patternCount = 10000;
    double m_wildShare = 0.7;
    bool m_singleWildType = false;
    int m_drawingBytes = 30000;
    int m_imageBytes = 100000;
    int m_geneCount = 300;
    int m_publicationCount = 200;
    bool m_withIndexes = true;

    QRandomGenerator m_random;
    BodyPlan m_wildType;
    QString m_error;
    int m_morphologiesWritten = 0;
    int m_regionsWritten = 0;
    int m_patternsWritten = 0;
    int m_patternsOnWildTypes = 0;
};

} // namespace KestrinLab
