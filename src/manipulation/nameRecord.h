#pragma once

#include "askRecordName.h"
#include "submitOrReport.h"

#include <QString>

class QWidget;

namespace KestrinLab {

class DB;

// The New step of the drug and gene tables: asks a name that is new in
// the table and saves a new record of that name at once. The saved record,
// or null when the user cancelled or the library refused it (the refusal
// shown).
template<class Record>
Record *newNamedRecord(DB *db, QWidget *parent, const RecordNameQuestion &question,
                       const QString &what)
{
    const QString name = askRecordName(db, parent, question, QString());
    if (name.isEmpty())
        return nullptr;
    auto *record = new Record;
    record->setName(name);
    if (submitOrReport(record, db, what, parent) <= 0) {
        delete record;
        return nullptr;
    }
    return record;
}

// Their Edit step: asks a new name and saves the record under it; a refused
// rename leaves the record as the library has it. False when the user
// cancelled, true once a save was tried.
template<class Record>
bool renameRecord(Record *record, DB *db, QWidget *parent, const RecordNameQuestion &question,
                  const QString &what)
{
    const QString name = askRecordName(db, parent, question, record->name());
    if (name.isEmpty())
        return false;
    const QString previous = record->name();
    record->setName(name);
    if (submitOrReport(record, db, what, parent) <= 0)
        record->setName(previous);
    return true;
}

} // namespace KestrinLab
