// The record chooser driven through its combo and buttons: the rows it lists
// and in which order, the buttons asked for, the editor they run and what the
// chooser selects and says after it, and the signals of every change.

#include "DB.h"
#include "RecordChooser.h"
#include "RecordFixtures.h"
#include "TestMain.h"

#include <memory>

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// Genes 1 "beta", 2 "alpha", 3 "Gamma" (upper case sorts first).
const char *const GenesSql = "DELETE FROM Gene;"
                             "INSERT INTO Gene (Id, Name) VALUES (1, 'beta');"
                             "INSERT INTO Gene (Id, Name) VALUES (2, 'alpha');"
                             "INSERT INTO Gene (Id, Name) VALUES (3, 'Gamma');";

// Returns the combo's item texts in row order.
QStringList texts(const QComboBox *combo)
{
    QStringList list;
    for (int row = 0; row < combo->count(); ++row)
        list << combo->itemText(row);
    return list;
}

// A chooser on the gene table in a window of its own, with an editor that
// notes its calls and answers what the test says.
struct ShownChooser
{
    explicit ShownChooser(DB *db,
                          RecordChooser::Buttons buttons = RecordChooser::EditButton
                                  | RecordChooser::CopyButton | RecordChooser::NewButton)
        : window(new QWidget)
    {
        auto *layout = new QHBoxLayout(window.get());
        chooser = new RecordChooser(buttons, window.get());
        layout->addWidget(chooser);
        chooser->setSource(db, QStringLiteral("Gene"), QStringLiteral("Name"));
        // The editor captures this, so the struct must stay where it was built while the chooser
        // lives. Each call is logged, and the answer is 0 when no answer is set.
        chooser->setEditor([this](RecordChooser::Action action, int id) {
            calls << qMakePair(int(action), id);
            return answer ? answer(action, id) : 0;
        });
        window->show();
        // The exposure result is kept, and each test checks it with QVERIFY.
        shown = QTest::qWaitForWindowExposed(window.get());
    }

    void click(RecordChooser::Button which) const
    {
        // QVERIFY returns early from this helper if the chooser has no such button.
        QPushButton *button = chooser->button(which);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    std::unique_ptr<QWidget> window;
    RecordChooser *chooser = nullptr;
    // Set by each test. It decides the id the editor returns, and may change the table first.
    std::function<int(RecordChooser::Action, int)> answer;
    // One entry per editor call: the action as int, and the id it was given.
    QList<QPair<int, int>> calls;
    bool shown = false;
};

} // namespace

class TestRecordChooser : public QObject
{
    Q_OBJECT

private slots:
    void listsInOrder_data();
    void listsInOrder();
    void buttonsAsked_data();
    void buttonsAsked();
    void editorResult_data();
    void editorResult();
    void selection_data();
    void selection();
    void refreshKeepsRecord();
    void clearedSourceRunsNothing();
};

void TestRecordChooser::listsInOrder_data()
{
    // Each row gives the table, the column shown, the SQL run on the fixture, and the expected
    // item texts.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("edits");
    QTest::addColumn<QStringList>("shown");

    // Sorting is by plain text order, where upper case comes before lower case: "Gamma" comes
    // before "alpha".
    QTest::newRow("genes by name, upper case first")
            << "Gene"
            << "Name" << GenesSql << QStringList({"Gamma", "alpha", "beta"});
    // Names are compared as text, so "gene-10" sorts between "gene-1" and "gene-2".
    QTest::newRow("numbers as text") << "Gene"
                                     << "Name"
                                     << "DELETE FROM Gene;"
                                        "INSERT INTO Gene (Id, Name) VALUES (1, 'gene-2');"
                                        "INSERT INTO Gene (Id, Name) VALUES (2, 'gene-10');"
                                        "INSERT INTO Gene (Id, Name) VALUES (3, 'gene-1');"
                                     << QStringList({"gene-1", "gene-10", "gene-2"});
    QTest::newRow("publications by title")
            << "Publication"
            << "Title"
            << "INSERT INTO Publication (Id, Title, Year) VALUES (7, 'Wnt signalling', 2008);"
               "INSERT INTO Publication (Id, Title, Year) VALUES (8, 'Axis', 2010);"
            << QStringList({"Axis", "Wnt signalling"});
    // An empty table lists no rows.
    QTest::newRow("empty table") << "Gene"
                                 << "Name"
                                 << "DELETE FROM Gene;" << QStringList();
    // The column shown is the one named, wherever it stands in the table.
    QTest::newRow("third column") << "Gene"
                                  << "UniprotId"
                                  << "DELETE FROM Gene;"
                                     "INSERT INTO Gene (Id, Name, UniprotId) VALUES (1, 'a', 'Q2');"
                                     "INSERT INTO Gene (Id, Name, UniprotId) VALUES (2, 'b', 'P9');"
                                  << QStringList({"P9", "Q2"});
}

void TestRecordChooser::listsInOrder()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, edits);
    QFETCH(QStringList, shown);

    FixtureLibrary library(QStringLiteral("order.trd"), edits);
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    RecordChooser chooser(RecordChooser::NoButton);
    // The spy is attached before setSource, so any signal caused by listing would be counted.
    QSignalSpy changed(&chooser, &RecordChooser::currentIdChanged);
    chooser.setSource(library.db(), table, column);
    QCOMPARE(texts(chooser.comboBox()), shown);
    // Listed, not chosen: the owner says what is selected.
    QCOMPARE(chooser.comboBox()->currentIndex(), -1);
    QCOMPARE(chooser.currentId(), 0);
    QCOMPARE(changed.count(), 0);
}

void TestRecordChooser::buttonsAsked_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("shown");

    // Each row gives the buttons asked for and their texts in row order.
    QTest::newRow("none") << int(RecordChooser::NoButton) << QStringList();
    QTest::newRow("edit and new") << int(RecordChooser::EditButton | RecordChooser::NewButton)
                                  << QStringList({"Edit", "New"});
    QTest::newRow("all three") << int(RecordChooser::EditButton | RecordChooser::CopyButton
                                      | RecordChooser::NewButton)
                               << QStringList({"Edit", "Copy", "New"});
    QTest::newRow("copy only") << int(RecordChooser::CopyButton) << QStringList({"Copy"});
}

void TestRecordChooser::buttonsAsked()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, shown);

    // Built without parent or source; only the row's layout is read.
    RecordChooser chooser {RecordChooser::Buttons(buttons)};
    // The buttons in the row, after the combo, in this order.
    QHBoxLayout *row = chooser.rowLayout();
    // The combo is always at index 0 of the row.
    QCOMPARE(row->itemAt(0)->widget(), chooser.comboBox());
    QStringList inRow;
    // Every item after the combo must be a push button, and their texts must match the row in
    // order.
    for (int i = 1; i < row->count(); ++i) {
        auto *button = qobject_cast<QPushButton *>(row->itemAt(i)->widget());
        QVERIFY(button);
        inRow << button->text();
    }
    QCOMPARE(inRow, shown);
    const QList<QPair<RecordChooser::Button, QString>> all
            = {{RecordChooser::EditButton, QStringLiteral("Edit")},
               {RecordChooser::CopyButton, QStringLiteral("Copy")},
               {RecordChooser::NewButton, QStringLiteral("New")}};
    // button() must give null exactly for the buttons not asked for, and the right text for the
    // others.
    for (const auto &which : all) {
        QPushButton *button = chooser.button(which.first);
        QCOMPARE(button != nullptr, shown.contains(which.second));
        if (button)
            QCOMPARE(button->text(), which.second);
    }
    // NoButton never maps to a button.
    QVERIFY(!chooser.button(RecordChooser::NoButton));
}

void TestRecordChooser::editorResult_data()
{
    // Each row gives the button clicked, the selection before the click, the editor's store and
    // answer, and the expected results.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("selectedBefore");
    // What the editor stores before it answers, and its answer.
    QTest::addColumn<QString>("stores");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("called");
    QTest::addColumn<int>("calledWith");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("selectedText");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QList<int>>("signalled");

    // The data column holds ints, so the enum values are converted once here.
    const int edit = RecordChooser::EditButton;
    const int copy = RecordChooser::CopyButton;
    const int create = RecordChooser::NewButton;
    // The fixture's genes in sorted order, for rows where the list does not change.
    const QStringList genes = {"Gamma", "alpha", "beta"};

    // An edited record moves to its new place and stays selected; the owner
    // hears it again, since the record changed.
    QTest::newRow("edit saved") << edit << 2 << "UPDATE Gene SET Name = 'zeta' WHERE Id = 2;" << 2
                                << true << 2 << QStringList({"Gamma", "beta", "zeta"}) << "zeta"
                                << 2 << QList<int>({2});
    // An answer of 0 leaves list and selection as they were, with no signal.
    QTest::newRow("edit cancelled")
            << edit << 2 << "" << 0 << true << 2 << genes << "alpha" << 2 << QList<int>();
    // Edit needs a selection, so the editor is never called and its answer of 5 is ignored.
    QTest::newRow("edit without selection")
            << edit << 0 << "" << 5 << false << 0 << genes << "" << 0 << QList<int>();
    // Copy passes the selected id, 1 ("beta"). The editor stores row 9 and answers 9, which is
    // then listed and selected.
    QTest::newRow("copy saved") << copy << 1
                                << "INSERT INTO Gene (Id, Name) VALUES (9, 'beta - copy');" << 9
                                << true << 1
                                << QStringList({"Gamma", "alpha", "beta", "beta - copy"})
                                << "beta - copy" << 9 << QList<int>({9});
    // A refused copy keeps "beta" selected and sends nothing.
    QTest::newRow("copy refused") << copy << 1 << "" << 0 << true << 1 << genes << "beta" << 1
                                  << QList<int>();
    QTest::newRow("copy without selection")
            << copy << 0 << "" << 5 << false << 0 << genes << "" << 0 << QList<int>();
    // New passes 0. The stored gene 4 "delta" is selected and announced.
    QTest::newRow("new saved") << create << 0 << "INSERT INTO Gene (Id, Name) VALUES (4, 'delta');"
                               << 4 << true << 0 << QStringList({"Gamma", "alpha", "beta", "delta"})
                               << "delta" << 4 << QList<int>({4});
    // New asks for no selection and keeps the one there is when cancelled.
    QTest::newRow("new cancelled, selection kept")
            << create << 3 << "" << 0 << true << 0 << genes << "Gamma" << 3 << QList<int>();
    // A saved new record replaces the old selection of 3 with 4.
    QTest::newRow("new saved over a selection")
            << create << 3 << "INSERT INTO Gene (Id, Name) VALUES (4, 'delta');" << 4 << true << 0
            << QStringList({"Gamma", "alpha", "beta", "delta"}) << "delta" << 4 << QList<int>({4});
}

void TestRecordChooser::editorResult()
{
    QFETCH(int, button);
    QFETCH(int, selectedBefore);
    QFETCH(QString, stores);
    QFETCH(int, answer);
    QFETCH(bool, called);
    QFETCH(int, calledWith);
    QFETCH(QStringList, listed);
    QFETCH(QString, selectedText);
    QFETCH(int, selectedAfter);
    QFETCH(QList<int>, signalled);

    FixtureLibrary library(QStringLiteral("editor.trd"), QString::fromLatin1(GenesSql));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ShownChooser shown(library.db());
    QVERIFY(shown.shown);
    // The selection is set before the spy is attached, so only signals from the click are counted.
    shown.chooser->setCurrentId(selectedBefore);
    QCOMPARE(shown.chooser->currentId(), selectedBefore);
    // Plays an editor that saves: it runs the row's SQL, if any, and then returns the row's
    // answer.
    shown.answer = [&](RecordChooser::Action, int) {
        if (!stores.isEmpty())
            library.exec(stores);
        return answer;
    };
    QSignalSpy changed(shown.chooser, &RecordChooser::currentIdChanged);

    shown.click(RecordChooser::Button(button));

    QCOMPARE(shown.calls.size(), called ? 1 : 0);
    if (called) {
        // Maps the clicked button to the action the editor should have been given.
        const RecordChooser::Action action = button == RecordChooser::EditButton
                ? RecordChooser::Edit
                : button == RecordChooser::CopyButton ? RecordChooser::Copy
                                                      : RecordChooser::New;
        QCOMPARE(shown.calls.first(), qMakePair(int(action), calledWith));
    }
    QCOMPARE(texts(shown.chooser->comboBox()), listed);
    QCOMPARE(shown.chooser->comboBox()->currentText(), selectedText);
    QCOMPARE(shown.chooser->currentId(), selectedAfter);
    // Collects the id carried by each currentIdChanged, in order.
    QList<int> heard;
    for (const QList<QVariant> &arguments : qAsConst(changed))
        heard << arguments.at(0).toInt();
    QCOMPARE(heard, signalled);
}

void TestRecordChooser::selection_data()
{
    // Each row gives the starting id, one step, and the expected id, text and signals.
    QTest::addColumn<int>("start");
    // "key:Down", "key:Up", "set:<id>" or "saved:<id>".
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("selectedText");
    QTest::addColumn<QList<int>>("signalled");

    // Selecting another id announces it once.
    QTest::newRow("set another") << 3 << "set:1" << 1 << "beta" << QList<int>({1});
    QTest::newRow("set the same") << 3 << "set:3" << 3 << "Gamma" << QList<int>();
    // An id that is not listed clears the selection and announces 0.
    QTest::newRow("set an unknown id") << 3 << "set:42" << 0 << "" << QList<int>({0});
    QTest::newRow("set none") << 2 << "set:0" << 0 << "" << QList<int>({0});
    // Clearing an empty selection sends nothing.
    QTest::newRow("set none again") << 0 << "set:0" << 0 << "" << QList<int>();
    // Down moves from "Gamma" at row 0 to "alpha" at row 1.
    QTest::newRow("key down") << 3 << "key:Down" << 2 << "alpha" << QList<int>({2});
    // Up moves from "beta" at row 2 to "alpha" at row 1.
    QTest::newRow("key up") << 1 << "key:Up" << 2 << "alpha" << QList<int>({2});
    // Up on row 0 changes nothing and sends nothing.
    QTest::newRow("key up on the first row") << 3 << "key:Up" << 3 << "Gamma" << QList<int>();
    // A record saved elsewhere is said again even when it is the one selected.
    QTest::newRow("saved, the selected one") << 3 << "saved:3" << 3 << "Gamma" << QList<int>({3});
    QTest::newRow("saved, another") << 3 << "saved:2" << 2 << "alpha" << QList<int>({2});
    // selectSaved(0) leaves the selection and sends nothing.
    QTest::newRow("saved nothing") << 3 << "saved:0" << 3 << "Gamma" << QList<int>();
}

void TestRecordChooser::selection()
{
    QFETCH(int, start);
    QFETCH(QString, step);
    QFETCH(int, selected);
    QFETCH(QString, selectedText);
    QFETCH(QList<int>, signalled);

    FixtureLibrary library(QStringLiteral("select.trd"), QString::fromLatin1(GenesSql));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ShownChooser shown(library.db(), RecordChooser::NoButton);
    QVERIFY(shown.shown);
    shown.chooser->setCurrentId(start);
    // The spy starts after the starting selection, so only the step's signals are counted.
    QSignalSpy changed(shown.chooser, &RecordChooser::currentIdChanged);

    // The text after the colon: an id for "set" and "saved", a key name otherwise.
    const QString what = step.section(QLatin1Char(':'), 1);
    if (step.startsWith(QLatin1String("set:"))) {
        shown.chooser->setCurrentId(what.toInt());
    } else if (step.startsWith(QLatin1String("saved:"))) {
        shown.chooser->selectSaved(what.toInt());
    } else {
        QComboBox *combo = shown.chooser->comboBox();
        // Focus makes the key event reach the combo as a real keyboard move.
        combo->setFocus();
        QTest::keyClick(combo, what == QLatin1String("Down") ? Qt::Key_Down : Qt::Key_Up);
    }

    QCOMPARE(shown.chooser->currentId(), selected);
    QCOMPARE(shown.chooser->comboBox()->currentText(), selectedText);
    QList<int> heard;
    for (const QList<QVariant> &arguments : qAsConst(changed))
        heard << arguments.at(0).toInt();
    QCOMPARE(heard, signalled);
}

void TestRecordChooser::refreshKeepsRecord()
{
    FixtureLibrary library(QStringLiteral("refresh.trd"), QString::fromLatin1(GenesSql));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ShownChooser shown(library.db());
    QVERIFY(shown.shown);
    // Selects gene 1, "beta", at row 2.
    shown.chooser->setCurrentId(1);
    QSignalSpy changed(shown.chooser, &RecordChooser::currentIdChanged);

    // A row stored elsewhere lands before the selected one.
    QVERIFY(library.exec(QStringLiteral("INSERT INTO Gene (Id, Name) VALUES (5, 'Alpha');")));
    // Rereads the table. The new "Alpha" sorts first and pushes "beta" down to row 3.
    shown.chooser->refresh();
    QCOMPARE(texts(shown.chooser->comboBox()), QStringList({"Alpha", "Gamma", "alpha", "beta"}));
    QCOMPARE(shown.chooser->comboBox()->currentText(), QStringLiteral("beta"));
    QCOMPARE(shown.chooser->currentId(), 1);
    // The selection follows the id rather than the row, so the move sends no signal.
    QCOMPARE(changed.count(), 0);

    // The selected record gone: nothing selected, and the owner hears it.
    QVERIFY(library.exec(QStringLiteral("DELETE FROM Gene WHERE Id = 1;")));
    // Gene 1 is gone, leaving three rows.
    shown.chooser->refresh();
    QCOMPARE(shown.chooser->comboBox()->count(), 3);
    QCOMPARE(shown.chooser->comboBox()->currentIndex(), -1);
    QCOMPARE(shown.chooser->currentId(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toInt(), 0);
}

void TestRecordChooser::clearedSourceRunsNothing()
{
    FixtureLibrary library(QStringLiteral("cleared.trd"), QString::fromLatin1(GenesSql));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    ShownChooser shown(library.db());
    QVERIFY(shown.shown);
    // If the editor ran, it would answer 2 and select "alpha", so an unchanged state shows it did
    // not run.
    shown.answer = [](RecordChooser::Action, int) { return 2; };
    shown.chooser->setCurrentId(2);
    QSignalSpy changed(shown.chooser, &RecordChooser::currentIdChanged);

    // Clearing the source empties the list and drops selection 2. That is announced once, with 0.
    shown.chooser->clearSource();
    QCOMPARE(shown.chooser->comboBox()->count(), 0);
    QCOMPARE(shown.chooser->currentId(), 0);
    QCOMPARE(changed.count(), 1);
    // With no source, neither button calls the editor or sends a signal.
    shown.click(RecordChooser::NewButton);
    shown.click(RecordChooser::EditButton);
    QVERIFY(shown.calls.isEmpty());
    QCOMPARE(changed.count(), 1);

    // A new source lists again, with nothing selected.
    shown.chooser->setSource(library.db(), QStringLiteral("Gene"), QStringLiteral("Name"));
    // The new source lists all three genes again but selects none.
    QCOMPARE(shown.chooser->comboBox()->count(), 3);
    QCOMPARE(shown.chooser->currentId(), 0);
    // The id was already 0, so relisting adds no signal.
    QCOMPARE(changed.count(), 1);
}

TARVEL_TEST_MAIN(TestRecordChooser)
#include "tst_recordchooser.moc"
