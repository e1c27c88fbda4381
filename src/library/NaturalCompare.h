#pragma once

#include <QString>
#include <QVector>

namespace KestrinLab {

// Reads one token of text from pos and moves pos past it: a number (an
// optional sign, digits, optionally a point and more digits) or a run of text
// up to the next sign or digit. isNumber tells which.
void nextToken(QString &token, const QString &text, int &pos, bool &isNumber);

// Natural order: numbers inside the text compare by value and sort before
// text, text compares under cs. Negative when s1 sorts first, 0 when both
// sort alike, positive otherwise. A strict weak ordering for every input,
// so it is safe to sort with.
int naturalCompare(const QString &s1, const QString &s2, Qt::CaseSensitivity cs);

// Each text's rank in natural order under cs, texts that sort alike sharing
// one: the ranks run from 0 to rankCount - 1. The order of naturalCompare,
// each text tokenized once.
QVector<int> naturalRanks(const QVector<QString> &texts, Qt::CaseSensitivity cs, int *rankCount);

} // namespace KestrinLab
