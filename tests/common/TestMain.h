#pragma once

// The main of every test program: QtTest's, with one more rule. A
// "QObject::connect" warning fails the test function during which it
// appeared (or the run, outside of one), so a mistyped string connection
// cannot pass. tests/CMakeLists.txt refuses test sources that use QtTest's
// own main macros or QTest::qExec.

#include <QtTest>

class QObject;

namespace KestrinLab {
namespace Testing {

int runTests(QObject *testObject, int argc, char **argv);

} // namespace Testing
} // namespace KestrinLab

#define TARVEL_TEST_RUN(TestObject) \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); \
    TestObject tc; \
    QTEST_SET_MAIN_SOURCE_PATH \
    return KestrinLab::Testing::runTests(&tc, argc, argv);

#define TARVEL_TEST_MAIN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        QApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TARVEL_TEST_RUN(TestObject) \
    }

#define TARVEL_TEST_GUILESS_MAIN(TestObject) \
    int main(int argc, char *argv[]) \
    { \
        QCoreApplication app(argc, argv); \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TARVEL_TEST_RUN(TestObject) \
    }
