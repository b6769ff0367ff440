/*
 * Checks a link address against a short list of schemes, then hands it to the test handler if one
 * is set, or else to the desktop.
 */
#include "widgets/LinkOpener.h"

#include <QDesktopServices>

namespace Quorvane {

using namespace Qt::StringLiterals;

LinkOpener::Handler& LinkOpener::testHandler()
{
    static Handler handler;
    return handler;
}

bool LinkOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    // QUrl gives the scheme in lower case, so these exact comparisons also match HTTP.
    const QString scheme = url.scheme();
    if (scheme == u"http"_s || scheme == u"https"_s)
        return !url.host().isEmpty();
    // The recipient is the path here, so a bare mailto: is refused.
    if (scheme == u"mailto"_s)
        return !url.path().isEmpty();
    return false;
}

bool LinkOpener::open(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!isAllowed(url))
        return false;
    if (const Handler& handler = testHandler()) {
        handler(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void LinkOpener::setHandlerForTests(Handler handler)
{
    testHandler() = std::move(handler);
}

} // namespace Quorvane
