/*
 * URL helpers: cut a configured address down to what comes before its path, percent-encode text
 * for a link, and accept only http or https addresses with a host.
 */
#include "serviceAddress.h"

#include <QUrl>

namespace KestrinLab {

QString serviceBase(const char *address)
{
    const QUrl url(QString::fromUtf8(address));
    return url
            .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                      | QUrl::StripTrailingSlash)
            .toString(QUrl::FullyEncoded);
}

QString encodedForLink(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool isWebAddress(const QString &address)
{
    // Surrounding spaces are dropped before parsing, and the scheme is compared
    // case-insensitively.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace KestrinLab
