#pragma once

#include <QString>

namespace KestrinLab {
namespace Testing {

// Empty when `file` is the published ontology release the program is meant
// to carry; otherwise the reason a test that needs its terms cannot run.
QString publishedOntologyMissing(const QString &file = QStringLiteral(":/Planarian_Ontology"));

} // namespace Testing
} // namespace KestrinLab

// Skips the running test function when the build compiled in the small
// stand-in rather than the published release.
#define TARVEL_REQUIRE_PUBLISHED_ONTOLOGY() \
    do { \
        const QString reason_ = KestrinLab::Testing::publishedOntologyMissing(); \
        if (!reason_.isEmpty()) \
            QSKIP(qPrintable(reason_)); \
    } while (false)
