/*
 * Tests the tabChain and backtabChain helpers on small dialogs built in place. Each test lays out
 * widgets, starts a walk at one field and compares the list of names it returns, covering how
 * widgets are named and how a walk ends.
 */
#include "FocusChain.h"
#include "TestMain.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace KestrinLab::Testing;

// The focus tests of every dialog rest on this walk; it must name widgets
// readably and stop where the chain closes or breaks.
class TestFocusChain : public QObject
{
    Q_OBJECT

private slots:
    void walksAndNamesTheChain();
    void reportsAFieldThatKeepsTheTab();
};

void TestFocusChain::walksAndNamesTheChain()
{
    QDialog dialog;
    auto *form = new QFormLayout;
    auto *name = new QLineEdit;
    auto *named = new QLineEdit;
    named->setObjectName("named");
    form->addRow("&Name:", name);
    form->addRow("Other:", named);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // As expected here, a field with a buddy label takes the label text without its ampersand, a
    // field with an object name takes that name, and buttons take their text. The walk stops
    // before it returns to the starting field.
    QCOMPARE(tabChain(&dialog, name), (QStringList {"Name:", "named", "OK", "Cancel"}));
    // Backtab visits the same widgets in reverse order, again starting from the name field.
    QCOMPARE(backtabChain(&dialog, name), (QStringList {"Name:", "Cancel", "OK", "named"}));
}

void TestFocusChain::reportsAFieldThatKeepsTheTab()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *first = new QLineEdit;
    auto *text = new QPlainTextEdit;
    text->setObjectName("comment");
    layout->addWidget(first);
    layout->addWidget(text);
    layout->addWidget(new QPushButton("Done"));

    // A field with no label and no object name is named by its class. QPlainTextEdit keeps Tab as
    // input by default, so the walk stops and reports it as stuck instead of reaching Done.
    QCOMPARE(tabChain(&dialog, first),
             (QStringList {"QLineEdit", "comment", "(stuck on comment)"}));
    text->setTabChangesFocus(true);
    // With tabChangesFocus set, Tab leaves the text edit and the chain reaches the button.
    QCOMPARE(tabChain(&dialog, first), (QStringList {"QLineEdit", "comment", "Done"}));
}

// Unlike the other tests, these create widgets, so the non-GUILESS main is used.
TARVEL_TEST_MAIN(TestFocusChain)
#include "tst_focuschain.moc"
