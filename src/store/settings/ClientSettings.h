#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <optional>

namespace Quorvane {

// How pages are asked for: the HTTP client's settings a user may change, in quorvane.ini (see
// Settings) or for one run of the tool. The defaults are the program's classic client: HTTP/1.0,
// the old browser's user agent, no proxy, no extra headers, two connections to one host.
struct ClientSettings {
    enum class Proxy {
        None,        // straight to every site, whatever the environment says
        Environment, // http_proxy, https_proxy, all_proxy and no_proxy, as libcurl reads them
        Given        // proxyUrl, with proxyUser and proxyPassword when they are set
    };
    enum class HttpVersion {
        Http10,
        Newest // whatever libcurl offers: HTTP/2 over TLS where the site has it, else HTTP/1.1
    };
    // When a page is loaded in a browser engine, its scripts run, before it is judged.
    enum class Render {
        Never,
        WhereNeeded, // when the page as sent lacks the texts or the link and holds scripts
        Always       // every page that holds scripts, even when the page as sent passes
    };

    static constexpr QStringView kClassicUserAgent
            = u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT";
    static constexpr QStringView kBrowserUserAgent
            = u"Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";
    static constexpr int kMaxConnectionsPerHost = 16;
    static constexpr std::chrono::milliseconds kMaxHostPause{60000};
    static constexpr std::chrono::milliseconds kMaxRenderLimit{300000};
    // The environment variable that overrides the render setting: never, auto or always.
    static constexpr QStringView kRenderVariable = u"QUORVANE_RENDER";

    // The program's own user agent, "Quorvane/" and its version.
    static QString ownUserAgent();

    QString userAgent = kClassicUserAgent.toString();
    Proxy proxy = Proxy::None;
    QString proxyUrl; // scheme http, https, socks5 or socks5h, host and port; no credentials
    QString proxyUser;
    QString proxyPassword; // never printed or shown
    QStringList headers;   // extra request header lines, "Name: value"
    int connectionsPerHost = 2;
    std::chrono::milliseconds hostPause{0}; // between the starts of two requests to one host
    HttpVersion httpVersion = HttpVersion::Http10;
    Render render = Render::WhereNeeded;
    std::chrono::milliseconds renderLimit{20000}; // longest render of one page
    // As root, Chromium's sandbox cannot start: it renders only when this allows it without.
    bool renderWithoutSandbox = false;
    QString renderProgram; // the browser; empty for chromium on the PATH

    // "never", "auto", "always", and back; an unknown word gives nothing.
    static QString renderWord(Render render);
    static std::optional<Render> renderOf(QStringView word);
    // Each page is looked at once more as Googlebot asks for it (see kCrawlerUserAgent), to
    // tell a link shown only to people or only to search engines. Off: no request more.
    bool crawlerLook = false;
    static constexpr QStringView kCrawlerUserAgent
            = u"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)";

    // Why a value cannot be used, or an empty text when it can. Nothing is sent before these
    // have passed, so no text from a settings file or a command line reaches a request line or
    // another header.
    static QString userAgentFault(const QString& userAgent);
    static QString headerFault(const QString& header);
    static QString proxyUrlFault(const QString& url);
    // Every fault of the settings, one per setting.
    QStringList faults() const;

    bool operator==(const ClientSettings&) const = default;
};

} // namespace Quorvane
