/*
 * Compares strings in natural order by splitting them into tokens: numbers (an optional sign,
 * digits, and an optional point with more digits) and runs of other text. Pairs of tokens are
 * compared in turn. Two numbers compare by exact decimal value, a number sorts before text, and
 * two texts compare code point by code point, case-folded when asked. naturalCompare scans tokens
 * as it goes. naturalRanks scans each text once into a shared token array, sorts the indexes and
 * gives texts that sort alike one rank.
 */
#include "NaturalCompare.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace KestrinLab {

namespace {

// A token as a span of its string: no copies while sorting.
struct Token
{
    // Exclusive end offset; a token starts where the previous token ended, or at 0.
    int end;
    bool number;
};

inline bool isSign(ushort u)
{
    return u == '-' || u == '+';
}

inline bool isDigit(QChar c)
{
    const ushort u = c.unicode();
    // ASCII takes a fast path; other scripts' decimal digits count by their Unicode category.
    if (u < 0x80)
        return u >= '0' && u <= '9';
    return c.category() == QChar::Number_DecimalDigit;
}

inline int digitValue(QChar c)
{
    const ushort u = c.unicode();
    return u < 0x80 ? u - '0' : c.digitValue();
}

Token scanToken(const QChar *s, int length, int pos)
{
    int i = pos;
    // Needs pos < length, since s[pos] is read unchecked.
    if (isSign(s[i].unicode()))
        ++i;
    // Example: "-12.5x" from 0 gives the number "-12.5" with end 5; "7." keeps its point and has
    // an empty fraction.
    if (i < length && isDigit(s[i])) {
        while (i < length && isDigit(s[i]))
            ++i;
        if (i < length && s[i].unicode() == '.') {
            ++i;
            while (i < length && isDigit(s[i]))
                ++i;
        }
        return {i, true};
    }
    // A sign before another sign, or at the end, stands alone.
    if (i > pos && (i == length || isSign(s[i].unicode())))
        return {i, false};
    // A sign followed by a letter joins the text run, as in "-a"; the run stops before a sign or
    // digit, so that character starts the next token.
    while (i < length && !isSign(s[i].unicode()) && !isDigit(s[i]))
        ++i;
    return {i, false};
}

struct NumberParts
{
    bool negative;
    int intBegin;
    int intEnd;
    int fracBegin;
    int fracEnd;
};

NumberParts splitNumber(const QChar *s, int begin, int end)
{
    NumberParts n;
    n.negative = s[begin].unicode() == '-';
    int i = isSign(s[begin].unicode()) ? begin + 1 : begin;
    // Leading zeros say nothing about the value.
    while (i < end && s[i].unicode() != '.' && digitValue(s[i]) == 0)
        ++i;
    n.intBegin = i;
    while (i < end && s[i].unicode() != '.')
        ++i;
    n.intEnd = i;
    // With no point, or nothing after it, the fraction is empty.
    n.fracBegin = i < end ? i + 1 : end;
    int f = end;
    // Trailing zeros of the fraction neither.
    while (f > n.fracBegin && digitValue(s[f - 1]) == 0)
        --f;
    n.fracEnd = f;
    // "-0.00" becomes equal to "0".
    if (n.intBegin == n.intEnd && n.fracBegin == n.fracEnd)
        n.negative = false; // -0 is 0
    return n;
}

// Digit runs compare as exact numbers of any length, never through double.
int compareNumbers(const QChar *a, int aBegin, int aEnd, const QChar *b, int bBegin, int bEnd)
{
    const NumberParts x = splitNumber(a, aBegin, aEnd);
    const NumberParts y = splitNumber(b, bBegin, bEnd);
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;

    int magnitude = 0;
    const int xInt = x.intEnd - x.intBegin;
    const int yInt = y.intEnd - y.intBegin;
    // With leading zeros dropped, more integer digits means a larger magnitude: "100" beats "099".
    if (xInt != yInt) {
        magnitude = xInt < yInt ? -1 : 1;
    } else {
        for (int k = 0; k < xInt && !magnitude; ++k) {
            const int dx = digitValue(a[x.intBegin + k]);
            const int dy = digitValue(b[y.intBegin + k]);
            if (dx != dy)
                magnitude = dx < dy ? -1 : 1;
        }
        const int xFrac = x.fracEnd - x.fracBegin;
        const int yFrac = y.fracEnd - y.fracBegin;
        const int common = qMin(xFrac, yFrac);
        for (int k = 0; k < common && !magnitude; ++k) {
            const int dx = digitValue(a[x.fracBegin + k]);
            const int dy = digitValue(b[y.fracBegin + k]);
            if (dx != dy)
                magnitude = dx < dy ? -1 : 1;
        }
        // With trailing zeros trimmed, the longer fraction is larger once the common digits are
        // equal: 1.25 beats 1.2.
        if (!magnitude && xFrac != yFrac)
            magnitude = xFrac < yFrac ? -1 : 1;
    }
    // Between two negatives, the larger magnitude sorts first.
    return x.negative ? -magnitude : magnitude;
}

// The next code point, case-folded when asked; a surrogate pair is one.
inline uint codePointAt(const QChar *s, int &i, int end, bool fold)
{
    uint u = s[i].unicode();
    ++i;
    if (u < 0x80) {
        // The unsigned subtraction wraps for anything below 'A', so one comparison covers 'A' to
        // 'Z'.
        if (fold && u - 'A' < 26u)
            u += 'a' - 'A';
        return u;
    }
    // An unpaired surrogate is compared as a code point on its own.
    if (QChar::isHighSurrogate(u) && i < end && s[i].isLowSurrogate()) {
        u = QChar::surrogateToUcs4(ushort(u), s[i].unicode());
        ++i;
    }
    return fold ? QChar::toCaseFolded(u) : u;
}

int compareText(const QChar *a, int aBegin, int aEnd, const QChar *b, int bBegin, int bEnd,
                bool fold)
{
    int i = aBegin;
    int j = bBegin;
    while (i < aEnd && j < bEnd) {
        const uint ca = codePointAt(a, i, aEnd, fold);
        const uint cb = codePointAt(b, j, bEnd, fold);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // A prefix sorts first: "ab" comes before "abc".
    if (i < aEnd)
        return 1;
    return j < bEnd ? -1 : 0;
}

// One pair of tokens, each from its start in its string.
int compareTokens(const QChar *a, int p1, Token t1, const QChar *b, int p2, Token t2, bool fold)
{
    if (t1.number && t2.number)
        return compareNumbers(a, p1, t1.end, b, p2, t2.end);
    if (t1.number != t2.number)
        return t1.number ? -1 : 1;
    return compareText(a, p1, t1.end, b, p2, t2.end, fold);
}

} // namespace

void nextToken(QString &token, const QString &text, int &pos, bool &isNumber)
{
    token.clear();
    // Null, empty or out-of-range input gives an empty token and leaves isNumber unchanged.
    if (text.isNull() || pos < 0 || pos >= text.size())
        return;
    const Token t = scanToken(text.constData(), text.size(), pos);
    isNumber = t.number;
    token = text.mid(pos, t.end - pos);
    pos = t.end;
}

int naturalCompare(const QString &s1, const QString &s2, Qt::CaseSensitivity cs)
{
    const QChar *a = s1.constData();
    const QChar *b = s2.constData();
    const int n1 = s1.size();
    const int n2 = s2.size();
    const bool fold = cs == Qt::CaseInsensitive;
    int p1 = 0;
    int p2 = 0;
    while (p1 < n1 && p2 < n2) {
        const Token t1 = scanToken(a, n1, p1);
        const Token t2 = scanToken(b, n2, p2);
        if (const int result = compareTokens(a, p1, t1, b, p2, t2, fold))
            return result;
        p1 = t1.end;
        p2 = t2.end;
    }
    // All tokens have matched so far, so the string with tokens left sorts after.
    if (p1 < n1)
        return 1;
    return p2 < n2 ? -1 : 0;
}

QVector<int> naturalRanks(const QVector<QString> &texts, Qt::CaseSensitivity cs, int *rankCount)
{
    // A text's tokens do not depend on the text it is compared with: each
    // is read once, not once per comparison.
    std::vector<Token> tokens;
    // Text i owns the tokens from firstToken[i] up to firstToken[i + 1]; an empty text owns none.
    std::vector<size_t> firstToken(size_t(texts.size()) + 1, 0);
    for (int i = 0; i < texts.size(); ++i) {
        const QString &text = texts.at(i);
        // Every scan moves at least one character forward, so this loop ends.
        for (int pos = 0; pos < text.size(); pos = tokens.back().end)
            tokens.push_back(scanToken(text.constData(), text.size(), pos));
        firstToken[size_t(i) + 1] = tokens.size();
    }
    const bool fold = cs == Qt::CaseInsensitive;
    const auto compare = [&](int x, int y) {
        const QChar *a = texts.at(x).constData();
        const QChar *b = texts.at(y).constData();
        size_t i = firstToken[size_t(x)];
        size_t j = firstToken[size_t(y)];
        const size_t iEnd = firstToken[size_t(x) + 1];
        const size_t jEnd = firstToken[size_t(y) + 1];
        // Token starts are kept as the previous token's end, as in naturalCompare, so the order is
        // the same.
        int p1 = 0;
        int p2 = 0;
        for (; i < iEnd && j < jEnd; ++i, ++j) {
            if (const int result = compareTokens(a, p1, tokens[i], b, p2, tokens[j], fold))
                return result;
            p1 = tokens[i].end;
            p2 = tokens[j].end;
        }
        if (i < iEnd)
            return 1;
        return j < jEnd ? -1 : 0;
    };
    QVector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    // std::sort is not stable, but texts that compare equal get the same rank, so their order does
    // not matter.
    std::sort(order.begin(), order.end(), [&](int x, int y) { return compare(x, y) < 0; });
    QVector<int> rankOf(texts.size());
    int rank = 0;
    for (int i = 0; i < order.size(); ++i) {
        // Only neighbours in sorted order are compared, so the ranks are dense. Example: "a2",
        // "a10", "A2", compared case-insensitively, get ranks 0, 1, 0 and a rankCount of 2.
        if (i > 0 && compare(order.at(i - 1), order.at(i)) != 0)
            ++rank;
        rankOf[order.at(i)] = rank;
    }
    *rankCount = texts.isEmpty() ? 0 : rank + 1;
    return rankOf;
}

} // namespace KestrinLab
