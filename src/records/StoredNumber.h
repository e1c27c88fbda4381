#pragma once

#include <QVariant>

namespace KestrinLab {

// A number of a row as the file holds it beside the value the record made of
// it. While the record still holds that value, the row's own is written back,
// so that a save without edits leaves what another program stored (a text
// "nan", NULL, an angle beyond a turn) as it was.
class StoredNumber
{
public:
    StoredNumber() = default;
    StoredNumber(const QVariant &stored, double made);

    // What to write for the record's current value.
    QVariant toWrite(double value) const;

private:
    QVariant m_stored;
    double m_made = 0.0;
    bool m_known = false;
};

} // namespace KestrinLab
