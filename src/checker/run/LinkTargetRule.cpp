#include "checker/run/LinkTargetRule.h"

#include "checker/page/SiteName.h"

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {

int defaultPort(const QUrl& url)
{
    return url.scheme() == u"https"_s ? 443 : 80;
}

// The port a site is reached at; 0 for a scheme's default one.
int portOf(const QUrl& url)
{
    const int port = url.port(defaultPort(url));
    return port == defaultPort(url) ? 0 : port;
}

// Whether a host is an address literal of this machine or a private, shared or link-local
// network.
bool isPrivateLiteral(const QString& host)
{
    QString bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    // Qt Network's QHostAddress would read these, but the checker does not link it: an IPv4
    // literal is read here, an IPv6 one is private when loopback, link-local or unique-local.
    const QStringList parts = bare.split(u'.');
    if (parts.size() == 4) {
        quint32 a = 0;
        for (const QString& part : parts) {
            bool ok = false;
            const uint value = part.toUInt(&ok);
            if (!ok || value > 255)
                return false;
            a = a << 8 | value;
        }
        const auto in
                = [a](quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x00000000, 8) || in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12)
                || in(0xC0A80000, 16) || in(0x64400000, 10) || in(0xA9FE0000, 16);
    }
    const QString lower = bare.toLower();
    return lower == u"::1"_s || lower.startsWith(u"fe8"_s) || lower.startsWith(u"fe9"_s)
            || lower.startsWith(u"fea"_s) || lower.startsWith(u"feb"_s) || lower.startsWith(u"fc"_s)
            || lower.startsWith(u"fd"_s);
}

} // namespace

QString LinkTargetRule::refusal(const QUrl& target, const QList<QUrl>& sites)
{
    const QString site = SiteName::of(target.host());
    bool sameHost = false;
    for (const QUrl& each : sites) {
        if (SiteName::of(each.host()) != site)
            continue;
        sameHost = true;
        if (portOf(each) == portOf(target))
            return {};
    }
    if (!sameHost)
        return u"not fetched: not a site looked for"_s;
    return u"not fetched: port %1 is not the site's"_s.arg(target.port(defaultPort(target)));
}

bool LinkTargetRule::mayReachPrivate(const QUrl& target)
{
    const QString host = target.host().toLower();
    return host == u"localhost"_s || host.endsWith(u".localhost"_s) || isPrivateLiteral(host);
}

} // namespace Quorvane
