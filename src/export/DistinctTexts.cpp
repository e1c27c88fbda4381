/*
 * Keeps each added text once, in first-added order, with hash lookups counted by the static
 * comparisons counter.
 */
#include "DistinctTexts.h"

namespace KestrinLab {

quint64 DistinctTexts::s_comparisons = 0;

bool DistinctTexts::add(const QString &text)
{
    if (!m_seen.insert(text).second)
        return false;
    m_items << text;
    return true;
}

bool DistinctTexts::contains(const QString &text) const
{
    return m_seen.count(text) > 0;
}

} // namespace KestrinLab
