#include "cli/ClientOptions.h"

#include "cli/commands/Invocation.h"

#include <QUrl>
#include <cmath>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
QString headerName(const QString& header)
{
    return header.left(header.indexOf(u':')).trimmed().toLower();
}
} // namespace

const CommandOption ClientOptions::kUserAgent{
        .name = u"user-agent"_s,
        .valueName = u"UA"_s,
        .text = u"send UA as the user agent; classic, browser and own name the offered ones"_s};
const CommandOption ClientOptions::kProxy{
        .name = u"proxy"_s,
        .valueName = u"PROXY"_s,
        .text = u"none, environment, or an address (http, https, socks5) with any credentials "
                u"(kept off the command line: proxy_user, proxy_password in quorvane.ini)"_s};
const CommandOption ClientOptions::kHeader{
        .name = u"header"_s,
        .valueName = u"LINE"_s,
        .text = u"send the request header 'Name: value' too (repeatable)"_s,
        .repeatable = true};
const CommandOption ClientOptions::kPerHost{.name = u"per-host"_s,
                                            .valueName = u"N"_s,
                                            .text
                                            = u"at most N connections to one host, 1 to 16"_s};
const CommandOption ClientOptions::kHostPause{
        .name = u"host-pause"_s,
        .valueName = u"SECONDS"_s,
        .text = u"pause between two requests to one host, 0 to 60"_s};

const CommandOption ClientOptions::kRender{
        .name = u"render"_s,
        .valueName = u"MODE"_s,
        .text = u"never, auto or always: load pages built by scripts in Chromium"_s};

ClientOptions ClientOptions::given(const Invocation& call)
{
    return {call.given(kUserAgent), call.given(kProxy),     call.values(kHeader),
            call.given(kPerHost),   call.given(kHostPause), call.given(kRender)};
}

QString ClientOptions::applyTo(ClientSettings& client) const
{
    if (userAgent) {
        if (*userAgent == u"classic"_s)
            client.userAgent = ClientSettings::kClassicUserAgent.toString();
        else if (*userAgent == u"browser"_s)
            client.userAgent = ClientSettings::kBrowserUserAgent.toString();
        else if (*userAgent == u"own"_s)
            client.userAgent = ClientSettings::ownUserAgent();
        else if (const QString fault = ClientSettings::userAgentFault(*userAgent); !fault.isEmpty())
            return u"--user-agent: "_s + fault;
        else
            client.userAgent = *userAgent;
    }
    for (const QString& header : headers) {
        if (const QString fault = ClientSettings::headerFault(header); !fault.isEmpty())
            return u"--header: "_s + fault;
        client.headers.removeIf(
                [&](const QString& kept) { return headerName(kept) == headerName(header); });
        client.headers.append(header);
    }
    if (render) {
        const std::optional<ClientSettings::Render> mode = ClientSettings::renderOf(*render);
        if (!mode)
            return u"--render: '%1' is not never, auto or always"_s.arg(*render);
        client.render = *mode;
    }
    if (const QString fault = applyProxy(client); !fault.isEmpty())
        return fault;
    return applyPoliteness(client);
}

// An address may carry the credentials (http://user:password@proxy:3128); they are taken out of
// it, so that the address can be shown. Without them the file's credentials stay.
QString ClientOptions::applyProxy(ClientSettings& client) const
{
    if (!proxy)
        return {};
    if (*proxy == u"none"_s) {
        client.proxy = ClientSettings::Proxy::None;
        return {};
    }
    if (*proxy == u"environment"_s) {
        client.proxy = ClientSettings::Proxy::Environment;
        return {};
    }
    QUrl url(*proxy, QUrl::StrictMode);
    const QString user = url.userName(QUrl::FullyDecoded);
    const QString password = url.password(QUrl::FullyDecoded);
    url.setUserInfo({});
    const QString address = url.toString();
    if (const QString fault = ClientSettings::proxyUrlFault(address);
        !url.isValid() || !fault.isEmpty())
        return u"--proxy: "_s
                + (fault.isEmpty() ? u"the proxy address is not of the form scheme://host:port"_s
                                   : fault);
    client.proxy = ClientSettings::Proxy::Given;
    client.proxyUrl = address;
    if (!user.isEmpty()) {
        client.proxyUser = user;
        client.proxyPassword = password;
    }
    return {};
}

QString ClientOptions::applyPoliteness(ClientSettings& client) const
{
    if (perHost) {
        bool numeric = false;
        const int count = perHost->toInt(&numeric);
        if (!numeric || count < 1 || count > ClientSettings::kMaxConnectionsPerHost)
            return u"--per-host takes a number from 1 to %1"_s.arg(
                    ClientSettings::kMaxConnectionsPerHost);
        client.connectionsPerHost = count;
    }
    if (hostPause) {
        bool numeric = false;
        const double seconds = hostPause->toDouble(&numeric);
        const double most = double(ClientSettings::kMaxHostPause.count()) / 1000;
        if (!numeric || !std::isfinite(seconds) || seconds < 0 || seconds > most)
            return u"--host-pause takes a number of seconds from 0 to %1"_s.arg(most);
        client.hostPause = std::chrono::milliseconds(std::llround(seconds * 1000));
    }
    return {};
}

} // namespace Quorvane
