#include "checker/fetch/PageRequest.h"

#include "checker/fetch/PartnerAddress.h"

#include "text/QvError.h"

#include <QDateTime>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Quorvane {

using namespace Qt::StringLiterals;
using std::chrono::steady_clock;

namespace {

constexpr char kAllowedProtocols[] = "http,https";
constexpr char kAccept[] = "Accept: text/html, */*";
// Of an error answer's body only this much is kept: enough to tell a challenge page.
constexpr qsizetype kKeptErrorBody = 64 * 1024;

template <typename Value>
void setOption(CURL* handle, CURLoption option, Value value)
{
    const CURLcode result = curl_easy_setopt(handle, option, value);
    if (result != CURLE_OK)
        throw QvError(u"could not configure the HTTP client: %1"_s.arg(
                QString::fromUtf8(curl_easy_strerror(result))));
}

QString durationText(std::chrono::milliseconds duration)
{
    if (duration.count() % 1000 == 0)
        return u"%1 s"_s.arg(duration.count() / 1000);
    return u"%1 ms"_s.arg(duration.count());
}

PageRequest::Transfer& transferOf(void* user)
{
    return *static_cast<PageRequest::Transfer*>(user);
}

bool isSuccess(long status)
{
    return status >= 200 && status <= 299;
}

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    PageRequest::Transfer& transfer = transferOf(user);
    const size_t bytes = size * count;
    if (!isSuccess(transfer.status) && transfer.body.size() + qint64(bytes) > kKeptErrorBody) {
        transfer.errorBodyCut = true;
        return 0;
    }
    if (transfer.firstBytes > 0 && transfer.body.size() + qint64(bytes) > transfer.firstBytes) {
        // As much as is wanted; the transfer ends here.
        const qint64 wanted = transfer.firstBytes - transfer.body.size();
        if (transfer.budget)
            transfer.budget->held += wanted;
        transfer.body.append(data, qsizetype(wanted));
        transfer.bodyCut = true;
        return 0;
    }
    if (transfer.body.size() + qint64(bytes) > transfer.limits.maxPageBytes) {
        transfer.failure = u"page too large"_s;
        return 0; // anything short of "bytes" makes libcurl stop with a write error
    }
    if (transfer.budget) {
        if (!transfer.mayPassBudget && !transfer.budget->hasRoomFor(qint64(bytes))) {
            // libcurl keeps these bytes and hands them over again once the fetcher resumes it.
            transfer.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        transfer.budget->held += qint64(bytes);
    }
    transfer.body.append(data, qsizetype(bytes));
    transfer.lastData = steady_clock::now();
    return bytes;
}

// Whether an IPv4 address (in host order) is public: not this host's (0/8, 127/8), not of a
// private (10/8, 172.16/12, 192.168/16), shared (100.64/10) or link-local (169.254/16) network,
// not multicast or reserved (224/3).
bool isPublicV4(quint32 a)
{
    const auto in
            = [a](quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    return !(in(0x00000000, 8) || in(0x7F000000, 8) || in(0x0A000000, 8) || in(0xAC100000, 12)
             || in(0xC0A80000, 16) || in(0x64400000, 10) || in(0xA9FE0000, 16)
             || in(0xE0000000, 3));
}

// Whether an IPv6 address is public: not unspecified or loopback, not unique-local (fc00::/7),
// link-local or site-local (fe80::/9), not multicast (ff00::/8); a mapped IPv4 one as that.
bool isPublicV6(const in6_addr& address)
{
    const unsigned char* b = address.s6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address) || IN6_IS_ADDR_V4COMPAT(&address))
        return isPublicV4(quint32(b[12]) << 24 | quint32(b[13]) << 16 | quint32(b[14]) << 8
                          | quint32(b[15]));
    return !(IN6_IS_ADDR_UNSPECIFIED(&address) || IN6_IS_ADDR_LOOPBACK(&address)
             || (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0x80) == 0x80) || b[0] == 0xFF);
}

// Whether a connection to this address stays off this machine and off private networks.
bool isPublic(const sockaddr& address)
{
    if (address.sa_family == AF_INET)
        return isPublicV4(ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr));
    if (address.sa_family == AF_INET6)
        return isPublicV6(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
    return false;
}

// Opens each connection's socket, unless the fetch may only reach public addresses and this one
// is not.
curl_socket_t openSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    PageRequest::Transfer& transfer = transferOf(user);
    if (transfer.publicOnly && !isPublic(address->addr)) {
        transfer.failure = u"not fetched: an address on this machine or a private network"_s;
        return CURL_SOCKET_BAD;
    }
    const curl_socket_t opened
            = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (opened != CURL_SOCKET_BAD) {
        // From here the server owes the handshake: its silence counts.
        transfer.connecting = true;
        transfer.lastData = steady_clock::now();
        transfer.watchedSocket = opened;
        transfer.socketBytes = 0;
    }
    return opened;
}

// The bytes a TCP socket has received, as the system counts them; 0 when it cannot tell.
quint64 bytesReceived(int socket)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0
        || size < socklen_t(offsetof(tcp_info, tcpi_bytes_received)
                            + sizeof info.tcpi_bytes_received))
        return 0;
    return info.tcpi_bytes_received;
}

// Any byte the connection received since the last look is data, even in the middle of a header
// line or of the handshake.
void noteBytesReceived(PageRequest::Transfer& transfer)
{
    curl_socket_t active = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(transfer.handle, CURLINFO_ACTIVESOCKET, &active) != CURLE_OK
        || active == CURL_SOCKET_BAD)
        active = transfer.watchedSocket;
    if (active == CURL_SOCKET_BAD)
        return;
    const quint64 bytes = bytesReceived(active);
    if (active != transfer.watchedSocket) {
        // A connection kept from an earlier fetch: what it received before is not this answer.
        transfer.watchedSocket = active;
        transfer.socketBytes = bytes;
        return;
    }
    if (bytes > transfer.socketBytes) {
        transfer.socketBytes = bytes;
        transfer.lastData = steady_clock::now();
    }
}

// Called once a connection is ready, right before each request (the first and every redirect's)
// goes out: from here on the server owes an answer.
int noteRequestSent(void* user, char*, char*, int, int)
{
    PageRequest::Transfer& transfer = transferOf(user);
    transfer.requestSent = true;
    transfer.lastData = steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

long statusOf(QByteArrayView statusLine)
{
    // "HTTP/1.1 302 Found": the number after the first blank.
    const qsizetype blank = statusLine.indexOf(' ');
    return blank < 0 ? 0
                     : statusLine.sliced(blank + 1)
                               .first(qMin<qsizetype>(3, statusLine.size() - blank - 1))
                               .toLong();
}

bool isRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The value of a header line when it is the named header, or a null view.
QByteArrayView headerValue(QByteArrayView line, QByteArrayView name)
{
    if (line.size() <= name.size() || line.at(name.size()) != ':'
        || qstrnicmp(line.data(), name.data(), size_t(name.size())) != 0)
        return {};
    return line.sliced(name.size() + 1).trimmed();
}

// Keeps the headers the page's judgement reads. Their length is bounded by libcurl's limit on
// a header line.
void noteKeptHeader(QByteArrayView line, PageRequest::Transfer& transfer)
{
    transfer.wall.note(line);
    if (!headerValue(line, "via").isNull())
        transfer.via = true;
    if (const QByteArrayView retryAfter = headerValue(line, "retry-after"); !retryAfter.isNull())
        transfer.retryAfter
                = retryAfter.first(qMin<qsizetype>(retryAfter.size(), 64)).toByteArray();
    if (const QByteArrayView type = headerValue(line, "content-type"); !type.isNull())
        transfer.contentType = type.toByteArray();
    if (const QByteArrayView robots = headerValue(line, "x-robots-tag");
        !robots.isNull() && transfer.robotsTag.size() < 4096)
        transfer.robotsTag += (transfer.robotsTag.isEmpty() ? "" : "\n") + robots.toByteArray();
}

// Called once per complete header line, the blank line that ends a block included.
size_t noteHeader(char* data, size_t size, size_t count, void* user)
{
    PageRequest::Transfer& transfer = transferOf(user);
    const QByteArrayView line(data, qsizetype(size * count));
    if (line.startsWith("HTTP/")) {
        transfer.headersComplete = false;
        transfer.status = statusOf(line);
        transfer.redirectStatus = isRedirectStatus(transfer.status);
        transfer.redirectLocation = false;
        transfer.wall = {};
        transfer.via = false;
        transfer.retryAfter.clear();
        transfer.contentType.clear();
        transfer.robotsTag.clear();
    } else if (line == "\r\n" || line == "\n") {
        transfer.headersComplete = true;
        // A redirect that is followed next waits for a connection of its own before its
        // request goes out; that wait is not the server's silence.
        if (transfer.redirectStatus && transfer.redirectLocation)
            transfer.requestSent = transfer.connecting = false;
    } else if (line.size() > 9 && qstrnicmp(line.data(), "location:", 9) == 0) {
        transfer.redirectLocation = true;
    } else {
        noteKeptHeader(line, transfer);
    }
    transfer.lastData = steady_clock::now();
    return size * count;
}

// libcurl calls this about once a second while a transfer is idle, and more often while
// data flows, which is what lets a silent server be given up.
int watchSilence(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    PageRequest::Transfer& transfer = transferOf(user);
    // A transfer paused for the budget is not waiting for the server.
    if ((!transfer.requestSent && !transfer.connecting) || transfer.paused)
        return 0;
    noteBytesReceived(transfer);
    if (steady_clock::now() - transfer.lastData < transfer.limits.silenceTimeout)
        return 0;
    transfer.failure = u"timed out after %1 without data"_s.arg(
            durationText(transfer.limits.silenceTimeout));
    transfer.silent = true;
    return 1;
}

// The standard reason phrase of an HTTP status, or an empty text for a status without one.
QString reasonPhrase(long status)
{
    struct Phrase {
        long status;
        QStringView text;
    };
    static constexpr Phrase kPhrases[] = {
            {100, u"Continue"},
            {101, u"Switching Protocols"},
            {200, u"OK"},
            {201, u"Created"},
            {202, u"Accepted"},
            {203, u"Non-Authoritative Information"},
            {204, u"No Content"},
            {205, u"Reset Content"},
            {206, u"Partial Content"},
            {300, u"Multiple Choices"},
            {301, u"Moved Permanently"},
            {302, u"Found"},
            {303, u"See Other"},
            {304, u"Not Modified"},
            {305, u"Use Proxy"},
            {307, u"Temporary Redirect"},
            {308, u"Permanent Redirect"},
            {400, u"Bad Request"},
            {401, u"Unauthorized"},
            {402, u"Payment Required"},
            {403, u"Forbidden"},
            {404, u"Not Found"},
            {405, u"Method Not Allowed"},
            {406, u"Not Acceptable"},
            {407, u"Proxy Authentication Required"},
            {408, u"Request Timeout"},
            {409, u"Conflict"},
            {410, u"Gone"},
            {411, u"Length Required"},
            {412, u"Precondition Failed"},
            {413, u"Content Too Large"},
            {414, u"URI Too Long"},
            {415, u"Unsupported Media Type"},
            {416, u"Range Not Satisfiable"},
            {417, u"Expectation Failed"},
            {421, u"Misdirected Request"},
            {422, u"Unprocessable Content"},
            {425, u"Too Early"},
            {426, u"Upgrade Required"},
            {428, u"Precondition Required"},
            {429, u"Too Many Requests"},
            {431, u"Request Header Fields Too Large"},
            {451, u"Unavailable For Legal Reasons"},
            {500, u"Internal Server Error"},
            {501, u"Not Implemented"},
            {502, u"Bad Gateway"},
            {503, u"Service Unavailable"},
            {504, u"Gateway Timeout"},
            {505, u"HTTP Version Not Supported"},
            {511, u"Network Authentication Required"},
    };
    const auto found = std::ranges::find(kPhrases, status, &Phrase::status);
    return found == std::end(kPhrases) ? QString() : found->text.toString();
}

QString statusText(long status)
{
    const QString phrase = reasonPhrase(status);
    return phrase.isEmpty() ? u"HTTP %1"_s.arg(status) : u"HTTP %1 %2"_s.arg(status).arg(phrase);
}

// A certificate refused, in the words of its cause as libcurl's detail gives it (OpenSSL's).
QString certificateReason(const QByteArray& detail)
{
    const QByteArray lower = detail.toLower();
    if (lower.contains("self-signed") || lower.contains("self signed"))
        return u"bad certificate: self-signed"_s;
    if (lower.contains("expired"))
        return u"bad certificate: expired"_s;
    if (lower.contains("not yet valid"))
        return u"bad certificate: not yet valid"_s;
    if (lower.contains("host name") || lower.contains("subject name"))
        return u"bad certificate: made out for another host name"_s;
    if (lower.contains("issuer") || lower.contains("unknown ca"))
        return u"bad certificate: issued by an unknown authority"_s;
    return {};
}

QString curlReason(CURL* handle, CURLcode code, const PageRequest::Transfer& transfer)
{
    const QByteArray detail(transfer.errorDetail);
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        if (const QString reason = certificateReason(detail); !reason.isEmpty())
            return reason;
        break;
    case CURLE_OUT_OF_MEMORY: // what libcurl answers a header line beyond its limit with
        return u"response header too large"_s;
    case CURLE_RECV_ERROR: {
        // libcurl's limit on the whole head ("Too large response headers").
        const QByteArray lower = detail.toLower();
        if (lower.contains("header") && (lower.contains("large") || lower.contains("max")))
            return u"response header too large"_s;
        break;
    }
    case CURLE_OPERATION_TIMEDOUT:
        return u"timed out after %1"_s.arg(durationText(transfer.limits.totalTimeout));
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"could not resolve host"_s;
    case CURLE_TOO_MANY_REDIRECTS:
        return u"too many redirects"_s;
    case CURLE_UNSUPPORTED_PROTOCOL:
        // libcurl takes an answer without a status line for HTTP/0.9, which it refuses, and one
        // whose status line it cannot read for another version; its own words name a protocol
        // the answer never had.
        if (detail.contains("HTTP/0.9") || detail.contains("HTTP version in response"))
            return u"not an HTTP answer (no status line)"_s;
        break;
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            return u"connection refused"_s;
        break;
    }
    default:
        break;
    }
    return QString::fromUtf8(curl_easy_strerror(code));
}

// Failures that come and go: the connection was reset or cut, or the server fell silent or was
// too slow. A refused connection or a name that does not resolve is not among them, nor an
// answer libcurl could not read (a broken chunk, a head too large), which libcurl reports as a
// receive error too, but without an error of the system's.
bool isTransient(CURL* handle, CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return true;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: {
        long osError = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
        return osError == ECONNRESET || osError == EPIPE || osError == ETIMEDOUT;
    }
    default:
        return false;
    }
}

// Answers that may be gone on the next try: the server's own trouble, or too many requests.
bool isTransientStatus(long status)
{
    return status == 429 || (status >= 500 && status <= 599);
}

// A page that is no longer there.
bool isGoneStatus(long status)
{
    return status == 404 || status == 410;
}

// Statuses with which sites turn away clients they take for robots.
bool isWallStatus(long status)
{
    return status == 401 || status == 403 || status == 429 || status == 503;
}

// Whether an error answer's body is one of the browser checks that bot walls show (the pages of
// the common services, which say what they do in a few stock phrases and names).
bool looksLikeBrowserCheck(QByteArrayView body)
{
    static constexpr QByteArrayView kMarks[] = {
            "cf-browser-verification",
            "challenge-platform",
            "cf_chl_",
            "just a moment...",
            "checking your browser",
            "attention required! | cloudflare",
            "ddos protection by",
            "enable javascript and cookies to continue",
            "captcha",
    };
    const QByteArray lower
            = body.first(qMin<qsizetype>(body.size(), kKeptErrorBody)).toByteArray().toLower();
    return std::ranges::any_of(kMarks, [&](QByteArrayView mark) { return lower.contains(mark); });
}

// The pause a Retry-After value asks for: delay seconds or an HTTP date (RFC 9110, 10.2.3).
std::optional<std::chrono::milliseconds> retryAfterOf(const QByteArray& value)
{
    if (value.isEmpty())
        return std::nullopt;
    bool numeric = false;
    const qint64 seconds = value.toLongLong(&numeric);
    if (numeric)
        return seconds < 0 ? std::nullopt
                           : std::optional(std::chrono::milliseconds(
                                   qMin<qint64>(seconds, 365LL * 24 * 3600) * 1000));
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
    if (!when.isValid())
        return std::nullopt;
    return std::chrono::milliseconds(
            qMax<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when)));
}

// "the site is down for maintenance (HTTP 503 Service Unavailable; it asks to be tried again in
// 120 s)".
QString maintenanceReason(long status, const QByteArray& retryAfter)
{
    QString reason = u"the site is down for maintenance ("_s + statusText(status);
    if (const std::optional<std::chrono::milliseconds> pause = retryAfterOf(retryAfter))
        reason += u"; it asks to be tried again in %1 s"_s.arg(
                std::chrono::ceil<std::chrono::seconds>(*pause).count());
    return reason + u')';
}

QString blockedReason(long status)
{
    const QString by = isWallStatus(status) ? QString::number(status) : u"challenge"_s;
    return kBlockedReasonStart.toString() + by
            + u"): it may refuse automated checks; try another user agent"_s;
}

} // namespace

PageRequest::PageRequest(const QByteArray& address, const FetchLimits& limits,
                         const Options& options)
    : transfer_{limits}
    , handle_(newEasyHandle())
{
    transfer_.lastData = steady_clock::now();
    transfer_.handle = handle_.get();
    transfer_.firstBytes = options.firstBytes;
    transfer_.budget = options.budget;
    setOptions(options);
    // A user name or password written into the address is never sent: the request carries none.
    if (curl_easy_setopt(handle(), CURLOPT_URL, withoutCredentials(address).constData())
        != CURLE_OK)
        throw QvError(u"libcurl refused the address"_s);
}

PageRequest::~PageRequest()
{
    if (transfer_.budget)
        transfer_.budget->held -= transfer_.body.size();
}

void PageRequest::resume()
{
    if (!transfer_.paused)
        return;
    transfer_.paused = false;
    // The silence is measured from here: the server was not the one waiting.
    transfer_.lastData = steady_clock::now();
    curl_easy_pause(handle(), CURLPAUSE_CONT);
}

// Every request setting that does not depend on the address, and the callbacks.
void PageRequest::setOptions(const Options& options)
{
    CURL* handle = handle_.get();
    setOption(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    setOption(handle, CURLOPT_FOLLOWLOCATION, transfer_.limits.followRedirects ? 1L : 0L);
    setOption(handle, CURLOPT_MAXREDIRS, 15L);
    // Read as curl itself does, 16 KiB at a time: 1 KiB reads cost a page of tens of KB as many
    // system calls and wake-ups, which on a fast network was most of a run's time.
    setOption(handle, CURLOPT_BUFFERSIZE, 16384L);
    setOption(handle, CURLOPT_UPLOAD_BUFFERSIZE, 32768L);
    setOption(handle, CURLOPT_NOSIGNAL, 1L);
    // Error answers are told by their status after the transfer, once enough of the body was
    // read to tell a bot wall's challenge page from a plain error.
    setOption(handle, CURLOPT_TIMEOUT_MS, long(qMax<qint64>(1, options.timeout.count())));
    // No name cache: libcurl walks its whole cache at every new connection, which made a run over
    // thousands of hosts slower with every partner; each partner's host is looked up once anyway.
    setOption(handle, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
    if (options.freshConnection) {
        setOption(handle, CURLOPT_FRESH_CONNECT, 1L);
        setOption(handle, CURLOPT_FORBID_REUSE, 1L);
    }
    setClientOptions();

    void* transfer = &transfer_;
    setOption(handle, CURLOPT_ERRORBUFFER, transfer_.errorDetail);
    setOption(handle, CURLOPT_WRITEFUNCTION, writeBody);
    setOption(handle, CURLOPT_WRITEDATA, transfer);
    setOption(handle, CURLOPT_HEADERFUNCTION, noteHeader);
    setOption(handle, CURLOPT_HEADERDATA, transfer);
    setOption(handle, CURLOPT_XFERINFOFUNCTION, watchSilence);
    setOption(handle, CURLOPT_XFERINFODATA, transfer);
    setOption(handle, CURLOPT_NOPROGRESS, 0L);
    setOption(handle, CURLOPT_PREREQFUNCTION, noteRequestSent);
    setOption(handle, CURLOPT_PREREQDATA, transfer);
    // Through a proxy the sockets go to the proxy, which makes the connections itself.
    transfer_.publicOnly
            = options.publicOnly && transfer_.limits.client.proxy == ClientSettings::Proxy::None;
    setOption(handle, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    setOption(handle, CURLOPT_OPENSOCKETDATA, transfer);
}

// What the user may change: user agent, extra headers, proxy and HTTP version. Every value has
// passed ClientSettings' checks before a run starts.
void PageRequest::setClientOptions()
{
    CURL* handle = handle_.get();
    const ClientSettings& client = transfer_.limits.client;
    setOption(handle, CURLOPT_USERAGENT, client.userAgent.toUtf8().constData());
    setOption(handle, CURLOPT_HTTP_VERSION,
              client.httpVersion == ClientSettings::HttpVersion::Newest
                      ? long(CURL_HTTP_VERSION_2TLS)
                      : long(CURL_HTTP_VERSION_1_0));
    // The classic Accept replaces libcurl's own "Accept: */*" unless the user gives one.
    bool ownAccept = false;
    for (const QString& header : client.headers) {
        headers_.reset(curl_slist_append(headers_.release(), header.toUtf8().constData()));
        ownAccept = ownAccept || header.startsWith(u"accept:"_s, Qt::CaseInsensitive);
    }
    if (!ownAccept)
        headers_.reset(curl_slist_append(headers_.release(), kAccept));
    if (!headers_)
        throw QvError(u"could not configure the HTTP client: out of memory"_s);
    setOption(handle, CURLOPT_HTTPHEADER, headers_.get());
    switch (client.proxy) {
    case ClientSettings::Proxy::None:
        // An empty proxy also overrides http_proxy and friends.
        setOption(handle, CURLOPT_PROXY, "");
        break;
    case ClientSettings::Proxy::Environment:
        // libcurl reads http_proxy, https_proxy, all_proxy and no_proxy by itself; the settings'
        // user name and password go to that proxy as to a given one.
        setProxyCredentials(client);
        break;
    case ClientSettings::Proxy::Given:
        setOption(handle, CURLOPT_PROXY, client.proxyUrl.toUtf8().constData());
        // Everything goes through the proxy the user named; no_proxy belongs to the environment.
        setOption(handle, CURLOPT_NOPROXY, "");
        setProxyCredentials(client);
        break;
    }
}

void PageRequest::setProxyCredentials(const ClientSettings& client)
{
    if (client.proxyUser.isEmpty())
        return;
    setOption(handle(), CURLOPT_PROXYUSERNAME, client.proxyUser.toUtf8().constData());
    setOption(handle(), CURLOPT_PROXYPASSWORD, client.proxyPassword.toUtf8().constData());
}

PageRequest::Outcome PageRequest::finish(CURLcode code) const
{
    long status = 0;
    curl_easy_getinfo(handle(), CURLINFO_RESPONSE_CODE, &status);

    if (!transfer_.failure.isEmpty())
        return {FetchResult::failed(transfer_.failure, status), transfer_.silent, std::nullopt};
    // libcurl takes a connection closed in the middle of the headers for their end; the
    // connection was cut, as by a reset.
    if (code == CURLE_OK && !transfer_.headersComplete)
        return {FetchResult::failed(u"response headers cut short"_s, status), true, std::nullopt};
    if (code == CURLE_OK || code == CURLE_HTTP_RETURNED_ERROR
        || (code == CURLE_WRITE_ERROR && (transfer_.errorBodyCut || transfer_.bodyCut))) {
        const FetchResult result = answerResult(status);
        const bool again = !result.ok && isTransientStatus(status)
                && !(result.blocked
                     && (transfer_.wall.challenge || looksLikeBrowserCheck(transfer_.body)
                         || BotWall::isChallengePage(transfer_.body, transfer_.wall)));
        return {result, again, again ? retryAfterOf(transfer_.retryAfter) : std::nullopt};
    }
    return failedTransfer(code, status);
}

// The result of a transfer that got a whole answer: the page, a bot wall, or an error status.
FetchResult PageRequest::answerResult(long status) const
{
    if (const QString refusal = proxyRefusal(status); !refusal.isEmpty())
        return FetchResult::failed(refusal, status);
    if (isWall(status)) {
        FetchResult wall = FetchResult::failed(blockedReason(status), status);
        wall.blocked = true;
        return wall;
    }
    if (isMaintenance(status))
        return FetchResult::failed(maintenanceReason(status, transfer_.retryAfter), status);
    if (!isSuccess(status)) {
        FetchResult failed = FetchResult::failed(statusText(status), status);
        const char* location = nullptr;
        if (!transfer_.limits.followRedirects
            && curl_easy_getinfo(handle(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK
            && location)
            failed.location = location;
        return failed;
    }
    FetchResult page = FetchResult::page(transfer_.body, status);
    const char* address = nullptr;
    if (curl_easy_getinfo(handle(), CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address)
        page.address = address;
    page.contentType = transfer_.contentType;
    page.robotsTag = transfer_.robotsTag;
    return page;
}

// A wall against robots: an answer its headers mark as a challenge, a status sites turn robots
// away with, or a wall's challenge page whatever its status. A page that is gone stays gone,
// whatever words it holds.
bool PageRequest::isWall(long status) const
{
    if (transfer_.wall.challenge)
        return true;
    if (isWallStatus(status))
        return !isMaintenance(status);
    return !isGoneStatus(status) && BotWall::isChallengePage(transfer_.body, transfer_.wall);
}

// A proxy's own answer to the credentials: a 407, or a 401 that no server relayed (a relayed
// answer carries the proxy's Via header), as tinyproxy answers a wrong password. Empty for any
// other answer.
QString PageRequest::proxyRefusal(long status) const
{
    const ClientSettings& client = transfer_.limits.client;
    if (!(status == 407 || (status == 401 && !transfer_.via)) || !throughProxy(client))
        return {};
    if (status == 407 && client.proxyUser.isEmpty())
        return u"the proxy asks for a user name and password (%1): set proxy_user and "
               u"proxy_password"_s.arg(statusText(status));
    return u"the proxy refused the credentials (%1): check proxy_user and proxy_password"_s.arg(
            statusText(status));
}

bool PageRequest::throughProxy(const ClientSettings& client)
{
    switch (client.proxy) {
    case ClientSettings::Proxy::None:
        return false;
    case ClientSettings::Proxy::Given:
        return true;
    case ClientSettings::Proxy::Environment:
        break;
    }
    for (const char* variable :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    return false;
}

// A 503 that says when to come back, without a wall's page: the site is down for a while.
bool PageRequest::isMaintenance(long status) const
{
    return status == 503 && !transfer_.retryAfter.isEmpty() && !transfer_.wall.challenge
            && !looksLikeBrowserCheck(transfer_.body)
            && !BotWall::isChallengePage(transfer_.body, transfer_.wall);
}

PageRequest::Outcome PageRequest::failedTransfer(CURLcode code, long status) const
{
    // A proxy that refused the tunnel answered for itself; asking again changes nothing.
    long proxyStatus = 0;
    curl_easy_getinfo(handle(), CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    if (proxyStatus >= 300)
        return {FetchResult::failed(
                        u"the proxy refused the connection: "_s + statusText(proxyStatus), status),
                false, std::nullopt};
    return {FetchResult::failed(curlReason(handle(), code, transfer_), status),
            isTransient(handle(), code), std::nullopt};
}

} // namespace Quorvane
