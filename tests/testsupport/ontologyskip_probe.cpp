// Run by tst_ontologyskip: a test that needs the published ontology, on the
// compiled-in one.

#include "PublishedOntology.h"
#include "TestMain.h"

#include <QtTest>

class OntologySkipProbe : public QObject
{
    Q_OBJECT

private slots:
    void needsPublishedTerms()
    {
        TARVEL_REQUIRE_PUBLISHED_ONTOLOGY();
        QFile file(QStringLiteral(":/Planarian_Ontology"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("PLANA_0000036"));
    }
};

TARVEL_TEST_GUILESS_MAIN(OntologySkipProbe)
#include "ontologyskip_probe.moc"
