#include "editAndSaveMorphology.h"

#include "DB.h"
#include "Morphology.h"
#include "MorphologyForm.h"
#include "submitOrReport.h"
#include "tellReadFaults.h"

namespace KestrinLab {

int editAndSaveMorphology(Morphology *morphology, DB *db, QWidget *parent)
{
    // One dialog throughout, so that it still knows the name and species the
    // morphology was stored with.
    // A damaged file is told and closed by the list; what could not be read
    // otherwise is told before the dialog shows it.
    if (db->isCorrupt())
        return 0;
    MorphologyForm form(morphology, db, parent);
    tellReadFaults(db, parent);
    forever {
        if (form.exec() != QDialog::Accepted)
            return 0;
        const int id = submitOrReport(morphology, db, QStringLiteral("morphology"), &form,
                                      AfterRefusal::BackToDialog);
        if (id > 0)
            return id;
    }
}

} // namespace KestrinLab
