/*
 * Shortens text to maxLength characters by putting a single ellipsis in place of its middle.
 */
#include "elidedText.h"

namespace KestrinLab {

QString elidedText(const QString &text, int maxLength)
{
    if (text.size() <= maxLength || maxLength < 3)
        return text;
    const QString ellipsis(QChar(0x2026));
    const int kept = maxLength - ellipsis.size();
    // The head takes the odd character: maxLength 10 keeps 9, with head 5 and tail 4.
    int head = kept - kept / 2;
    int tail = kept / 2;
    // Never split a surrogate pair.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + ellipsis + text.right(tail);
}

} // namespace KestrinLab
