#include "StoredNumber.h"

#include <cmath>

namespace KestrinLab {

namespace {

bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

StoredNumber::StoredNumber(const QVariant &stored, double made)
    : m_stored(stored)
    , m_made(made)
    , m_known(true)
{ }

QVariant StoredNumber::toWrite(double value) const
{
    if (!m_known || !sameNumber(value, m_made))
        return value;
    // A plain number that reads as the value is written as the value, so
    // statements stay as they always were.
    const bool plain = !m_stored.isNull() && m_stored.type() != QVariant::String
            && m_stored.type() != QVariant::ByteArray;
    if (plain && sameNumber(m_stored.toDouble(), value) && !std::isnan(value))
        return value;
    return m_stored;
}

} // namespace KestrinLab
