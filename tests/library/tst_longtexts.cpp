// Names and titles of megabytes, written into a library by SQL: the record
// lists and the record chooser show them short and stay responsive, sort by
// the whole value, and the records keep every character.

#include "DB.h"
#include "DataTableView.h"
#include "DialogFields.h"
#include "Gene.h"
#include "GenesWidget.h"
#include "ModalDriver.h"
#include "Publication.h"
#include "PublicationsWidget.h"
#include "RecordChooser.h"
#include "RecordFixtures.h"
#include "TestMain.h"
#include "elidedText.h"

#include <memory>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// 2 MB of 'g' in SQL; a row holds two and a little more.
const char *const big = "replace(hex(zeroblob(1048576)), '0', 'g')";

// Rows 1 and 2 of the table differ only in their middles, which the lists
// leave out; row 1 sorts last by the whole value. Row 3 is short.
QString rowsSql(const char *table, const char *column)
{
    return QStringLiteral("INSERT INTO %1 (Id, %2) VALUES "
                          "(1, 'head' || %3 || '2' || %3 || 'tail'),"
                          "(2, 'head' || %3 || '1' || %3 || 'tail'),"
                          "(3, 'a short one');")
            .arg(QLatin1String(table), QLatin1String(column), QLatin1String(big));
}

QString whole(const QString &middle)
{
    const QString half(2097152, QLatin1Char('g'));
    return QLatin1String("head") + half + middle + half + QLatin1String("tail");
}

// Bounds the lists must keep far below: seconds mean the texts are laid out
// whole again.
constexpr qint64 boundMs = 5000;

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void elision_data();
    void elision();
    void listShowsShortTexts_data();
    void listShowsShortTexts();
    void chooserShowsShortTexts();
    void dialogKeepsLongValues_data();
    void dialogKeepsLongValues();
};

void TestLongTexts::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
    QSettings().clear();
}

void TestLongTexts::elision_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("shown");
    const QString e(QChar(0x2026));
    QTest::newRow("short") << QStringLiteral("abc") << 5 << QStringLiteral("abc");
    QTest::newRow("exact") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
    QTest::newRow("middle") << QStringLiteral("abcdefgh") << 5 << (QStringLiteral("ab") + e + "gh");
    QTest::newRow("odd") << QStringLiteral("abcdefgh") << 6 << (QStringLiteral("abc") + e + "gh");
    // A surrogate pair (U+1F600) is left out whole, never split.
    QTest::newRow("pair") << (QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80") + "bcdef")
                          << 5 << (QStringLiteral("a") + e + "ef");
}

void TestLongTexts::elision()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, shown);
    QCOMPARE(elidedText(text, maxLength), shown);
}

void TestLongTexts::listShowsShortTexts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("genes") << QStringLiteral("genes");
    QTest::newRow("publications") << QStringLiteral("publications");
}

void TestLongTexts::listShowsShortTexts()
{
    QFETCH(QString, kind);
    const bool genes = kind == QLatin1String("genes");
    FixtureLibrary library(QStringLiteral("long.trd"),
                           genes ? rowsSql("Gene", "Name") : rowsSql("Publication", "Title"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<RecordListWidget> list;
    if (genes)
        list.reset(new GenesWidget(library.db()));
    else
        list.reset(new PublicationsWidget(library.db()));
    list->resize(700, 500);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    list->updateModel(0);
    auto *view = list->findChild<DataTableView *>();
    QVERIFY(view);
    view->viewport()->repaint();
    QApplication::processEvents();
    view->resizeColumnsToContents();
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));

    // Sorted by the name, ascending: the short one first, then the whole
    // values put row 2 before row 1, though both show alike.
    QAbstractItemModel *model = view->model();
    QCOMPARE(model->rowCount(), 3);
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 1).data().toString();
    QCOMPARE(shown.at(0), QStringLiteral("a short one"));
    QCOMPARE(shown.at(1), shown.at(2));
    QVERIFY(shown.at(1).size() <= shownTextLength);
    QVERIFY(shown.at(1).startsWith(QLatin1String("headggg")));
    QVERIFY(shown.at(1).endsWith(QLatin1String("gggtail")));
    QCOMPARE(model->index(1, 0).data(Qt::EditRole).toInt(), 2);
    QCOMPARE(model->index(2, 0).data(Qt::EditRole).toInt(), 1);

    // The records hold every character.
    if (genes) {
        QCOMPARE(Gene(1, library.db()).name(), whole(QStringLiteral("2")));
        QCOMPARE(Gene(2, library.db()).name(), whole(QStringLiteral("1")));
    } else {
        QCOMPARE(Publication(1, library.db()).title(), whole(QStringLiteral("2")));
        QCOMPARE(Publication(2, library.db()).title(), whole(QStringLiteral("1")));
    }

    list->clearModel();
}

void TestLongTexts::chooserShowsShortTexts()
{
    FixtureLibrary library(QStringLiteral("long.trd"), rowsSql("Gene", "Name"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));

    QElapsedTimer timer;
    timer.start();
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *chooser = new RecordChooser(RecordChooser::EditButton, &window);
    layout->addWidget(chooser);
    chooser->setSource(library.db(), QStringLiteral("Gene"), QStringLiteral("Name"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    chooser->setCurrentId(1);
    QComboBox *combo = chooser->comboBox();
    combo->repaint();
    // The list of the combo opened and shut.
    combo->showPopup();
    QApplication::processEvents();
    combo->hidePopup();
    QVERIFY2(timer.elapsed() < boundMs, qPrintable(QString::number(timer.elapsed())));

    QCOMPARE(combo->count(), 3);
    const QString current = combo->currentText();
    QVERIFY(current.size() <= shownTextLength);
    QVERIFY(current.startsWith(QLatin1String("headggg")));
    QVERIFY(current.endsWith(QLatin1String("gggtail")));
    // Ordered by the whole name: 'a short one', then row 2, then row 1.
    QCOMPARE(chooser->idAt(0), 3);
    QCOMPARE(chooser->idAt(1), 2);
    QCOMPARE(chooser->idAt(2), 1);
    QCOMPARE(chooser->currentId(), 1);
    QCOMPARE(Gene(chooser->currentId(), library.db()).name(), whole(QStringLiteral("2")));
}

void TestLongTexts::dialogKeepsLongValues_data()
{
    listShowsShortTexts_data();
}

// Past a line edit's default limit of 32767 characters, the dialog shows
// and saves the whole value (a megabyte still takes it seconds to lay out).
void TestLongTexts::dialogKeepsLongValues()
{
    QFETCH(QString, kind);
    const bool genes = kind == QLatin1String("genes");
    const QString table = genes ? QStringLiteral("Gene") : QStringLiteral("Publication");
    const QString column = genes ? QStringLiteral("Name") : QStringLiteral("Title");
    const QString label = genes ? QStringLiteral("&Name:") : QStringLiteral("&Title:");
    const QString value = QString(40000, QLatin1Char('n')) + QLatin1String("end");
    FixtureLibrary library(
            QStringLiteral("long.trd"),
            QStringLiteral("INSERT INTO %1 (Id, %2) VALUES (1, '%3');").arg(table, column, value));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    std::unique_ptr<RecordListWidget> list;
    if (genes)
        list.reset(new GenesWidget(library.db()));
    else
        list.reset(new PublicationsWidget(library.db()));
    list->resize(700, 500);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    list->updateModel(0);
    auto *view = list->findChild<DataTableView *>();
    QVERIFY(view);

    int fieldLength = -1;
    ModalDriver driver;
    driver.expectDialog(genes ? QStringLiteral("Edit gene") : QStringLiteral("Edit publication"),
                        [&](QDialog *form) {
                            fieldLength = field<QLineEdit>(form, label)->text().size();
                            QTest::mouseClick(dialogButton(form, QDialogButtonBox::Ok),
                                              Qt::LeftButton);
                        });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 1)).center());
    QPushButton *edit = nullptr;
    for (QPushButton *button : list->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("&Edit"))
            edit = button;
    }
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QCOMPARE(fieldLength, value.size());
    QCOMPARE(library.value(QStringLiteral("SELECT %1 FROM %2 WHERE Id = 1").arg(column, table))
                     .toString(),
             value);
    list->clearModel();
}

TARVEL_TEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
