/*
 * Tests that commitWhole writes a QSaveFile to its target only when every byte can reach the disk
 * under a file-size limit. A FileSizeLimit object holds that limit for the writes and the commit.
 * Each data row sets the amount of data, the size of each write, the limit, and whether an older
 * file already sits at the target. The test then checks the returned flag, the reason, the
 * target's bytes, and that nothing else is left in the directory. init gives each row its own
 * temporary directory, and cleanup deletes it.
 */
#include "FileSizeLimit.h"
#include "TestMain.h"
#include "commitWhole.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace KestrinLab;
using KestrinLab::Testing::FileSizeLimit;

namespace {

// Byte i is (i * 7 + salt) % 251, so every value fits a byte and two salts give different
// contents; for example, byte 1 is (7 + salt) % 251.
QByteArray content(int size, char salt)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + salt) % 251);
    return bytes;
}

// Returns an empty array when the file cannot be opened, so a missing target never equals
// non-empty data.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestCommitWhole : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void underSizeLimit_data();
    void underSizeLimit();

private:
    // Held by pointer so that cleanup can delete the directory and everything in it between rows.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCommitWhole::init()
{
    // QTemporaryDir replaces the trailing XXXXXX, so every row gets a fresh, empty directory
    // beside the test.
    m_dir.reset(new QTemporaryDir(QDir::currentPath() + QStringLiteral("/case-XXXXXX")));
    QVERIFY(m_dir->isValid());
}

void TestCommitWhole::cleanup()
{
    m_dir.reset();
}

// Each row writes size bytes in chunk-sized writes under a limit of limit bytes; replaces puts a
// 3000-byte old file at the target first, and whole is the expected result of the commit.
void TestCommitWhole::underSizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("replaces");
    QTest::addColumn<bool>("whole");

    QTest::newRow("fits") << 10000 << 10000 << qint64(20000) << false << true;
    QTest::newRow("fits, replacing a file") << 10000 << 10000 << qint64(20000) << true << true;
    // Below the 16 KB of the file's buffer: every byte waits for the commit.
    QTest::newRow("all in the buffer") << 10000 << 10000 << qint64(4096) << false << false;
    QTest::newRow("all in the buffer, replacing a file")
            << 10000 << 10000 << qint64(4096) << true << false;
    // The first 16 KB reach the disk while writing, the rest at the commit.
    QTest::newRow("the last buffer of a larger file")
            << 30000 << 1000 << qint64(20000) << false << false;
}

void TestCommitWhole::underSizeLimit()
{
    QFETCH(int, size);
    QFETCH(int, chunk);
    QFETCH(qint64, limit);
    QFETCH(bool, replaces);
    QFETCH(bool, whole);

    const QString target = m_dir->filePath(QStringLiteral("target.bin"));
    // Salted differently from the new data, so a kept old file can be told apart from a partly
    // written new one.
    const QByteArray old = content(3000, 'o');
    if (replaces) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), qint64(old.size()));
    }
    const QByteArray data = content(size, 'n');

    QSaveFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    bool committed = false;
    QString reason;
    {
        // Limited to this block, so the checks below read and list files after the object is gone.
        FileSizeLimit full(limit);
        QVERIFY(full.isSet());
        // Size is a multiple of chunk in every row, so the last write stays inside data: one write
        // of 10000, or 30 writes of 1000.
        for (int at = 0; at < size; at += chunk) {
            // The writes themselves are told nothing: only the commit can see it.
            QCOMPARE(file.write(data.constData() + at, chunk), qint64(chunk));
        }
        committed = commitWhole(file, &reason);
    }

    QCOMPARE(committed, whole);
    if (whole) {
        QVERIFY(reason.isEmpty());
        QVERIFY(bytesOf(target) == data);
    } else {
        // On failure the reason is FileSizeLimit's own text, and the target is either the
        // untouched old file or absent.
        QCOMPARE(reason, FileSizeLimit::reason());
        if (replaces)
            QVERIFY(bytesOf(target) == old);
        else
            QVERIFY(!QFile::exists(target));
    }
    // No temporary file is left beside it.
    const QStringList left = QDir(m_dir->path())
                                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                | QDir::NoDotAndDotDot);
    // The directory must hold only target.bin when the new file was committed or the old one kept,
    // and nothing at all otherwise.
    QCOMPARE(left, whole || replaces ? QStringList {QStringLiteral("target.bin")} : QStringList());
}

TARVEL_TEST_GUILESS_MAIN(TestCommitWhole)
#include "tst_commitwhole.moc"
