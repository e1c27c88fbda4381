/*
 * Tells whether a file is the published ontology release by hashing its whole contents with
 * SHA-256 and comparing the hex digest with one fixed at build time. A file that cannot be opened
 * or does not match gives a skip reason naming the release.
 */
#include "PublishedOntology.h"

#include <QCryptographicHash>
#include <QFile>

namespace KestrinLab {
namespace Testing {

QString publishedOntologyMissing(const QString &file)
{
    const QString release = QStringLiteral(TARVEL_ONTOLOGY_RELEASE);
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&in);
        if (hash.result().toHex() == TARVEL_ONTOLOGY_SHA256)
            return QString();
    }
    return QStringLiteral("needs the published planarian anatomy ontology, release %1, which this "
                          "build does not carry (it compiled in the small stand-in); configure "
                          "with -DTARVEL_ONTOLOGY_FILE=/path/to/plana.owl to run it")
            .arg(release);
}

} // namespace Testing
} // namespace KestrinLab
