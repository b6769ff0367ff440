#include "checker/render/ChromiumFlags.h"

#include <QProcessEnvironment>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// The proxy of the environment for the page's scheme, as libcurl would read it.
QString environmentProxy(const QUrl& page)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString scheme = page.scheme().toLower();
    for (const QString& name :
         {scheme + u"_proxy"_s, (scheme + u"_proxy"_s).toUpper(), u"all_proxy"_s, u"ALL_PROXY"_s}) {
        // libcurl ignores HTTP_PROXY in capitals, as a CGI program's environment may set it.
        if (name == u"HTTP_PROXY"_s)
            continue;
        const QString value = environment.value(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The proxy script's form of a proxy address: "PROXY host:port", "HTTPS ...", "SOCKS5 ...".
QString ruleOf(const QString& proxy)
{
    const QUrl url = QUrl::fromUserInput(proxy.contains(u"://"_s) ? proxy : u"http://"_s + proxy);
    const QString scheme = url.scheme().toLower();
    const QString keyword = scheme == u"https"_s ? u"HTTPS"_s
            : scheme.startsWith(u"socks"_s)      ? u"SOCKS5"_s
                                                 : u"PROXY"_s;
    const int port = url.port(scheme == u"https"_s ? 443 : 1080);
    return u"%1 %2:%3"_s.arg(keyword, url.host()).arg(port);
}

// A text as a JavaScript string literal; host names hold nothing that needs more.
QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s);
    return u"\""_s + escaped + u"\""_s;
}
} // namespace

QStringList ChromiumFlags::arguments(const Page& page, const ClientSettings& client)
{
    const QString host = page.address.host().toLower();
    const QString script = proxyScript(host, proxyRule(page.address, client), page.closedPort);
    QStringList all = {
            u"--headless"_s,
            u"--disable-gpu"_s,
            u"--disable-dev-shm-usage"_s,
            u"--user-data-dir="_s + page.profile,
            u"--no-first-run"_s,
            u"--no-default-browser-check"_s,
            u"--disable-background-networking"_s,
            u"--disable-component-update"_s,
            u"--disable-sync"_s,
            u"--metrics-recording-only"_s,
            u"--disable-default-apps"_s,
            u"--disable-extensions"_s,
            u"--disable-breakpad"_s,
            u"--disable-domain-reliability"_s,
            u"--no-pings"_s,
            u"--user-agent="_s + client.userAgent,
            u"--host-resolver-rules="_s + resolverRules(host),
            u"--proxy-pac-url=data:application/x-ns-proxy-autoconfig;base64,"_s
                    + QString::fromLatin1(script.toUtf8().toBase64()),
            // Timers run on the browser's own clock, as fast as the page lets them; after this
            // much of it, or once loading has taken settle of real time, the document is
            // written out as it stands.
            u"--virtual-time-budget=%1"_s.arg(page.settle.count()),
            u"--timeout=%1"_s.arg(page.settle.count()),
            u"--dump-dom"_s,
    };
    if (page.withoutSandbox)
        all.append(u"--no-sandbox"_s);
    all.append(page.address.toString(QUrl::FullyEncoded));
    return all;
}

QString ChromiumFlags::clientFault(const ClientSettings& client)
{
    if (client.proxy == ClientSettings::Proxy::Given && !client.proxyUser.isEmpty())
        return u"the browser cannot be given the proxy's user name and password"_s;
    return {};
}

QString ChromiumFlags::proxyRule(const QUrl& page, const ClientSettings& client)
{
    switch (client.proxy) {
    case ClientSettings::Proxy::None:
        break;
    case ClientSettings::Proxy::Environment:
        if (const QString proxy = environmentProxy(page); !proxy.isEmpty())
            return ruleOf(proxy);
        break;
    case ClientSettings::Proxy::Given:
        return ruleOf(client.proxyUrl);
    }
    return u"DIRECT"_s;
}

QString ChromiumFlags::proxyScript(const QString& host, const QString& rule, quint16 closedPort)
{
    return u"function FindProxyForURL(url, host) { return host == %1 ? \"%2\" : "
           u"\"PROXY 127.0.0.1:%3\"; }"_s.arg(quoted(host), rule)
                   .arg(closedPort);
}

// The rules apply to addresses as well as names: a script from 127.0.0.1 on a page of another
// host finds nothing, so no page can reach the services of the user's own machine. (The proxy
// script does not catch loopback addresses: Chromium never sends them to a proxy.)
QString ChromiumFlags::resolverRules(const QString& host)
{
    return u"MAP * ~NOTFOUND, EXCLUDE %1"_s.arg(host);
}

} // namespace Quorvane
