#include "FocusChain.h"
#include "TestMain.h"
#include "setTabChain.h"

#include <memory>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

Q_DECLARE_METATYPE(KestrinLab::TabChain)

namespace {

// A window of rows, each a labelled edit and a button in a container of
// its own, shown top to bottom in row order whatever order they were made
// in: "natural" (row order), "reversed", "shuffled", or "after the lead"
// (the rows first, then the lead edit that the order puts before them, so
// that every row has to move).
struct Rows
{
    std::unique_ptr<QWidget> window;
    QLineEdit *lead = nullptr;
    QList<QWidget *> rows;

    Rows(int count, const QString &made)
        : window(new QWidget)
    {
        auto *layout = new QVBoxLayout(window.get());
        QList<int> creation;
        for (int i = 0; i < count; ++i)
            creation << i;
        if (made == QLatin1String("reversed")) {
            std::reverse(creation.begin(), creation.end());
        } else if (made == QLatin1String("shuffled")) {
            // Every third row first, then the others: a fixed, mixed order.
            QList<int> mixed;
            for (int step : {2, 0, 1}) {
                for (int i = step; i < count; i += 3)
                    mixed << i;
            }
            creation = mixed;
        }
        if (made != QLatin1String("after the lead"))
            lead = new QLineEdit(window.get());
        QVector<QWidget *> byRow(count);
        for (int i : qAsConst(creation)) {
            auto *row = new QWidget(window.get());
            auto *rowLayout = new QHBoxLayout(row);
            auto *label = new QLabel(QStringLiteral("Row %1:").arg(i), row);
            auto *edit = new QLineEdit(row);
            edit->setObjectName(QStringLiteral("edit%1").arg(i));
            label->setBuddy(edit);
            auto *button = new QPushButton(QStringLiteral("button%1").arg(i), row);
            rowLayout->addWidget(label);
            rowLayout->addWidget(edit);
            rowLayout->addWidget(button);
            byRow[i] = row;
        }
        if (!lead)
            lead = new QLineEdit(window.get());
        lead->setObjectName(QStringLiteral("lead"));
        layout->addWidget(lead);
        for (QWidget *row : qAsConst(byRow)) {
            layout->addWidget(row);
            rows << row;
        }
    }

    QList<QWidget *> entries(TabChain how) const
    {
        QList<QWidget *> list {lead};
        for (QWidget *row : rows) {
            if (how == TabChain::WithInsides) {
                list << row;
            } else {
                list << row->findChild<QLineEdit *>() << row->findChild<QPushButton *>();
            }
        }
        return list;
    }

    QStringList screenOrder() const
    {
        QStringList names {QStringLiteral("lead")};
        for (int i = 0; i < rows.size(); ++i)
            names << QStringLiteral("edit%1").arg(i) << QStringLiteral("button%1").arg(i);
        return names;
    }

    // The widgets that take Tab, in the order of the focus chain from the
    // lead, as Tab visits them.
    QStringList chainFromLead() const
    {
        QStringList names {focusName(lead)};
        for (QWidget *widget = lead->nextInFocusChain(); widget != lead;
             widget = widget->nextInFocusChain()) {
            if (widget->focusPolicy() & Qt::TabFocus)
                names << focusName(widget);
        }
        return names;
    }
};

} // namespace

class TestTabChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tabFollowsTheList_data();
    void tabFollowsTheList();
    void workGrowsWithTheWidgets_data();
    void workGrowsWithTheWidgets();
};

void TestTabChain::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void TestTabChain::tabFollowsTheList_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<TabChain>("how");

    for (const char *made : {"natural", "reversed", "shuffled", "after the lead"}) {
        QTest::addRow("%s, as given", made) << made << TabChain::AsGiven;
        QTest::addRow("%s, with insides", made) << made << TabChain::WithInsides;
    }
}

void TestTabChain::tabFollowsTheList()
{
    QFETCH(QString, made);
    QFETCH(TabChain, how);

    Rows rows(5, made);
    setTabChain(rows.entries(how), how);
    QWidget *window = rows.window.get();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window));

    const QStringList order = rows.screenOrder();
    QCOMPARE(tabChain(window, rows.lead), order);
    QStringList back {order.first()};
    for (int i = order.size() - 1; i > 0; --i)
        back << order.at(i);
    QCOMPARE(backtabChain(window, rows.lead), back);
}

// Ordering eight times the widgets takes about eight times the work,
// however the widgets were made: QWidget::setTabOrder's own walk over the
// widgets that take no focus is counted with it.
void TestTabChain::workGrowsWithTheWidgets_data()
{
    tabFollowsTheList_data();
}

void TestTabChain::workGrowsWithTheWidgets()
{
    QFETCH(QString, made);
    QFETCH(TabChain, how);

    QList<double> perRow;
    for (int count : {200, 1600}) {
        Rows rows(count, made);
        const quint64 before = tabChainSteps();
        setTabChain(rows.entries(how), how);
        const quint64 steps = tabChainSteps() - before;
        QVERIFY(steps > 0);
        QCOMPARE(rows.chainFromLead(), rows.screenOrder());
        perRow << double(steps) / count;
    }
    QVERIFY2(perRow.at(1) <= 1.5 * perRow.at(0),
             qPrintable(QStringLiteral("steps per row: %1 at 200 rows, %2 at 1600")
                                .arg(perRow.at(0))
                                .arg(perRow.at(1))));
}

TARVEL_TEST_MAIN(TestTabChain)
#include "tst_tabchain.moc"
