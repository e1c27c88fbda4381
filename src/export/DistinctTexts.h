#pragma once

#include <unordered_set>

#include <QHash>
#include <QString>
#include <QStringList>

namespace KestrinLab {

// Texts in the order they were first added, each once. Membership is a hash
// lookup, so a list of n texts costs n, not n squared, however long it grows
// (one species or publication may gather every pattern of a library).
class DistinctTexts
{
public:
    // Appends the text unless it is there already; true when appended.
    bool add(const QString &text);
    bool contains(const QString &text) const;
    const QStringList &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    int size() const { return m_items.size(); }

    // Texts compared with one another by the membership tests of every list
    // since the program started: the work a test counts to see it grow with
    // the texts, not with their square.
    static quint64 comparisons() { return s_comparisons; }

private:
    struct Hash
    {
        size_t operator()(const QString &text) const { return qHash(text); }
    };
    struct Equal
    {
        bool operator()(const QString &a, const QString &b) const
        {
            ++s_comparisons;
            return a == b;
        }
    };

    static quint64 s_comparisons;

    QStringList m_items;
    std::unordered_set<QString, Hash, Equal> m_seen;
};

} // namespace KestrinLab
