// Dialog settings kept by one call: read when the dialog is built, written
// when it goes, under a group named after the dialog's class.

#include "DialogSettings.h"
#include "TestMain.h"

#include <memory>

#include <QDialog>
#include <QSettings>
#include <QtTest>

namespace KestrinLab {
namespace Testing {

// Sizes itself to 210×110 before calling keep(). In the data row "own size as default", an invalid
// defaultSize leaves 210×110 as the shown size.
class KeptDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KeptDialog(const QSize &defaultSize)
    {
        resize(210, 110);
        // keep() runs in the constructor, so the stored size and maximized state are applied
        // before the test reads size().
        DialogSettings::keep(this, defaultSize);
    }
};

} // namespace Testing
} // namespace KestrinLab

using namespace KestrinLab;
using namespace KestrinLab::Testing;

class TestDialogSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void groupIsClassName();
    void keep_data();
    void keep();
};

void TestDialogSettings::init()
{
    // Each row starts with no stored keys, so only what the row stores can be read back.
    QSettings().clear();
}

void TestDialogSettings::groupIsClassName()
{
    // The group follows the object's class: the subclass gets "KeptDialog" and a plain dialog gets
    // "QDialog".
    KeptDialog dialog {QSize()};
    QCOMPARE(DialogSettings::groupOf(&dialog), QStringLiteral("KeptDialog"));
    QDialog plain;
    QCOMPARE(DialogSettings::groupOf(&plain), QStringLiteral("QDialog"));
}

void TestDialogSettings::keep_data()
{
    // A QVariant is used, so an invalid value can mean "no size stored" in the first two rows.
    QTest::addColumn<QVariant>("storedSize");
    QTest::addColumn<bool>("storedMaximized");
    QTest::addColumn<QSize>("defaultSize");
    QTest::addColumn<QSize>("shownSize");
    // What the dialog is given before it goes: a size, or maximized.
    QTest::addColumn<QSize>("resizedTo");
    QTest::addColumn<QSize>("writtenSize");
    QTest::addColumn<bool>("writtenMaximized");

    // The default is invalid, so the constructor's 210×110 is shown. The dialog is then resized to
    // 330×220, and that size is written.
    QTest::newRow("nothing stored, own size as default")
            << QVariant() << false << QSize() << QSize(210, 110) << QSize(330, 220)
            << QSize(330, 220) << false;
    // No resize happens (resizedTo is invalid), so the given default of 300×128 is written back as
    // it is.
    QTest::newRow("nothing stored, given default")
            << QVariant() << false << QSize(300, 128) << QSize(300, 128) << QSize()
            << QSize(300, 128) << false;
    // The stored 400×250 wins over the 300×128 default, and the later resize to 420×260 is what
    // gets written.
    QTest::newRow("stored size") << QVariant(QSize(400, 250)) << false << QSize(300, 128)
                                 << QSize(400, 250) << QSize(420, 260) << QSize(420, 260) << false;
    // Maximized writes the state only: the size kept is the one from before.
    QTest::newRow("stored maximized") << QVariant(QSize(400, 250)) << true << QSize()
                                      << QSize(400, 250) << QSize() << QSize(400, 250) << true;
}

void TestDialogSettings::keep()
{
    QFETCH(QVariant, storedSize);
    QFETCH(bool, storedMaximized);
    QFETCH(QSize, defaultSize);
    QFETCH(QSize, shownSize);
    QFETCH(QSize, resizedTo);
    QFETCH(QSize, writtenSize);
    QFETCH(bool, writtenMaximized);

    {
        QSettings settings;
        if (storedSize.isValid())
            settings.setValue(QStringLiteral("KeptDialog/size"), storedSize);
        if (storedMaximized)
            settings.setValue(QStringLiteral("KeptDialog/maximized"), true);
    }
    // A unique_ptr lets the test destroy the dialog mid-test with reset() and then read what was
    // written.
    auto dialog = std::make_unique<KeptDialog>(defaultSize);
    QCOMPARE(dialog->size(), shownSize);
    // The maximized state is restored when the dialog is built, before it is shown.
    QCOMPARE(dialog->isMaximized(), storedMaximized);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    if (resizedTo.isValid()) {
        dialog->resize(resizedTo);
        // Polled, because the window system may apply the resize some time after the request.
        QTRY_COMPARE(dialog->size(), resizedTo);
    }
    // Nothing is written while the dialog lives.
    QCOMPARE(QSettings().value(QStringLiteral("KeptDialog/size")), storedSize);
    // Destroying the dialog is what writes its settings.
    dialog.reset();

    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("KeptDialog/size")).toSize(), writtenSize);
    QCOMPARE(settings.value(QStringLiteral("KeptDialog/maximized")).toBool(), writtenMaximized);
    // The maximized key is written even when it is false.
    QVERIFY(settings.contains(QStringLiteral("KeptDialog/maximized")));
}

TARVEL_TEST_MAIN(TestDialogSettings)
#include "tst_dialogsettings.moc"
