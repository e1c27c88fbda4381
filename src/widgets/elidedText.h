#pragma once

#include <QString>

namespace KestrinLab {

// Text laying out a name, title or caption of megabytes takes seconds: lists,
// combos and labels show at most maxLength characters, the middle left out.
// The record keeps the whole value.
constexpr int shownTextLength = 300;
QString elidedText(const QString &text, int maxLength = shownTextLength);

} // namespace KestrinLab
