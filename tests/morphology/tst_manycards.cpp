#include "DB.h"
#include "DialogFields.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternWidget.h"
#include "ExpressionPatternsWidget.h"
#include "FocusChain.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "RecordFixtures.h"
#include "StatementTrace.h"
#include "TestLibrary.h"
#include "TestMain.h"
#include "setTabChain.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Wild type 1 carries as many patterns as a lab's wild type gathers, wild
// type 79 a few hundred; rows made in one statement each.
const int wildPatterns = 7085;
const int fewPatterns = 500;
const int farIndex = 7000;
const int farPatternId = farIndex + 1;

QString manyPatternsSql()
{
    return QStringLiteral(
                   "INSERT INTO Gene (Id, Name, UniprotId) VALUES (1, 'piwi-1', 'P1'), "
                   "(2, 'wnt-1', 'P2');"
                   "INSERT INTO Publication (Id, Title, URL, Year) "
                   "VALUES (1, 'Stem cells', 'http://example.org', 2005);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO ExpressionPattern (Id, Morphology, Gene, Publication, Comment, "
                   "Color) SELECT i, CASE WHEN i <= %2 THEN 1 ELSE 79 END, 1, 1, "
                   "'pattern ' || i, '#ff0000' FROM n;"
                   // The card far down carries a drawing, a picture and a term.
                   "UPDATE ExpressionPattern SET Drawing = %3 WHERE Id = %4;"
                   "INSERT INTO ExpressionImage (Name, ExpressionPattern, Caption, Republishable, "
                   "Evidence, Data) VALUES ('figure', %4, 'caption', 2, 2, %3);"
                   "INSERT INTO AnnotatedOntologyTerm (ExpressionPattern, OntologyTerm, TermName) "
                   "VALUES (%4, 'PLANA:0000101', 'head');")
            .arg(wildPatterns + fewPatterns)
            .arg(wildPatterns)
            .arg(hex(pngBytes(Qt::blue)))
            .arg(farPatternId);
}

// Statements that read a pattern's drawing or its child rows.
QStringList heavyReads(const QStringList &statements)
{
    static const QRegularExpression heavy(QStringLiteral(
            "^SELECT \\* FROM ExpressionPattern WHERE|FROM (temp\\.\\S+ AS ChildKeys CROSS JOIN )?"
            "(ExpressionPatternOrgan|ExpressionImage|AnnotatedOntologyTerm|RegionExpression)\\b"));
    QStringList found;
    for (const QString &statement : statements) {
        if (heavy.match(statement).hasMatch())
            found << statement;
    }
    return found;
}

int cardsWithView(ExpressionPatternsWidget *row)
{
    int shown = 0;
    for (ExpressionPatternWidget *card : row->patternWidgets())
        shown += card->hasView() ? 1 : 0;
    return shown;
}

QPushButton *buttonIn(QWidget *widget, const QString &text)
{
    const QList<QPushButton *> buttons = widget->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

bool inSight(ExpressionPatternsWidget *row, QWidget *widget)
{
    const QRect place(widget->mapTo(row->viewport(), QPoint(0, 0)), widget->size());
    return row->viewport()->rect().contains(place);
}

// Where its text starts, as a scroll area brings a field into sight.
bool startInSight(ExpressionPatternsWidget *row, QWidget *widget)
{
    return row->viewport()->rect().contains(widget->mapTo(row->viewport(), QPoint(2, 2)));
}

int builtCards(ExpressionPatternsWidget *row)
{
    int built = 0;
    for (ExpressionPatternWidget *card : row->patternWidgets())
        built += card->isBuilt() ? 1 : 0;
    return built;
}

// Drops every index the new-library script and the opening added.
QString indexDrops(const QString &path)
{
    QString sql;
    const QVariantList names = TestLibrary::column(
            path,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                           "sql IS NOT NULL"));
    for (const QVariant &name : names)
        sql += QStringLiteral("DROP INDEX \"%1\";").arg(name.toString());
    return sql;
}

} // namespace

class TestManyCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void opensWithFewWidgets();
    void tabEntersUnseenCards_data();
    void tabEntersUnseenCards();
    void tabWorkPerCardStaysFlat();
    void farCardEditedAndSaved();
    void openReadsNoDrawingsNorChildRows_data();
    void openReadsNoDrawingsNorChildRows();
    void readOnlyLibraryWithoutIndexes();

private:
    void openForm(int morphologyId);

    std::unique_ptr<FixtureLibrary> library;
    std::unique_ptr<Morphology> morphology;
    std::unique_ptr<MorphologyForm> form;
};

void TestManyCards::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
    QApplication::setQuitOnLastWindowClosed(false);
    library.reset(new FixtureLibrary(QStringLiteral("cards.trd"), manyPatternsSql()));
    QVERIFY2(library->error().isEmpty(), qPrintable(library->error()));
    QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = 1").toInt(),
             wildPatterns);
}

void TestManyCards::init()
{
    QSettings().clear();
}

void TestManyCards::cleanup()
{
    form.reset();
    morphology.reset();
}

void TestManyCards::cleanupTestCase()
{
    library.reset();
}

void TestManyCards::openForm(int morphologyId)
{
    morphology.reset(new Morphology(morphologyId, library->db()));
    form.reset(new MorphologyForm(morphology.get(), library->db()));
    form->resize(1000, 600);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void TestManyCards::opensWithFewWidgets()
{
    openForm(1);
    ExpressionPatternsWidget *row = form->patternsWidget();
    QCOMPARE(row->patternWidgets().size(), wildPatterns);
    QTRY_VERIFY(row->patternWidgets().first()->hasView());
    QCoreApplication::processEvents();
    // The cards in sight and a few more are whole; the others are empty
    // boxes until they are seen.
    QVERIFY2(builtCards(row) <= 20, qPrintable(QString::number(builtCards(row))));
    const int widgets = row->findChildren<QWidget *>().size();
    QVERIFY2(widgets < wildPatterns + 20 * 20, qPrintable(QString::number(widgets)));
    // Every card holds its place in the row.
    ExpressionPatternWidget *last = row->patternWidgets().last();
    QCOMPARE(last->width(), 250);
    QVERIFY(last->x() > row->patternWidgets().at(wildPatterns - 2)->x());
}

void TestManyCards::tabEntersUnseenCards_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("focus");

    QTest::newRow("Tab from the last whole card")
            << "Remove" << int(Qt::Key_Tab) << 16 << "geneEdit";
    QTest::newRow("Shift+Tab from New Expression Pattern")
            << "newPatternButton" << int(Qt::Key_Backtab) << wildPatterns - 1 << "Remove";
}

void TestManyCards::tabEntersUnseenCards()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, card);
    QFETCH(QString, focus);

    openForm(1);
    ExpressionPatternsWidget *row = form->patternsWidget();
    ExpressionPatternWidget *target = row->patternWidgets().at(card);
    QVERIFY(!target->isBuilt());
    QWidget *from = start == QLatin1String("Remove")
            ? buttonIn(row->patternWidgets().at(card - 1), start)
            : form->findChild<QPushButton *>(start);
    QVERIFY(from);
    from->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), from);

    QTest::keyClick(from, Qt::Key(key));
    QWidget *now = QApplication::focusWidget();
    QVERIFY(target->isBuilt());
    QVERIFY(now && target->isAncestorOf(now));
    QCOMPARE(focusName(now), focus);
    // The row scrolls the card into sight.
    QTRY_VERIFY(startInSight(row, now));
    // And Tab goes on through the card in screen order.
    const QStringList inside {"geneEdit", "publicationEdit", "Edit", "Copy", "Remove"};
    const QStringList names
            = key == Qt::Key_Tab ? tabChain(form.get(), now, 4) : backtabChain(form.get(), now, 4);
    QStringList expected = inside;
    if (key == Qt::Key_Backtab)
        std::reverse(expected.begin(), expected.end());
    // The card draws its pattern once seen: its view may join the chain.
    QStringList shown = names;
    shown.removeAll(QStringLiteral("cardView"));
    QCOMPARE(shown, expected.mid(0, shown.size()));
    QVERIFY(shown.size() >= 4);
}

// The dialog's Tab order costs the same per card with 500 cards as with
// 7,085: setting it is linear in the cards.
void TestManyCards::tabWorkPerCardStaysFlat()
{
    QList<double> perCard;
    for (int id : {79, 1}) {
        const quint64 before = tabChainSteps();
        openForm(id);
        QCoreApplication::processEvents();
        const int cards = form->patternsWidget()->patternWidgets().size();
        perCard << double(tabChainSteps() - before) / cards;
        cleanup();
    }
    QVERIFY2(perCard.at(1) <= 1.5 * perCard.at(0),
             qPrintable(QStringLiteral("steps per card: %1 with %2 cards, %3 with %4")
                                .arg(perCard.at(0))
                                .arg(fewPatterns)
                                .arg(perCard.at(1))
                                .arg(wildPatterns)));
}

// A card far down the row is found by scrolling, edited, and its pattern
// read back from the file.
void TestManyCards::farCardEditedAndSaved()
{
    openForm(1);
    ExpressionPatternsWidget *row = form->patternsWidget();
    const QByteArray drawing
            = library->value(QStringLiteral("SELECT Drawing FROM ExpressionPattern WHERE Id = %1")
                                     .arg(farPatternId))
                      .toByteArray();
    QVERIFY(!drawing.isEmpty());
    ExpressionPatternWidget *card = row->patternWidgets().at(farIndex);
    const int patternId = card->pattern()->id();
    QCOMPARE(patternId, farPatternId);
    QVERIFY(!card->isBuilt());
    QScrollBar *bar = row->horizontalScrollBar();
    QTRY_VERIFY(bar->maximum() > card->x());
    bar->setValue(card->x() - 10);
    QTRY_VERIFY(card->isBuilt());
    QTRY_VERIFY(card->hasView());
    QVERIFY(inSight(row, card));
    QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("geneEdit"))->text(),
             QStringLiteral("piwi-1"));
    QCOMPARE(card->findChild<QTextEdit *>(QStringLiteral("publicationEdit"))->toPlainText(),
             QStringLiteral("Stem cells"));

    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Edit expression pattern"), [](QDialog *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("geneCombo"));
        QVERIFY(combo);
        const int target = combo->findText(QStringLiteral("wnt-1"));
        QVERIFY(target >= 0);
        for (int guard = combo->count(); combo->currentIndex() != target && guard >= 0; --guard)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        auto *comment = dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
        QVERIFY(comment);
        QTest::keyClick(comment, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(comment, QStringLiteral("far down"));
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QPushButton *edit = buttonIn(card, QStringLiteral("Edit"));
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(card->findChild<QLineEdit *>(QStringLiteral("geneEdit"))->text(),
             QStringLiteral("wnt-1"));

    QTest::mouseClick(dialogButton(form.get(), QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(morphology->submit(library->db()), 1);

    const QList<Row> rows = library->rows(
            QStringLiteral("SELECT Id, Comment FROM ExpressionPattern WHERE Gene = 2"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(0).toInt(), patternId);
    QCOMPARE(rows.at(0).value(1).toString(), QStringLiteral("far down"));
    QCOMPARE(library->value("SELECT COUNT(*) FROM ExpressionPattern WHERE Morphology = 1").toInt(),
             wildPatterns);
    QCOMPARE(library->value(QStringLiteral("SELECT Comment FROM ExpressionPattern WHERE Id = %1")
                                    .arg(patternId + 1))
                     .toString(),
             QStringLiteral("pattern %1").arg(patternId + 1));
    // Edited whole: its drawing (as the dialog writes it back), picture and
    // term stay.
    const QByteArray saved
            = library->value(QStringLiteral("SELECT Drawing FROM ExpressionPattern WHERE Id = %1")
                                     .arg(patternId))
                      .toByteArray();
    QCOMPARE(QImage::fromData(saved).size(), QImage::fromData(drawing).size());
    QCOMPARE(library->value(QStringLiteral("SELECT Caption FROM ExpressionImage WHERE "
                                           "ExpressionPattern = %1")
                                    .arg(patternId))
                     .toString(),
             QStringLiteral("caption"));
    QCOMPARE(library->value(QStringLiteral("SELECT TermName FROM AnnotatedOntologyTerm WHERE "
                                           "ExpressionPattern = %1")
                                    .arg(patternId))
                     .toString(),
             QStringLiteral("head"));
}

void TestManyCards::openReadsNoDrawingsNorChildRows_data()
{
    QTest::addColumn<int>("morphologyId");
    QTest::addColumn<int>("patterns");
    QTest::newRow("wild type of thousands") << 1 << wildPatterns;
    QTest::newRow("wild type of hundreds") << 79 << fewPatterns;
}

// Only the cards in sight read their patterns whole (the row and four
// child lists each); the others read neither drawing nor child rows.
void TestManyCards::openReadsNoDrawingsNorChildRows()
{
    QFETCH(int, morphologyId);
    QFETCH(int, patterns);
    StatementTrace trace(library->db());
    openForm(morphologyId);
    ExpressionPatternsWidget *row = form->patternsWidget();
    QCOMPARE(row->patternWidgets().size(), patterns);
    QTRY_VERIFY(cardsWithView(row) > 0);
    QTest::qWait(50);
    const int shown = cardsWithView(row);
    QVERIFY2(shown <= 20, qPrintable(QString::number(shown)));
    QCOMPARE(heavyReads(trace.statements()).size(), 5 * shown);
}

// A read-only library that lacks the indexes is used as it is: the cards
// read their child rows through temporary indexes, and the file is not
// written.
void TestManyCards::readOnlyLibraryWithoutIndexes()
{
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("read-only.trd"));
    QFile::remove(path);
    QVERIFY(QFile::copy(library->path(), path));
    QString error;
    QVERIFY2(TestLibrary::exec(path, indexDrops(path), &error), qPrintable(error));
    const QByteArray before = TestLibrary::bytes(path);
    {
        DB readOnly;
        QCOMPARE(readOnly.open(path, true), int(DB::Opened));
        StatementTrace trace(&readOnly);
        morphology.reset(new Morphology(1, &readOnly));
        form.reset(new MorphologyForm(morphology.get(), &readOnly));
        form->resize(1000, 600);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ExpressionPatternsWidget *row = form->patternsWidget();
        QCOMPARE(row->patternWidgets().size(), wildPatterns);
        ExpressionPatternWidget *card = row->patternWidgets().at(farIndex);
        QScrollBar *bar = row->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > card->x());
        bar->setValue(card->x() - 10);
        QTRY_VERIFY(card->hasView());
        QCOMPARE(card->pattern()->images().size(), 1);
        QCOMPARE(card->pattern()->annotatedTerms().size(), 1);
        QVERIFY(!card->pattern()->drawing().isEmpty());
        const QStringList heavy = heavyReads(trace.statements());
        QVERIFY(!heavy.isEmpty());
        for (const QString &statement : heavy) {
            QVERIFY2(statement.startsWith(QLatin1String("SELECT * FROM ExpressionPattern WHERE"))
                             || statement.contains(QLatin1String("AS ChildKeys")),
                     qPrintable(statement));
        }
        form.reset();
        morphology.reset();
    }
    QVERIFY(TestLibrary::bytes(path) == before);
    QFile::remove(path);
}

TARVEL_TEST_MAIN(TestManyCards)
#include "tst_manycards.moc"
