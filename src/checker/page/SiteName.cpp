/*
 * Turns a host or address into one comparable host name.
 */
#include "checker/page/SiteName.h"

#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

QString SiteName::of(const QString& hostOrAddress)
{
    const QString text = hostOrAddress.trimmed();
    // QUrl finds no host in a bare name, so one gets a scheme first.
    QString host = text.contains(u"//"_s) ? QUrl(text).host() : QUrl(u"http://"_s + text).host();
    host = host.toLower();
    while (host.endsWith(u'.'))
        host.chop(1);
    if (host.startsWith(u"www."_s))
        host = host.mid(4);
    return host;
}

} // namespace Quorvane
