/*
 * Drives the morphology editor through a refused save and a retry. In the first Edit morphology
 * dialog one pattern card is removed and a temporary SQLite trigger is installed before OK, so the
 * save fails. A critical message box is answered, and the reopened dialog must still show that
 * removal. It then takes a second removal, drops the trigger and saves. ModalDriver answers the
 * dialogs in the order editAndSaveMorphology opens them, and the helpers turn pattern ids into
 * snapshot keys, so the final table snapshot can be compared with the starting one minus the rows
 * of patterns 20 and 21.
 */
#include "DB.h"
#include "DialogFields.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternWidget.h"
#include "ExpressionPatternsWidget.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "RecordFixtures.h"
#include "TestMain.h"
#include "editAndSaveMorphology.h"

#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// The rows of a pattern and its children, as snapshot() names them.
QStringList patternRows(const FixtureLibrary &library, int pattern)
{
    // Keys have the form "Table:Id", the part of a snapshot line before its first '|', which is
    // what without() compares.
    QStringList rows {QStringLiteral("ExpressionPattern:%1").arg(pattern)};
    for (const char *child : {"ExpressionPatternOrgan", "ExpressionImage", "AnnotatedOntologyTerm",
                              "RegionExpression"}) {
        for (const Row &row : library.rows(QStringLiteral("SELECT Id FROM %1 WHERE "
                                                          "ExpressionPattern = %2")
                                                   .arg(QLatin1String(child))
                                                   .arg(pattern)))
            rows << QStringLiteral("%1:%2").arg(QLatin1String(child)).arg(row.value(0).toInt());
    }
    return rows;
}

// Keeps, in their original order, the snapshot lines whose key (the text before the first '|') is
// not in rows, so the result compares directly with a later snapshot.
QStringList without(const QStringList &snapshot, const QStringList &rows)
{
    QStringList kept;
    for (const QString &line : snapshot) {
        const QString key = line.section(QLatin1Char('|'), 0, 0);
        if (!rows.contains(key))
            kept << line;
    }
    return kept;
}

// The Remove button of the dialog's first card, pressed once the card is
// built.
bool removeFirstCard(QDialog *dialog)
{
    // A dialog that is not a MorphologyForm fails the step instead of being used through a null
    // form.
    auto *form = qobject_cast<MorphologyForm *>(dialog);
    if (!form)
        return false;
    ExpressionPatternWidget *card = form->patternsWidget()->card(0);
    // The card is scrolled into view before the wait; if isBuilt does not turn true within
    // qWaitFor's default timeout, the helper gives false.
    form->patternsWidget()->ensureWidgetVisible(card);
    if (!QTest::qWaitFor([card] { return card->isBuilt(); }))
        return false;
    // Only the first visible button whose text is exactly Remove is clicked; if there is none the
    // helper gives false.
    for (QPushButton *button : card->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Remove") && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

int cardCount(QDialog *dialog)
{
    auto *form = qobject_cast<MorphologyForm *>(dialog);
    // A non-MorphologyForm dialog gives -1, so any count check against 2 fails.
    return form ? form->patternsWidget()->count() : -1;
}

} // namespace

class TestMorphologyRetry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void retryKeepsRemovalsMadeBeforeTheRefusal_data();
    void retryKeepsRemovalsMadeBeforeTheRefusal();
};

void TestMorphologyRetry::initTestCase()
{
    // A fixed organization and application name make QSettings() refer to one store, the one
    // init() clears.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestMorphologyRetry::init()
{
    // Clears whatever an earlier test stored under these names, so every test function starts from
    // empty settings.
    QSettings().clear();
}

void TestMorphologyRetry::retryKeepsRemovalsMadeBeforeTheRefusal_data()
{
    QTest::addColumn<QString>("refusal");

    // A BEFORE UPDATE trigger raising ABORT makes the update of the Morphology row itself fail.
    QTest::newRow("the morphology's row refused")
            << "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON Morphology BEGIN"
               " SELECT RAISE(ABORT, 'refused'); END;";
    // Here the update goes through, but the trigger also writes a Manipulation row the case calls
    // dangling; as the row name says, the failure is expected only when the save commits.
    QTest::newRow("the commit fails")
            << "CREATE TEMP TRIGGER refuse AFTER UPDATE ON Morphology BEGIN"
               " INSERT INTO Manipulation (Name, RootAction) VALUES ('dangling', 99999); END;";
}

// A card removed, OK refused, the dialog back; another card removed and OK
// again: both patterns are gone and nothing else changed.
void TestMorphologyRetry::retryKeepsRemovalsMadeBeforeTheRefusal()
{
    QFETCH(QString, refusal);

    FixtureLibrary library(QStringLiteral("retry.trd"), patternRowsSql(1, 3, 20));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    DB *db = library.db();
    const QStringList before = snapshot(library, recordTables());
    // The rows both removals should delete: patterns 20 and 21 with their child rows.
    const QStringList gone = patternRows(library, 20) + patternRows(library, 21);
    QCOMPARE(gone.size(), 2 * 6);

    Morphology morphology(1, db);
    ModalDriver driver;
    bool firstOk = false;
    // A QVERIFY inside a lambda would only return from the lambda, so each handler records its
    // checks in a flag that is verified after the driver is done.
    driver.expectDialog(QStringLiteral("Edit morphology"), [&](QDialog *dialog) {
        // The trigger goes in after the removal and before OK, so this first save runs into the
        // refusal.
        firstOk = removeFirstCard(dialog) && cardCount(dialog) == 2
                && library.execOnLibrary(refusal);
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    driver.expectMessageBox(QStringLiteral("Cannot save morphology"))
            .icon(QMessageBox::Critical)
            .buttons(QMessageBox::Ok)
            .answer(QMessageBox::Ok);
    bool secondOk = false;
    QStringList whileShown;
    driver.expectDialog(QStringLiteral("Edit morphology"), [&](QDialog *dialog) {
        // Taken first thing in the reopened dialog: if it equals before, the refused save left
        // every record row as it was.
        whileShown = snapshot(library, recordTables());
        // Two cards still shown means the first removal survived the refusal. The trigger is
        // dropped before OK so that this second save goes through.
        secondOk = cardCount(dialog) == 2 && removeFirstCard(dialog)
                && library.execOnLibrary(QStringLiteral("DROP TRIGGER temp.refuse;"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Runs the dialog, the message box and the reopened dialog in turn, and returns the id of the
    // saved morphology.
    const int id = editAndSaveMorphology(&morphology, db, nullptr);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY(firstOk);
    QVERIFY(secondOk);
    QCOMPARE(whileShown, before);
    QCOMPARE(id, 1);

    const QStringList after = snapshot(library, recordTables());
    // The only rows that differ from the start are those of the two removed patterns.
    QCOMPARE(after, without(before, gone));
    QCOMPARE(library.value(QStringLiteral("SELECT COUNT(*) FROM ExpressionPattern")).toInt(), 1);
}

// The .moc include that follows builds the meta-object for the Q_OBJECT class declared in this
// .cpp file.
TARVEL_TEST_MAIN(TestMorphologyRetry)
#include "tst_morphologyretry.moc"
