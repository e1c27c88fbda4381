#pragma once

// Small records over real tables of a library, built on DBElementData the
// way the program's records are: a body plan (Morphology > Region >
// RegionParam) for child lists, and a pattern (ExpressionPattern with its
// Gene and Publication) for references.

#include "DBElement.h"
#include "DBElementData.h"

#include <QList>
#include <QString>

namespace KestrinLab {
class Gene;
class Publication;
namespace Testing {

class TestRegion;

class TestParam : public DBElement
{
public:
    TestParam(TestRegion *parent, int index, double value);
    TestParam(TestRegion *parent, DBElementData &parentData);
    TestParam(const TestParam &other, TestRegion *parent, bool copyId);
    int id() const override { return data.id(); }
    int submit(DB *db) override;
    bool erase() override { return data.erase(); }

    TestRegion *parent;
    int index = 0;
    double value = 0;
    DBElementData data;
};

class TestMorphology;

class TestRegion : public DBElement
{
public:
    TestRegion(TestMorphology *parent, int type);
    TestRegion(TestMorphology *parent, DBElementData &parentData);
    TestRegion(const TestRegion &other, TestMorphology *parent, bool copyId);
    ~TestRegion() override;
    int id() const override { return data.id(); }
    int submit(DB *db) override;
    bool erase() override;
    void removeParam(TestParam *param);

    TestMorphology *parent;
    int type = 2;
    QList<TestParam *> params;
    DBElementData data;
};

class TestMorphology : public DBElement
{
public:
    explicit TestMorphology(const QString &name);
    TestMorphology(int id, DB *db);
    TestMorphology(const TestMorphology &other, bool copyId);
    ~TestMorphology() override;
    int id() const override { return data.id(); }
    int submit(DB *db) override;
    bool erase() override;
    void removeRegion(TestRegion *region);

    QString name;
    QList<TestRegion *> regions;
    DBElementData data;
};

// A pattern on morphology 1 that owns copies of its gene and publication.
class TestPattern : public DBElement
{
public:
    TestPattern(Gene *gene, Publication *publication);
    ~TestPattern() override;
    int id() const override { return data.id(); }
    int submit(DB *db) override;
    bool erase() override { return data.erase(); }

    Gene *gene;
    Publication *publication;
    QString comment;
    DBElementData data;
};

} // namespace Testing
} // namespace KestrinLab
