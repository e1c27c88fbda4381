#include "DialogFields.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternWidget.h"
#include "ExpressionPatternsWidget.h"
#include "FocusChain.h"
#include "ModalDriver.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "RecordFixtures.h"
#include "TestMain.h"
#include "setTabChain.h"

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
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
                   "'pattern ' || i, '#ff0000' FROM n;")
            .arg(wildPatterns + fewPatterns)
            .arg(wildPatterns);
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
    const int index = 7000;
    ExpressionPatternWidget *card = row->patternWidgets().at(index);
    const int patternId = card->pattern()->id();
    QCOMPARE(patternId, index + 1);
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
}

TARVEL_TEST_MAIN(TestManyCards)
#include "tst_manycards.moc"
