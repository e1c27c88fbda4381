#pragma once

#include "DB.h"

#include <QHash>

namespace KestrinLab {

// A reference read once per load: later rows naming the same id take a
// copy. A row read with faults is not lent, so each reader notes its own.
// The records lent stay owned by whoever read them first.
template<typename T>
T *readReference(int id, DB *db, QHash<int, const T *> *known)
{
    if (known) {
        if (const T *read = known->value(id))
            return new T(*read, true);
    }
    const int faults = db ? db->readFaultCount() : 0;
    T *record = new T(id, db);
    if (known && db && db->readFaultCount() == faults)
        known->insert(id, record);
    return record;
}

} // namespace KestrinLab
