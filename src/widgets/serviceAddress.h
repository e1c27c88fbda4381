#pragma once

#include <QString>

namespace KestrinLab {

// The scheme and host of an outside database's address from the build
// settings; the links add their own paths after it.
QString serviceBase(const char *address);

// Library text put into a link is encoded, so that it stays one value of
// the address whatever it holds.
QString encodedForLink(const QString &text);

// Whether a stored address may become a link: only web pages (http and
// https) are opened from library data.
bool isWebAddress(const QString &address);

} // namespace KestrinLab
