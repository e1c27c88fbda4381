// Stored values a little past the editing limit, in the real dialogs that
// show them (the gene and publication dialogs, the pattern dialog with its
// comment and an image's caption): no way of editing the field reaches the
// part it does not show, the rest of the dialog edits as usual, and the
// library keeps the value byte for byte.

#include "DB.h"
#include "DBElement.h"
#include "DialogFields.h"
#include "ExpressionPattern.h"
#include "ExpressionPatternForm.h"
#include "Gene.h"
#include "GeneForm.h"
#include "ModalDriver.h"
#include "Publication.h"
#include "PublicationForm.h"
#include "RecordFixtures.h"
#include "TestMain.h"
#include "askUniqueName.h"
#include "longTexts.h"

#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace KestrinLab;
using namespace KestrinLab::Testing;

namespace {

// 8 Mi characters and 8 more (8,388,616), with blanks at both ends and a
// run of two inside (a gene name is trimmed and a caption simplified when
// they are edited) and a letter outside ASCII at the start, the part a long
// field does not show.
QString valueSql()
{
    return QStringLiteral("(' %1' || replace(hex(zeroblob(4194304)), '0', 'm') || '  end ')")
            .arg(QString(QChar(0x00c5)));
}

// As valueSql, without blanks, of exactly the limit's length.
QString limitValueSql()
{
    return QStringLiteral("('%1' || substr(replace(hex(zeroblob(4194304)), '0', 'm'), 6) || "
                          "'tail')")
            .arg(QString(QChar(0x00c5)));
}

struct StoredField
{
    QString table;
    QString column;
    QString row;
};

StoredField storedField(const QString &field)
{
    if (field == QLatin1String("gene name"))
        return {QStringLiteral("Gene"), QStringLiteral("Name"), QStringLiteral("Id = 1")};
    if (field == QLatin1String("publication title"))
        return {QStringLiteral("Publication"), QStringLiteral("Title"), QStringLiteral("Id = 1")};
    if (field == QLatin1String("pattern comment"))
        return {QStringLiteral("ExpressionPattern"), QStringLiteral("Comment"),
                QStringLiteral("Id = 1")};
    return {QStringLiteral("ExpressionImage"), QStringLiteral("Caption"),
            QStringLiteral("ExpressionPattern = 1")};
}

// A pattern with its gene, publication and one image, the field holding the
// value.
QString fixtureSql(const QString &field, const QString &value)
{
    const StoredField stored = storedField(field);
    return patternRowsSql(1, 1)
            + QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4;")
                      .arg(stored.table, stored.column, value, stored.row);
}

QByteArray storedBytes(const FixtureLibrary &library, const StoredField &stored)
{
    return library
            .value(QStringLiteral("SELECT CAST(%1 AS BLOB) FROM %2 WHERE %3")
                           .arg(stored.column, stored.table, stored.row))
            .toByteArray();
}

QString storedType(const FixtureLibrary &library, const StoredField &stored)
{
    return library
            .value(QStringLiteral("SELECT typeof(%1) FROM %2 WHERE %3")
                           .arg(stored.column, stored.table, stored.row))
            .toString();
}

// The dialog its caller opens on the record, with the field of the value and
// another text field of the same dialog.
struct OpenedDialog
{
    std::unique_ptr<DBElement> record;
    std::unique_ptr<QDialog> dialog;
    QWidget *field = nullptr;
    QWidget *other = nullptr;
};

OpenedDialog openDialog(const QString &field, DB *db)
{
    OpenedDialog opened;
    if (field == QLatin1String("gene name")) {
        auto *gene = new Gene(1, db);
        opened.record.reset(gene);
        opened.dialog.reset(new GeneForm(gene, db));
        opened.field = Testing::field<QLineEdit>(opened.dialog.get(), QStringLiteral("&Name:"));
        opened.other
                = Testing::field<QLineEdit>(opened.dialog.get(), QStringLiteral("&UniprotId:"));
    } else if (field == QLatin1String("publication title")) {
        auto *publication = new Publication(1, db);
        opened.record.reset(publication);
        opened.dialog.reset(new PublicationForm(publication, db));
        opened.field = Testing::field<QLineEdit>(opened.dialog.get(), QStringLiteral("&Title:"));
        opened.other = Testing::field<QLineEdit>(opened.dialog.get(), QStringLiteral("&URL:"));
    } else {
        auto *pattern = new ExpressionPattern(1, db);
        opened.record.reset(pattern);
        opened.dialog.reset(new ExpressionPatternForm(pattern, db));
        QWidget *comment = opened.dialog->findChild<QTextEdit *>(QStringLiteral("commentEdit"));
        QWidget *caption
                = opened.dialog->findChild<QPlainTextEdit *>(QStringLiteral("captionEdit"));
        const bool onComment = field == QLatin1String("pattern comment");
        opened.field = onComment ? comment : caption;
        opened.other = onComment ? caption : comment;
    }
    opened.dialog->open();
    return opened;
}

bool isReadOnly(const QWidget *field)
{
    if (auto *line = qobject_cast<const QLineEdit *>(field))
        return line->isReadOnly();
    if (auto *box = qobject_cast<const QTextEdit *>(field))
        return box->isReadOnly();
    return qobject_cast<const QPlainTextEdit *>(field)->isReadOnly();
}

// Where mouse and drop events land: a text box's viewport.
QWidget *surface(QWidget *field)
{
    if (auto *box = qobject_cast<QAbstractScrollArea *>(field))
        return box->viewport();
    return field;
}

void press(QWidget *field, QKeySequence::StandardKey key)
{
    QTest::keySequence(field, QKeySequence::keyBindings(key).value(0));
}

void toStart(QWidget *field)
{
    const bool line = qobject_cast<QLineEdit *>(field);
    QTest::keyClick(field, Qt::Key_Home, line ? Qt::NoModifier : Qt::ControlModifier);
}

void toEnd(QWidget *field)
{
    const bool line = qobject_cast<QLineEdit *>(field);
    QTest::keyClick(field, Qt::Key_End, line ? Qt::NoModifier : Qt::ControlModifier);
}

// Text dragged in from elsewhere and dropped on the first shown character.
void dropAtStart(QWidget *field, const QString &text)
{
    QWidget *target = surface(field);
    const QPoint at(2, target->height() / 2);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Opens the field's context menu and picks its entry for pasting, when it
// has an enabled one; the menu's entries are returned.
QStringList pasteFromContextMenu(QWidget *field)
{
    QStringList entries;
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (++tries > 100)
                poll.stop();
            return;
        }
        poll.stop();
        QAction *paste = nullptr;
        for (QAction *action : menu->actions()) {
            entries << action->text();
            if (action->text().startsWith(QLatin1String("&Paste")) && action->isEnabled())
                paste = action;
        }
        if (paste)
            paste->trigger();
        menu->close();
    });
    poll.start(0);
    QWidget *target = surface(field);
    const QPoint at(2, target->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    // The menu pops up and is answered from the event loop; a menu that never
    // showed leaves the entries empty, which the caller checks.
    static_cast<void>(QTest::qWaitFor([&] { return !poll.isActive(); }));
    return entries;
}

// Ok as the curator clicks it, and the save the dialog's caller does then;
// what went wrong, or nothing. A box refusing the Ok is closed and told.
QString acceptAndSave(OpenedDialog &opened, DB *db)
{
    QPushButton *ok = dialogButton(opened.dialog.get(), QDialogButtonBox::Ok);
    if (!ok)
        return QStringLiteral("no Ok button");
    QString refused;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            refused = QStringLiteral("refused: ") + box->windowTitle();
            box->done(QMessageBox::Ok);
        }
    });
    watch.start(10);
    QTest::mouseClick(ok, Qt::LeftButton);
    // What it waited for is told below.
    static_cast<void>(
            QTest::qWaitFor([&] { return !opened.dialog->isVisible() || !refused.isEmpty(); }));
    watch.stop();
    if (!refused.isEmpty())
        return refused;
    if (opened.dialog->isVisible() || opened.dialog->result() != QDialog::Accepted)
        return QStringLiteral("the dialog was not accepted");
    if (opened.record->submit(db) <= 0)
        return QStringLiteral("the save was refused");
    return QString();
}

} // namespace

class TestLongValueFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void editsLeaveTheValueWhole_data();
    void editsLeaveTheValueWhole();
    void longFieldIsReadOnly_data();
    void longFieldIsReadOnly();
    void askedLongNameIsTakenWhole();
};

void TestLongValueFields::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrin Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
}

void TestLongValueFields::editsLeaveTheValueWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("edit");
    const auto row = [](const char *field, const char *edit) {
        QTest::addRow("%s, %s", field, edit)
                << QString::fromLatin1(field) << QString::fromLatin1(edit);
    };
    // Every way through one line field and one text box; the others take the
    // ways their own signals (edit finished, text changed) make differ.
    for (const char *field : {"gene name", "pattern comment"}) {
        for (const char *edit :
             {"typed over", "emptied", "typed over, undone", "typed over, undone, redone",
              "pasted at the start", "pasted at the end", "dropped at the start",
              "pasted from the context menu"})
            row(field, edit);
    }
    row("gene name", "typed, Tab away and back, undone");
    row("publication title", "typed, Tab away and back, undone");
    row("publication title", "emptied");
    row("image caption", "pasted at the start");
    row("image caption", "typed over, undone");
}

// The value is left as stored whatever the curator does to its field, and
// the dialog's Ok saves it so.
void TestLongValueFields::editsLeaveTheValueWhole()
{
    QFETCH(QString, field);
    QFETCH(QString, edit);
    FixtureLibrary library(QStringLiteral("long.trd"), fixtureSql(field, valueSql()));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const StoredField stored = storedField(field);
    const QByteArray before = storedBytes(library, stored);
    QCOMPARE(QString::fromUtf8(before).size(), longFieldLength + 8);

    OpenedDialog opened = openDialog(field, library.db());
    QVERIFY(opened.field && opened.other);
    QDialog *dialog = opened.dialog.get();
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QWidget *target = opened.field;
    target->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QApplication::clipboard()->setText(QStringLiteral("pasted "));

    if (edit.startsWith(QLatin1String("typed over"))) {
        press(target, QKeySequence::SelectAll);
        QTest::keyClicks(target, QStringLiteral("new"));
        if (edit.contains(QLatin1String("undone")))
            press(target, QKeySequence::Undo);
        if (edit.contains(QLatin1String("redone")))
            press(target, QKeySequence::Redo);
    } else if (edit == QLatin1String("emptied")) {
        press(target, QKeySequence::SelectAll);
        QTest::keyClick(target, Qt::Key_Backspace);
        press(target, QKeySequence::SelectAll);
        QTest::keyClick(target, Qt::Key_Delete);
    } else if (edit == QLatin1String("pasted at the start")) {
        toStart(target);
        press(target, QKeySequence::Paste);
    } else if (edit == QLatin1String("pasted at the end")) {
        toEnd(target);
        press(target, QKeySequence::Paste);
    } else if (edit == QLatin1String("dropped at the start")) {
        dropAtStart(target, QStringLiteral("dropped "));
    } else if (edit == QLatin1String("pasted from the context menu")) {
        const QStringList entries = pasteFromContextMenu(target);
        QVERIFY2(!entries.isEmpty(), "no context menu");
    } else if (edit == QLatin1String("typed, Tab away and back, undone")) {
        toEnd(target);
        QTest::keyClicks(target, QStringLiteral("x"));
        QTest::keyClick(target, Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() != target);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        press(target, QKeySequence::Undo);
    } else {
        QFAIL(qPrintable(QStringLiteral("no such edit: ") + edit));
    }

    const QString saved = acceptAndSave(opened, library.db());
    QVERIFY2(saved.isEmpty(), qPrintable(saved));
    QCOMPARE(storedType(library, stored), QStringLiteral("text"));
    const QByteArray after = storedBytes(library, stored);
    QCOMPARE(after.size(), before.size());
    QVERIFY2(after == before, "the stored value changed");
}

void TestLongValueFields::longFieldIsReadOnly_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("atLimit");
    QTest::newRow("gene name") << QStringLiteral("gene name") << false;
    QTest::newRow("publication title") << QStringLiteral("publication title") << false;
    QTest::newRow("pattern comment") << QStringLiteral("pattern comment") << false;
    QTest::newRow("image caption") << QStringLiteral("image caption") << false;
    QTest::newRow("gene name at the limit") << QStringLiteral("gene name") << true;
}

// Past the limit the field is read-only and its tool tip gives the value's
// length; the dialog's other field edits and saves beside it. At the limit
// the value is edited whole.
void TestLongValueFields::longFieldIsReadOnly()
{
    QFETCH(QString, field);
    QFETCH(bool, atLimit);
    FixtureLibrary library(QStringLiteral("long.trd"),
                           fixtureSql(field, atLimit ? limitValueSql() : valueSql()));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const StoredField stored = storedField(field);
    const QByteArray before = storedBytes(library, stored);
    const int length = QString::fromUtf8(before).size();
    QCOMPARE(length, atLimit ? longFieldLength : longFieldLength + 8);

    OpenedDialog opened = openDialog(field, library.db());
    QVERIFY(opened.field && opened.other);
    QDialog *dialog = opened.dialog.get();
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    if (atLimit) {
        auto *line = qobject_cast<QLineEdit *>(opened.field);
        QVERIFY(line);
        QVERIFY(!line->isReadOnly());
        QCOMPARE(line->text().size(), length);
        line->setFocus(Qt::MouseFocusReason);
        toEnd(line);
        QTest::keyClicks(line, QStringLiteral("x"));
        const QString saved = acceptAndSave(opened, library.db());
        QVERIFY2(saved.isEmpty(), qPrintable(saved));
        QCOMPARE(storedBytes(library, stored), before + "x");
        return;
    }

    QVERIFY(isReadOnly(opened.field));
    const QString tip = opened.field->toolTip();
    QVERIFY2(tip.contains(QLocale().toString(length)), qPrintable(tip));
    QVERIFY(!isReadOnly(opened.other));

    // The other field: typed at its end, then Tab, as a curator leaves it.
    opened.other->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), opened.other);
    toEnd(opened.other);
    QTest::keyClicks(opened.other, QStringLiteral("9"));
    QTest::keyClick(opened.other, Qt::Key_Tab);
    const QString saved = acceptAndSave(opened, library.db());
    QVERIFY2(saved.isEmpty(), qPrintable(saved));

    QVERIFY2(storedBytes(library, stored) == before, "the stored value changed");
    QString otherSql;
    QString otherValue;
    if (field == QLatin1String("gene name")) {
        otherSql = QStringLiteral("SELECT UniprotId FROM Gene WHERE Id = 1");
        otherValue = QStringLiteral("P19");
    } else if (field == QLatin1String("publication title")) {
        otherSql = QStringLiteral("SELECT URL FROM Publication WHERE Id = 1");
        otherValue = QStringLiteral("http://example.org9");
    } else if (field == QLatin1String("pattern comment")) {
        otherSql
                = QStringLiteral("SELECT Caption FROM ExpressionImage WHERE ExpressionPattern = 1");
        otherValue = QStringLiteral("caption 19");
    } else {
        otherSql = QStringLiteral("SELECT Comment FROM ExpressionPattern WHERE Id = 1");
        otherValue = QStringLiteral("pattern 19");
    }
    QCOMPARE(library.value(otherSql).toString(), otherValue);
}

// The one-line question for a copy's name, pre-filled with a name past the
// limit: typing over it is refused, and Ok takes the name whole.
void TestLongValueFields::askedLongNameIsTakenWhole()
{
    FixtureLibrary library(QStringLiteral("long.trd"));
    QVERIFY2(library.error().isEmpty(), qPrintable(library.error()));
    const QString value = QStringLiteral(" %1").arg(QChar(0x00c5))
            + QString(longFieldLength, QLatin1Char('m')) + QStringLiteral("  end ");
    bool readOnly = false;
    QString tip;
    ModalDriver driver;
    driver.expectDialog(QStringLiteral("Copy gene"), [&](QDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        if (edit) {
            readOnly = edit->isReadOnly();
            tip = edit->toolTip();
            edit->setFocus();
            press(edit, QKeySequence::SelectAll);
            QTest::keyClicks(edit, QStringLiteral("new"));
        }
        QTest::mouseClick(dialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QString name = value;
    askUniqueName(library.db(), nullptr, QStringLiteral("Copy gene"), QStringLiteral("Gene"),
                  QStringLiteral("Name"), name);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.report()));
    QVERIFY2(name == value, qPrintable(QString::number(name.size())));
    QVERIFY(readOnly);
    QVERIFY2(tip.contains(QLocale().toString(value.size())), qPrintable(tip));
}

TARVEL_TEST_MAIN(TestLongValueFields)
#include "tst_longvaluefields.moc"
