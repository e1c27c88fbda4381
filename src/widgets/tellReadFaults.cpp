#include "tellReadFaults.h"

#include "DB.h"
#include "showCritical.h"

#include <QStringList>

namespace KestrinLab {

namespace {

// A damaged library may fault on every row: the first few say enough.
const int shownFaults = 5;

} // namespace

bool tellReadFaults(DB *db, QWidget *parent)
{
    if (!db)
        return false;
    QStringList faults = db->takeUntoldReadFaults();
    if (faults.isEmpty() || db->isCorrupt())
        return false;
    // Records that share a damaged row each note it; the curator hears it once.
    faults.removeDuplicates();
    QString text = QStringLiteral("Some records could not be read completely. They are shown as "
                                  "far as they were read and cannot be saved.");
    QStringList arguments;
    for (const QString &fault : faults.mid(0, shownFaults)) {
        arguments << fault;
        text += QStringLiteral("<br>%") + QString::number(arguments.size());
    }
    if (faults.size() > shownFaults)
        text += QStringLiteral("<br>(and %1 more)").arg(faults.size() - shownFaults);
    showCritical(parent, QStringLiteral("Library read incompletely"), text, arguments);
    return true;
}

} // namespace KestrinLab
