/*
 * Checks the organ icons compiled into the resources. Each listed name must load as a 30 by 80
 * picture that has at least one reddish organ pixel and at least one fully transparent pixel, and
 * no two icons may hold the same pixels. One name list feeds both the data-driven check, with one
 * row per icon, and the pairwise difference check.
 */
#include "TestMain.h"

#include <QImage>
#include <QSet>
#include <QtTest>

// The organ tool bar's icons are compiled in under the names the pattern
// dialog asks for; each shows its own organ over the worm.
class TestOrganIcons : public QObject
{
    Q_OBJECT

private slots:
    void iconShowsItsOrgan_data();
    void iconShowsItsOrgan();
    void iconsDiffer();
};

// Names of the icon files under the resource folder. Each name becomes one data row and one entry
// in the difference check, so a name added here is tested by both.
static const char *const iconNames[] = {"brain",
                                        "eyes",
                                        "pharynx",
                                        "nervecords",
                                        "neoblasts",
                                        "digestivesystem",
                                        "testis",
                                        "parenchynalCompartment",
                                        "auricles",
                                        "ovary",
                                        "anteriorprimarygutbranch",
                                        "leftposteriorprimarygutbranch",
                                        "rightposteriorprimarygutbranch",
                                        "anteriorsensorycells",
                                        "flamecells"};

void TestOrganIcons::iconShowsItsOrgan_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : iconNames)
        QTest::newRow(name)
                << QStringLiteral(":/Images/organ icons/%1.png").arg(QLatin1String(name));
}

void TestOrganIcons::iconShowsItsOrgan()
{
    QFETCH(QString, path);
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(30, 80));
    int organ = 0;
    int transparent = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            // Fully transparent pixels count as ground. Of the rest, a pixel with red above 150
            // and green below 110 counts as organ, so (200, 80, 40) is organ and (200, 200, 200)
            // is neither.
            if (c.alpha() == 0)
                ++transparent;
            else if (c.red() > 150 && c.green() < 110)
                ++organ;
        }
    }
    QVERIFY2(organ > 0, "no organ drawn");
    QVERIFY2(transparent > 0, "no clear ground around the worm");
}

void TestOrganIcons::iconsDiffer()
{
    QSet<QByteArray> seen;
    for (const char *name : iconNames) {
        QImage icon(QStringLiteral(":/Images/organ icons/%1.png").arg(QLatin1String(name)));
        // Converting to one format first lets two icons stored in different pixel formats compare
        // by their pixels rather than by their encoding.
        icon = icon.convertToFormat(QImage::Format_ARGB32);
        const QByteArray bytes(reinterpret_cast<const char *>(icon.constBits()),
                               int(icon.sizeInBytes()));
        QVERIFY2(!seen.contains(bytes), name);
        seen.insert(bytes);
    }
}

TARVEL_TEST_GUILESS_MAIN(TestOrganIcons)
#include "tst_organicons.moc"
