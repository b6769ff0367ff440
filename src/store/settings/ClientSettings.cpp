#include "store/settings/ClientSettings.h"

#include "text/Version.h"

#include <QUrl>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
constexpr qsizetype kMaxUserAgentLength = 512;
constexpr qsizetype kMaxHeaderLength = 4096;

// Control characters would end a header line early and start another one.
bool hasControlCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// An HTTP field name: one or more token characters (RFC 9110, section 5.6.2).
bool isFieldName(QStringView name)
{
    static const QString kSpecials = u"!#$%&'*+-.^_`|~"_s;
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || kSpecials.contains(c);
    });
}
} // namespace

QString ClientSettings::ownUserAgent()
{
    return u"Quorvane/"_s + version();
}

QString ClientSettings::userAgentFault(const QString& userAgent)
{
    if (userAgent.trimmed().isEmpty())
        return u"the user agent is empty"_s;
    if (userAgent.size() > kMaxUserAgentLength)
        return u"the user agent is longer than %1 characters"_s.arg(kMaxUserAgentLength);
    if (hasControlCharacter(userAgent))
        return u"the user agent contains control characters"_s;
    return {};
}

QString ClientSettings::headerFault(const QString& header)
{
    const qsizetype colon = header.indexOf(u':');
    if (colon < 0 || !isFieldName(QStringView(header).first(colon)))
        return u"'%1' is not a header line of the form 'Name: value'"_s.arg(header);
    if (header.size() > kMaxHeaderLength)
        return u"the header line is longer than %1 characters"_s.arg(kMaxHeaderLength);
    if (hasControlCharacter(header))
        return u"the header line '%1' contains control characters"_s.arg(header.first(colon));
    const QString name = header.first(colon).toLower();
    // Both decide where the request goes or how its body is read; the program sets them.
    if (name == u"host"_s || name == u"content-length"_s || name == u"transfer-encoding"_s)
        return u"the %1 header cannot be set"_s.arg(header.first(colon));
    return {};
}

QString ClientSettings::proxyUrlFault(const QString& url)
{
    if (hasControlCharacter(url) || url.contains(u' '))
        return u"the proxy address contains blanks or control characters"_s;
    const QUrl parsed(url, QUrl::StrictMode);
    static const QStringList kSchemes = {u"http"_s, u"https"_s, u"socks5"_s, u"socks5h"_s};
    if (!parsed.isValid() || parsed.host().isEmpty())
        return u"the proxy address is not of the form scheme://host:port"_s;
    if (!kSchemes.contains(parsed.scheme()))
        return u"the proxy address must begin with http://, https://, socks5:// or socks5h://"_s;
    if (!parsed.userInfo().isEmpty())
        return u"the proxy address holds a user name: give it and the password apart"_s;
    return {};
}

QString ClientSettings::renderWord(Render render)
{
    switch (render) {
    case Render::Never:
        return u"never"_s;
    case Render::WhereNeeded:
        return u"auto"_s;
    case Render::Always:
        return u"always"_s;
    }
    return {};
}

std::optional<ClientSettings::Render> ClientSettings::renderOf(QStringView word)
{
    for (const Render render : {Render::Never, Render::WhereNeeded, Render::Always}) {
        if (word.trimmed().compare(renderWord(render), Qt::CaseInsensitive) == 0)
            return render;
    }
    return std::nullopt;
}

QStringList ClientSettings::faults() const
{
    QStringList found;
    if (const QString fault = userAgentFault(userAgent); !fault.isEmpty())
        found.append(fault);
    if (proxy == Proxy::Given) {
        if (const QString fault = proxyUrlFault(proxyUrl); !fault.isEmpty())
            found.append(fault);
    }
    if (hasControlCharacter(proxyUser) || hasControlCharacter(proxyPassword))
        found.append(u"the proxy user name or password contains control characters"_s);
    for (const QString& header : headers) {
        if (const QString fault = headerFault(header); !fault.isEmpty())
            found.append(fault);
    }
    if (connectionsPerHost < 1 || connectionsPerHost > kMaxConnectionsPerHost)
        found.append(u"connections per host must be 1 to %1"_s.arg(kMaxConnectionsPerHost));
    if (hostPause.count() < 0 || hostPause > kMaxHostPause)
        found.append(
                u"the pause per host must be 0 to %1 seconds"_s.arg(kMaxHostPause.count() / 1000));
    if (renderLimit.count() <= 0 || renderLimit > kMaxRenderLimit)
        found.append(u"the render limit must be more than 0 and at most %1 seconds"_s.arg(
                kMaxRenderLimit.count() / 1000));
    return found;
}

} // namespace Quorvane
