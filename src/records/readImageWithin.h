#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace KestrinLab {

// Pixels an image read from a library, or a canvas made for one, may hold:
// 128 MB at four bytes a pixel.
const qint64 imagePixelBudget = qint64(32) * 1024 * 1024;

// Whether width by height pixels fit the budget; false for sizes that are
// not finite or not positive.
bool fitsPixelBudget(double width, double height, qint64 budget = imagePixelBudget);

// Decodes stored image bytes once their declared size is known to fit the
// budget, so that a small file declaring a huge picture is never expanded.
// A null image with the reason when it is refused or does not decode.
QImage readImageWithin(const QByteArray &bytes, QString *reason, qint64 budget = imagePixelBudget);

} // namespace KestrinLab
