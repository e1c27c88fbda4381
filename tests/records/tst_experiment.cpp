/*
 * Tests how Experiment records are saved, loaded, copied, trimmed and erased against SQLite
 * fixture files. Each test builds a FixtureLibrary seeded with referencesSql, usually saves
 * fullExperiment through submit and reloads it by id. It then checks table rows, a snapshot of the
 * reference tables and SQLite's foreign-key check. Reference rows must come through every save or
 * erase unchanged, while the five experiment tables hold the experiment and its children.
 * Statement traces and work counters check which writes happen and that loading grows linearly
 * with the number of result sets.
 */
#include "DB.h"
#include "Drug.h"
#include "Experiment.h"
#include "ExperimentDrug.h"
#include "ExperimentGene.h"
#include "Gene.h"
#include "Manipulation.h"
#include "Morphology.h"
#include "Publication.h"
#include "RecordFixtures.h"
#include "ResultSet.h"
#include "ResultantMorphology.h"
#include "StatementTrace.h"
#include "TestMain.h"
#include "WorkCount.h"

#include <QScopedPointer>
#include <QSqlQuery>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Tables that hold an experiment and its children. Experiment comes first so that mid(1) yields
// just the four child tables in removedChildrenErasedAtSave.
const QStringList experimentTables {QStringLiteral("Experiment"), QStringLiteral("ExperimentDrug"),
                                    QStringLiteral("ExperimentGene"), QStringLiteral("ResultSet"),
                                    QStringLiteral("ResultantMorphology")};
// Tables an experiment only refers to. Tests snapshot them before a save or erase and require the
// same snapshot afterwards.
const QStringList referenceTables {QStringLiteral("Manipulation"),
                                   QStringLiteral("ManipulationAction"),
                                   QStringLiteral("MorphologyAction"),
                                   QStringLiteral("Publication"),
                                   QStringLiteral("Drug"),
                                   QStringLiteral("Gene"),
                                   QStringLiteral("Morphology"),
                                   QStringLiteral("Region"),
                                   QStringLiteral("ExpressionPattern")};

// Two drugs, two genes, a publication, a second morphology and a stored
// manipulation on the wild type.
const QString referencesSql = QStringLiteral(
        "INSERT INTO Drug (Id, Name) VALUES (1, 'Nocodazole'), (2, 'Aspirin');"
        "INSERT INTO Gene (Id, Name) VALUES (1, 'piwi-1'), (2, 'smedwi-2');"
        "INSERT INTO Publication (Id, Title, URL, Year) VALUES (1, 'Stem cells', "
        "'http://example.org', 2005);"
        "INSERT INTO Morphology (Id, Name) VALUES (2, 'Headless');"
        "INSERT INTO MorphologyAction (Id, Morphology) VALUES (1, 1);"
        "INSERT INTO ManipulationAction (Id, MorphologyAction) VALUES (1, 1);"
        "INSERT INTO Manipulation (Id, Name, RootAction) VALUES (1, 'Intact', 1);");

// SQLite's foreign_key_check returns one row per row whose reference does not resolve, so zero
// means every foreign key in the file is satisfied.
int foreignKeyFaults(const FixtureLibrary &library)
{
    return library.rows(QStringLiteral("PRAGMA foreign_key_check")).size();
}

// A full experiment: drugs 1 and 2, gene 1, sets of periods 3 (morphologies
// 1 and 2) and 7 (morphology 2).
Experiment *fullExperiment(DB *db)
{
    // The caller owns the returned tree; the tests hold it in a QScopedPointer. Referenced records
    // are built from ids present in referencesSql, so saving it inserts only experiment-table
    // rows.
    auto *experiment = new Experiment;
    experiment->setName(QStringLiteral("Amputation"));
    experiment->setManipulation(new Manipulation(1, db));
    experiment->setPublication(new Publication(1, db));
    ExperimentDrug *first = experiment->newDrug(new Drug(1, db));
    first->setStartTime(1.5);
    first->setEndTime(4);
    // This drug gets no times, so saveAndLoad expects 0.0 for both its start and end time.
    experiment->newDrug(new Drug(2, db));
    experiment->newGene(new Gene(1, db));
    ResultSet *three = experiment->newResultSet();
    three->setNum(20);
    three->setRegenPeriod(3);
    three->addResultantMorphology(new Morphology(1, db))->setFrequency(0.25);
    three->addResultantMorphology(new Morphology(2, db))->setFrequency(0.75);
    ResultSet *seven = experiment->newResultSet();
    seven->setNum(10);
    seven->setRegenPeriod(7);
    seven->addResultantMorphology(new Morphology(2, db))->setFrequency(1);
    return experiment;
}

// Experiment 1 of n sets, each of two cards on morphologies of its own; every
// morphology a body of three linked regions with parameters and an organ.
QString grownExperimentSql(int n)
{
    // Each recursive CTE counts i from 1 and maps it onto ids by integer division. For n sets it
    // makes 2n cards, 6n regions, 12n parameters, 4n links and 2n organs. Card i joins set (i + 1)
    // / 2, so cards 1 and 2 go to set 1. Region i belongs to morphology 1000 + (i + 2) / 3, so
    // regions 10001 to 10003 go to morphology 1001. Link 1 joins 10001 to 10002 and link 2 joins
    // 10002 to 10003. Organ 1 sits on region 10002, the middle one.
    return QStringLiteral(R"(
INSERT INTO Experiment (Id, Name, Manipulation, Publication) VALUES (1, 'Grown', 1, 1);
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < %1)
INSERT INTO ResultSet (Id, Experiment, Num, RegenPeriod) SELECT i, 1, 10, i FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * %1)
INSERT INTO Morphology (Id, Name) SELECT 1000 + i, 'Shape ' || i FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * %1)
INSERT INTO ResultantMorphology (Id, ResultSet, Morphology, Frequency)
SELECT i, (i + 1) / 2, 1000 + i, 0.5 FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 6 * %1)
INSERT INTO Region (Id, Morphology, Type) SELECT 10000 + i, 1000 + (i + 2) / 3, 1 + (i - 1) % 3
FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 12 * %1)
INSERT INTO RegionParam (Region, ParamInd, Value) SELECT 10000 + (i + 1) / 2, 1 - i % 2, i * 0.5
FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 4 * %1)
INSERT INTO RegionsLink (FromRegion, ToRegion, Dist, Ratio, Ang)
SELECT 10000 + 3 * ((i - 1) / 2) + 1 + (i - 1) % 2, 10000 + 3 * ((i - 1) / 2) + 2 + (i - 1) % 2,
       0.5, 0.5, 0 FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * %1)
INSERT INTO SpotOrgan (Id, Type, Rot) SELECT 1000 + i, 1, i FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2 * %1)
INSERT INTO Organ (Region, VecX, VecY, SpotOrgan) SELECT 10000 + 3 * i - 1, 0.25, 0.5, 1000 + i
FROM k;
)")
            .arg(n);
}

// Counts only indexes with stored SQL, that is, those made by CREATE INDEX. SQLite's automatic
// indexes for key constraints have NULL sql and are not counted.
int fileIndexes(const FixtureLibrary &library)
{
    return library
            .value(QStringLiteral(
                    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
            .toInt();
}

// Snapshot of all five experiment tables, compared before and after a resave or load to show no
// row changed.
QStringList experimentRows(const FixtureLibrary &library)
{
    return snapshot(library, experimentTables);
}

} // namespace

// Each private slot is a QtTest case. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestExperiment : public QObject
{
    Q_OBJECT

private slots:
    void saveAndLoad();
    void refusedSaveLeavesTablesEmpty();
    void copies_data();
    void copies();
    void copyResultSetHasNoIds();
    void removedChildrenErasedAtSave_data();
    void removedChildrenErasedAtSave();
    void removeOfAnotherExperimentsChild();
    void eraseLeavesReferences();
    void unchangedReferencesWrittenById();
    void renameThroughAnotherCopyKept();
    void loadWorkGrowsWithSets_data();
    void loadWorkGrowsWithSets();
};

void TestExperiment::saveAndLoad()
{
    FixtureLibrary library(QStringLiteral("save.trd"), referencesSql);
    // Every expectation below rests on the seeded reference rows, so a seeding error stops the
    // test first.
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QStringList references = snapshot(library, referenceTables);
    QScopedPointer<Experiment> experiment(fullExperiment(library.db()));
    // The file starts with no experiment rows, so the ResultSet ids 1 and 2 expected for the cards
    // below follow from insertion order.
    const int id = experiment->submit(library.db());
    QVERIFY(id > 0);

    QCOMPARE(library.rows(QStringLiteral("SELECT Name, Manipulation, Publication FROM Experiment")),
             QList<Row>({Row {QStringLiteral("Amputation"), 1, 1}}));
    QCOMPARE(library.rows(QStringLiteral("SELECT Experiment, Drug, StartTime, EndTime "
                                         "FROM ExperimentDrug ORDER BY Id")),
             QList<Row>({Row {id, 1, 1.5, 4.0}, Row {id, 2, 0.0, 0.0}}));
    QCOMPARE(library.rows(QStringLiteral("SELECT Experiment, Gene FROM ExperimentGene")),
             QList<Row>({Row {id, 1}}));
    QCOMPARE(library.rows(QStringLiteral("SELECT Experiment, Num, RegenPeriod FROM ResultSet "
                                         "ORDER BY Id")),
             QList<Row>({Row {id, 20, 3.0}, Row {id, 10, 7.0}}));
    QCOMPARE(library.rows(QStringLiteral("SELECT ResultSet, Morphology, Frequency "
                                         "FROM ResultantMorphology ORDER BY Id")),
             QList<Row>({Row {1, 1, 0.25}, Row {1, 2, 0.75}, Row {2, 2, 1.0}}));
    QCOMPARE(snapshot(library, referenceTables), references);
    QCOMPARE(foreignKeyFaults(library), 0);

    // Reloading by id must rebuild the tree in id order and point each drug back to the experiment
    // and each card back to its set.
    Experiment loaded(id, library.db());
    QCOMPARE(loaded.name(), QStringLiteral("Amputation"));
    QVERIFY(loaded.manipulation());
    QCOMPARE(loaded.manipulation()->name(), QStringLiteral("Intact"));
    QCOMPARE(loaded.publication()->title(), QStringLiteral("Stem cells"));
    QCOMPARE(loaded.drugs().size(), 2);
    QCOMPARE(loaded.drugs().at(0)->drug()->name(), QStringLiteral("Nocodazole"));
    QCOMPARE(loaded.drugs().at(0)->startTime(), 1.5);
    QCOMPARE(loaded.drugs().at(0)->endTime(), 4.0);
    QCOMPARE(loaded.drugs().at(1)->experiment(), &loaded);
    QCOMPARE(loaded.genes().size(), 1);
    QCOMPARE(loaded.genes().at(0)->gene()->name(), QStringLiteral("piwi-1"));
    QCOMPARE(loaded.resultSets().size(), 2);
    const ResultSet *three = loaded.resultSets().at(0);
    QCOMPARE(three->num(), 20);
    QCOMPARE(three->regenPeriod(), 3.0);
    QCOMPARE(three->resultantMorphologies().size(), 2);
    QCOMPARE(three->resultantMorphologies().at(1)->morphology()->name(),
             QStringLiteral("Headless"));
    QCOMPARE(three->resultantMorphologies().at(1)->frequency(), 0.75);
    QCOMPARE(three->resultantMorphologies().at(1)->resultSet(), three);
    // Shown, not saved: the result morphologies come without their patterns.
    QVERIFY(!three->resultantMorphologies().at(0)->morphology()->patternsLoaded());

    // Saved again unchanged: the same rows.
    const QStringList rows = experimentRows(library);
    // Resubmitting an unchanged, loaded experiment must return the same id and leave the
    // experiment-table snapshot identical.
    QCOMPARE(loaded.submit(library.db()), id);
    QCOMPARE(experimentRows(library), rows);
}

void TestExperiment::refusedSaveLeavesTablesEmpty()
{
    FixtureLibrary library(QStringLiteral("refused.trd"), referencesSql);
    const QStringList references = snapshot(library, referenceTables);
    QScopedPointer<Experiment> experiment(fullExperiment(library.db()));
    // The Experiment table requires a manipulation, so this save fails on a NOT NULL constraint,
    // and the rollback must also undo the new publication.
    experiment->setManipulation(nullptr);
    // A publication to insert, so that the rollback has something to undo.
    auto *publication = new Publication;
    publication->setTitle(QStringLiteral("Unsaved"));
    experiment->setPublication(publication);
    // LogWatch collects what is logged during the save. Exactly one line, naming the constraint,
    // is expected.
    LogWatch log;
    QCOMPARE(experiment->submit(library.db()), 0);
    for (const QString &table : experimentTables)
        QCOMPARE(library.count(table), 0);
    QCOMPARE(snapshot(library, referenceTables), references);
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("NOT NULL constraint failed")),
             qPrintable(lines.first()));
    // After the rollback the in-memory ids must be zero again, so the retry inserts rows instead
    // of updating rows that no longer exist.
    QCOMPARE(experiment->id(), 0);
    QCOMPARE(experiment->resultSets().at(0)->id(), 0);
    QCOMPARE(publication->id(), 0);

    // Given its manipulation it saves on the same objects.
    experiment->setManipulation(new Manipulation(1, library.db()));
    QVERIFY(experiment->submit(library.db()) > 0);
    // Three cards show that the retry wrote the whole tree from the same objects.
    QCOMPARE(library.count(QStringLiteral("ResultantMorphology")), 3);
}

void TestExperiment::copies_data()
{
    QTest::addColumn<bool>("copyIds");
    QTest::newRow("without ids") << false;
    QTest::newRow("with ids") << true;
}

// With copyIds the copy keeps the loaded ids, so its submit updates the same rows and every count
// stays as it was. Without ids every child id is 0, so the submit inserts a second tree: drugs go
// from 2 to 4 and cards from 3 to 6. Referenced records keep their ids in both cases.
void TestExperiment::copies()
{
    QFETCH(bool, copyIds);
    FixtureLibrary library(QStringLiteral("copies.trd"), referencesSql);
    QScopedPointer<Experiment> original(fullExperiment(library.db()));
    const int id = original->submit(library.db());
    QVERIFY(id > 0);
    const QStringList references = snapshot(library, referenceTables);
    Experiment loaded(id, library.db());

    // The trace starts before the copy, so it records every statement from both copying and
    // submitting.
    StatementTrace trace(library.db());
    Experiment copy(loaded, copyIds);
    QCOMPARE(copy.id(), copyIds ? id : 0);
    QCOMPARE(copy.manipulation()->id(), 1);
    QCOMPARE(copy.publication()->id(), 1);
    QCOMPARE(copy.drugs().at(0)->drug()->id(), 1);
    QCOMPARE(copy.drugs().at(0)->id(), copyIds ? loaded.drugs().at(0)->id() : 0);
    QCOMPARE(copy.resultSets().at(0)->resultantMorphologies().at(1)->id(),
             copyIds ? loaded.resultSets().at(0)->resultantMorphologies().at(1)->id() : 0);
    QCOMPARE(copy.resultSets().at(0)->experiment(), &copy);
    copy.setName(copyIds ? QStringLiteral("Amputation") : QStringLiteral("Amputation - copy"));
    QVERIFY(copy.submit(library.db()) > 0);

    QCOMPARE(library.count(QStringLiteral("Experiment")), copyIds ? 1 : 2);
    QCOMPARE(library.count(QStringLiteral("ExperimentDrug")), copyIds ? 2 : 4);
    QCOMPARE(library.count(QStringLiteral("ExperimentGene")), copyIds ? 1 : 2);
    QCOMPARE(library.count(QStringLiteral("ResultSet")), copyIds ? 2 : 4);
    QCOMPARE(library.count(QStringLiteral("ResultantMorphology")), copyIds ? 3 : 6);
    // The manipulation is updated in place; nothing else it refers to is new.
    QCOMPARE(snapshot(library, referenceTables), references);
    // Only writes that touch Manipulation are kept. Exactly one UPDATE of row 1 is allowed, and no
    // INSERT.
    const QStringList manipulationWrites
            = touching(signatures(trace.writes()), {QStringLiteral("Manipulation")});
    QCOMPARE(manipulationWrites, QStringList({QStringLiteral("UPDATE Manipulation 1")}));
    QCOMPARE(foreignKeyFaults(library), 0);
}

void TestExperiment::copyResultSetHasNoIds()
{
    FixtureLibrary library(QStringLiteral("copyset.trd"), referencesSql);
    QScopedPointer<Experiment> original(fullExperiment(library.db()));
    const int id = original->submit(library.db());
    const int morphologies = library.count(QStringLiteral("Morphology"));
    Experiment loaded(id, library.db());
    // copyResultSet appends the copy to the same experiment with zero ids, while its cards still
    // refer to the stored morphologies 1 and 2.
    ResultSet *copy = loaded.copyResultSet(loaded.resultSets().at(0));
    QCOMPARE(loaded.resultSets().size(), 3);
    QCOMPARE(loaded.resultSets().last(), copy);
    QCOMPARE(copy->id(), 0);
    QCOMPARE(copy->num(), 20);
    QCOMPARE(copy->resultantMorphologies().size(), 2);
    QCOMPARE(copy->resultantMorphologies().at(0)->id(), 0);
    QCOMPARE(copy->resultantMorphologies().at(1)->id(), 0);
    QCOMPARE(copy->resultantMorphologies().at(0)->morphology()->id(), 1);
    QCOMPARE(copy->resultantMorphologies().at(1)->morphology()->id(), 2);
    QCOMPARE(copy->resultantMorphologies().at(1)->frequency(), 0.75);
    // Saving inserts one set and two cards (sets 2 to 3, cards 3 to 5) but no Morphology row,
    // since the cards refer to existing morphologies.
    QVERIFY(loaded.submit(library.db()) > 0);
    QCOMPARE(library.count(QStringLiteral("ResultSet")), 3);
    QCOMPARE(library.count(QStringLiteral("ResultantMorphology")), 5);
    QCOMPARE(library.count(QStringLiteral("Morphology")), morphologies);
}

void TestExperiment::removedChildrenErasedAtSave_data()
{
    QTest::addColumn<QString>("child");
    // The baseline is 2 drugs, 1 gene, 2 sets and 3 cards. Removing a drug leaves 1 drug and
    // removing the gene leaves 0. Removing set 1 also drops its 2 cards, leaving 1 set and 1 card.
    // Removing one card of set 1 leaves 2 cards.
    QTest::addColumn<QStringList>("left");
    // Rows left in ExperimentDrug, ExperimentGene, ResultSet, ResultantMorphology.
    QTest::newRow("drug") << "drug" << QStringList({"1", "1", "2", "3"});
    QTest::newRow("gene") << "gene" << QStringList({"2", "0", "2", "3"});
    QTest::newRow("result set") << "set" << QStringList({"2", "1", "1", "1"});
    QTest::newRow("resultant morphology") << "card" << QStringList({"2", "1", "2", "2"});
}

void TestExperiment::removedChildrenErasedAtSave()
{
    QFETCH(QString, child);
    QFETCH(QStringList, left);
    FixtureLibrary library(QStringLiteral("remove.trd"), referencesSql);
    QScopedPointer<Experiment> original(fullExperiment(library.db()));
    const int id = original->submit(library.db());
    const QStringList references = snapshot(library, referenceTables);
    Experiment loaded(id, library.db());
    if (child == QLatin1String("drug")) {
        ExperimentDrug *drug = loaded.drugs().at(0);
        // detach takes the drug out of its experiment's list at once and clears its back-pointer,
        // but writes nothing until submit.
        drug->detach();
        QCOMPARE(drug->experiment(), nullptr);
        QCOMPARE(loaded.drugs().size(), 1);
    } else if (child == QLatin1String("gene")) {
        QVERIFY(loaded.removeGene(loaded.genes().at(0)));
    } else if (child == QLatin1String("set")) {
        QVERIFY(loaded.removeResultSet(loaded.resultSets().at(0)));
    } else {
        ResultSet *set = loaded.resultSets().at(0);
        ResultantMorphology *card = set->resultantMorphologies().at(0);
        card->detach();
        QCOMPARE(card->resultSet(), nullptr);
        // Once detached, the card is no longer in the set, so removeResultantMorphology must
        // report false.
        QVERIFY(!set->removeResultantMorphology(card));
    }
    // Nothing is written before the save.
    QCOMPARE(library.count(QStringLiteral("ResultantMorphology")), 3);
    // The submit deletes the removed child's rows, and for a removed set its cards too, which the
    // foreign-key check below confirms.
    QVERIFY(loaded.submit(library.db()) > 0);
    QStringList counts;
    for (const QString &table : experimentTables.mid(1))
        counts << QString::number(library.count(table));
    QCOMPARE(counts, left);
    QCOMPARE(snapshot(library, referenceTables), references);
    QCOMPARE(foreignKeyFaults(library), 0);
}

void TestExperiment::removeOfAnotherExperimentsChild()
{
    FixtureLibrary library(QStringLiteral("other.trd"), referencesSql);
    QScopedPointer<Experiment> first(fullExperiment(library.db()));
    QScopedPointer<Experiment> second(fullExperiment(library.db()));
    // Removing another experiment's child, or null, must return false and leave both experiments
    // as they were. Second's gene must still point to second.
    QVERIFY(!first->removeGene(second->genes().at(0)));
    QVERIFY(!first->removeDrug(second->drugs().at(0)));
    QVERIFY(!first->removeResultSet(second->resultSets().at(0)));
    QVERIFY(!first->removeGene(nullptr));
    QCOMPARE(first->genes().size(), 1);
    QCOMPARE(second->genes().at(0)->experiment(), second.data());
    // first has never been saved, so its submit inserts exactly its own gene row and nothing of
    // second's.
    QVERIFY(first->submit(library.db()) > 0);
    QCOMPARE(library.count(QStringLiteral("ExperimentGene")), 1);
}

void TestExperiment::eraseLeavesReferences()
{
    FixtureLibrary library(QStringLiteral("erase.trd"), referencesSql);
    QScopedPointer<Experiment> original(fullExperiment(library.db()));
    const int id = original->submit(library.db());
    const QStringList references = snapshot(library, referenceTables);
    Experiment loaded(id, library.db());
    // erase must delete the experiment and its children from every experiment table without
    // touching any reference row.
    QVERIFY(loaded.erase());
    for (const QString &table : experimentTables)
        QCOMPARE(library.count(table), 0);
    QCOMPARE(snapshot(library, referenceTables), references);
}

void TestExperiment::unchangedReferencesWrittenById()
{
    // The wild type carries patterns; a save writes none of its rows.
    FixtureLibrary library(QStringLiteral("byid.trd"),
                           referencesSql + patternRowsSql(1, 3, 1, false));
    QScopedPointer<Experiment> original(fullExperiment(library.db()));
    const int id = original->submit(library.db());
    QVERIFY(id > 0);
    Experiment loaded(id, library.db());
    // The trace covers only the resubmit. Any write to the listed reference tables, including the
    // wild type's pattern rows, fails the test.
    StatementTrace trace(library.db());
    QVERIFY(loaded.submit(library.db()) > 0);
    const QStringList written
            = touching(signatures(trace.writes()),
                       {QStringLiteral("Morphology"), QStringLiteral("Region"),
                        QStringLiteral("ExpressionPattern"), QStringLiteral("Drug"),
                        QStringLiteral("Gene"), QStringLiteral("Publication")});
    QCOMPARE(written, QStringList());
    // The save must not make the card's morphology load its patterns.
    QVERIFY(!loaded.resultSets()
                     .at(0)
                     ->resultantMorphologies()
                     .at(0)
                     ->morphology()
                     ->patternsLoaded());
}

void TestExperiment::renameThroughAnotherCopyKept()
{
    FixtureLibrary library(QStringLiteral("rename.trd"), referencesSql);
    // The experiment ends up holding two Drug objects and two Gene objects for the same ids. One
    // of each is renamed and saved directly, and the publication is retitled through an unrelated
    // object. The experiment's later submit must keep those new names and not write back the other
    // copies' old ones. Drug still has 2 rows, so no drug row was inserted.
    QScopedPointer<Experiment> experiment(fullExperiment(library.db()));
    // Drug 1 twice, gene 1 twice.
    experiment->newDrug(new Drug(1, library.db()));
    experiment->newGene(new Gene(1, library.db()));
    Drug *renamedDrug = experiment->drugs().at(0)->drug();
    renamedDrug->setName(QStringLiteral("Nocodazole B"));
    QVERIFY(renamedDrug->submit(library.db()) > 0);
    Gene *renamedGene = experiment->genes().at(0)->gene();
    renamedGene->setName(QStringLiteral("piwi-2"));
    QVERIFY(renamedGene->submit(library.db()) > 0);
    Publication elsewhere(1, library.db());
    elsewhere.setTitle(QStringLiteral("Stem cells, revised"));
    QVERIFY(elsewhere.submit(library.db()) > 0);

    QVERIFY(experiment->submit(library.db()) > 0);
    QCOMPARE(library.value(QStringLiteral("SELECT Name FROM Drug WHERE Id = 1")).toString(),
             QStringLiteral("Nocodazole B"));
    QCOMPARE(library.value(QStringLiteral("SELECT Name FROM Gene WHERE Id = 1")).toString(),
             QStringLiteral("piwi-2"));
    QCOMPARE(library.value(QStringLiteral("SELECT Title FROM Publication")).toString(),
             QStringLiteral("Stem cells, revised"));
    QCOMPARE(library.count(QStringLiteral("Drug")), 2);
}

void TestExperiment::loadWorkGrowsWithSets_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::newRow("library with indexes") << true;
    // As another program writes it: every child row is found by a column
    // no index of the file leads with.
    QTest::newRow("library without indexes") << false;
}

// The work of reading an experiment grows with its sets and cards, not with
// their square, and the file is left as it was.
void TestExperiment::loadWorkGrowsWithSets()
{
    QFETCH(bool, indexed);
    QList<qint64> stepsPerSet;
    QList<qint64> statementsPerSet;
    // Two sizes are run, 8 and 32 sets, so the per-set costs can be compared. Work that grows with
    // the square of the sets would give about four times the steps per set at 32 and fail the
    // checks below.
    for (const int sets : {8, 32}) {
        FixtureLibrary library(QStringLiteral("grown%1.trd").arg(sets),
                               referencesSql + grownExperimentSql(sets));
        QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
        // Builds one DROP INDEX statement for each index with stored SQL and runs them as a single
        // batch. Only SQLite's automatic indexes remain afterwards.
        if (!indexed) {
            QString drops;
            for (const Row &row :
                 library.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                             "AND sql IS NOT NULL")))
                drops += QStringLiteral("DROP INDEX \"%1\";").arg(row.at(0).toString());
            QVERIFY(library.exec(drops));
            QCOMPARE(fileIndexes(library), 0);
        }
        // Index count and rows are taken before loading, so the test can later show the load added
        // or dropped no index and changed no row.
        const int indexes = fileIndexes(library);
        const QStringList rows = experimentRows(library);
        {
            // Steps and statements are read right after the constructor returns, so the checks
            // below are not counted. Integer division gives the per-set figure.
            WorkCount work(library.db());
            Experiment loaded(1, library.db());
            stepsPerSet << work.steps() / sets;
            statementsPerSet << work.statements() / sets;
            QCOMPARE(loaded.resultSets().size(), sets);
            // Each set has its own two cards in id order, each its whole body.
            const ResultSet *last = loaded.resultSets().last();
            QCOMPARE(last->regenPeriod(), double(sets));
            QCOMPARE(last->resultantMorphologies().size(), 2);
            // Cards are numbered in set order, so the last set's first card is 2 * sets - 1, for
            // example 63 with 32 sets. Its second card's morphology is Shape 64, which has three
            // regions.
            QCOMPARE(last->resultantMorphologies().at(0)->id(), 2 * sets - 1);
            const Morphology *morphology = last->resultantMorphologies().at(1)->morphology();
            QCOMPARE(morphology->name(), QStringLiteral("Shape %1").arg(2 * sets));
            QCOMPARE(morphology->regions().size(), 3);
            // The load must leave nothing for takeUntoldReadFaults to return.
            QVERIFY(library.db()->takeUntoldReadFaults().isEmpty());
            // Resaving the loaded tree must return id 1. After the block, the test checks that it
            // changed no experiment row.
            QCOMPARE(loaded.submit(library.db()), 1);
        }
        QCOMPARE(experimentRows(library), rows);
        QCOMPARE(fileIndexes(library), indexes);
        // Nothing of the load stays in the connection's temporary store.
        QSqlQuery temporary(library.db()->database());
        QVERIFY(temporary.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")));
        QVERIFY(temporary.next());
        QCOMPARE(temporary.value(0).toInt(), 0);
    }
    // Integer arithmetic: if 8 sets take 400 steps per set, 32 sets may take at most 600 per set.
    // Statements per set must not grow at all.
    QVERIFY2(stepsPerSet.at(1) <= stepsPerSet.at(0) * 3 / 2,
             qPrintable(QStringLiteral("steps per set: %1 with 8 sets, %2 with 32")
                                .arg(stepsPerSet.at(0))
                                .arg(stepsPerSet.at(1))));
    QVERIFY2(statementsPerSet.at(1) <= statementsPerSet.at(0),
             qPrintable(QStringLiteral("statements per set: %1 with 8 sets, %2 with 32")
                                .arg(statementsPerSet.at(0))
                                .arg(statementsPerSet.at(1))));
}

TARVEL_TEST_GUILESS_MAIN(TestExperiment)
#include "tst_experiment.moc"
