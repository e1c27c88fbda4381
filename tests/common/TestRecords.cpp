/*
 * Implements a three-level body plan (a morphology owning regions, each owning params) and a
 * pattern record, each keeping its columns and id in a DBElementData. Loading runs top down: the
 * morphology's id constructor reads its row, selectChildren and nextChild walk the child rows, and
 * each child constructor reads its own columns from the parent's data. Submitting runs the same
 * way: beginSubmit, the record's own fields, submitAll over the children, then endSubmit with the
 * combined result. The copy constructors rebuild the child lists deeply, and each destructor
 * deletes the children its list still holds.
 */
#include "TestRecords.h"

#include "Gene.h"
#include "Publication.h"

namespace KestrinLab {
namespace Testing {

TestParam::TestParam(TestRegion *parent, int index, double value)
    : parent(parent)
    , index(index)
    , value(value)
    , data(QStringLiteral("RegionParam"))
{ }

TestParam::TestParam(TestRegion *parent, DBElementData &parentData)
    : parent(parent)
    , data(QStringLiteral("RegionParam"), parentData)
{
    // Read by position from the child row the parent currently stands on: column 2 becomes the
    // index and column 3 the value.
    index = data.value(2).toInt();
    value = data.value(3).toDouble();
    data.clearQueries();
}

TestParam::TestParam(const TestParam &other, TestRegion *parent, bool copyId)
    : parent(parent)
    , index(other.index)
    , value(other.value)
    , data(other.data, copyId)
{ }

int TestParam::submit(DB *db)
{
    // The parent region goes in as the reference for the Region column; ParamInd and Value are the
    // row's own fields.
    return data.submit(db, {QStringLiteral("Region"), parent},
                       {{QStringLiteral("ParamInd"), index}, {QStringLiteral("Value"), value}});
}

TestRegion::TestRegion(TestMorphology *parent, int type)
    : parent(parent)
    , type(type)
    , data(QStringLiteral("Region"))
{ }

TestRegion::TestRegion(TestMorphology *parent, DBElementData &parentData)
    : parent(parent)
    , data(QStringLiteral("Region"), parentData)
{
    type = data.value(2).toInt();
    // Params arrive ordered by ParamInd, so the list keeps the stored index order; each nextChild
    // moves parentData onto the row the next TestParam constructor reads.
    data.selectChildren(QStringLiteral("RegionParam"), QStringLiteral("ParamInd"));
    while (data.nextChild())
        params << new TestParam(this, data);
    data.clearQueries();
}

TestRegion::TestRegion(const TestRegion &other, TestMorphology *parent, bool copyId)
    : parent(parent)
    , type(other.type)
    , data(other.data, copyId)
{
    // Deep copy: each param is rebuilt with this region as its parent, so the copy and the
    // original never share a param that both destructors would delete.
    for (TestParam *param : other.params)
        params << new TestParam(*param, this, copyId);
}

TestRegion::~TestRegion()
{
    qDeleteAll(params);
}

int TestRegion::submit(DB *db)
{
    // Every step runs even after an earlier one failed, because each call comes before "&& ok";
    // endSubmit gets the combined result, and a failed submit returns 0 instead of an id.
    bool ok = data.beginSubmit(db);
    ok = data.submitFields({QStringLiteral("Morphology"), parent}, {{QStringLiteral("Type"), type}})
            && ok;
    ok = data.submitAll(params) && ok;
    if (!data.endSubmit(ok))
        return 0;
    return data.id();
}

bool TestRegion::erase()
{
    // The params go in so that erasing the region also reaches its children.
    return data.erase({}, params);
}

void TestRegion::removeParam(TestParam *param)
{
    // Once out of the list, the param is no longer deleted by this region's destructor; it is
    // handed to addRemovedElement instead.
    params.removeOne(param);
    data.addRemovedElement(param);
}

TestMorphology::TestMorphology(const QString &name)
    : name(name)
    , data(QStringLiteral("Morphology"))
{ }

TestMorphology::TestMorphology(int id, DB *db)
    : data(QStringLiteral("Morphology"), id, db)
{
    name = data.value(1).toString();
    // Regions come ordered by Id, and each nextChild positions the data for one TestRegion
    // constructor, which in turn loads that region's params.
    data.selectChildren(QStringLiteral("Region"), QStringLiteral("Id"));
    while (data.nextChild())
        regions << new TestRegion(this, data);
    data.clearQueries();
}

TestMorphology::TestMorphology(const TestMorphology &other, bool copyId)
    : name(other.name)
    , data(other.data, copyId)
{
    for (TestRegion *region : other.regions)
        regions << new TestRegion(*region, this, copyId);
}

TestMorphology::~TestMorphology()
{
    qDeleteAll(regions);
}

int TestMorphology::submit(DB *db)
{
    bool ok = data.beginSubmit(db);
    ok = data.submitFields({{QStringLiteral("Name"), name}}) && ok;
    ok = data.submitAll(regions) && ok;
    if (!data.endSubmit(ok))
        return 0;
    return data.id();
}

bool TestMorphology::erase()
{
    return data.erase({}, regions);
}

void TestMorphology::removeRegion(TestRegion *region)
{
    regions.removeOne(region);
    data.addRemovedElement(region);
}

TestPattern::TestPattern(Gene *gene, Publication *publication)
    : gene(gene)
    , publication(publication)
    , data(QStringLiteral("ExpressionPattern"))
{ }

TestPattern::~TestPattern()
{
    // The pattern owns the gene and publication it was given and deletes them with itself.
    delete gene;
    delete publication;
}

int TestPattern::submit(DB *db)
{
    // Gene and Publication are submitted as references to those records; Morphology is always 1,
    // and Comment is the one free-text field.
    return data.submit(
            db, {{QStringLiteral("Gene"), gene}, {QStringLiteral("Publication"), publication}},
            {{QStringLiteral("Morphology"), 1}, {QStringLiteral("Comment"), comment}});
}

} // namespace Testing
} // namespace KestrinLab
