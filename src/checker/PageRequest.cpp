#include "checker/PageRequest.h"

#include "checker/PartnerAddress.h"

#include "text/QvError.h"

#include <algorithm>
#include <cerrno>

namespace Quorvane {

using namespace Qt::StringLiterals;
using std::chrono::steady_clock;

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT";
constexpr char kAllowedProtocols[] = "http,https";

// Replaces libcurl's own "Accept: */*". Shared by every handle and never changed.
curl_slist* acceptHeader()
{
    static const HeaderList list(curl_slist_append(nullptr, "Accept: text/html, */*"));
    return list.get();
}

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

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    PageRequest::Transfer& transfer = transferOf(user);
    const size_t bytes = size * count;
    if (transfer.body.size() + qint64(bytes) > transfer.limits.maxPageBytes) {
        transfer.failure = u"page too large"_s;
        return 0; // anything short of "bytes" makes libcurl stop with a write error
    }
    transfer.body.append(data, qsizetype(bytes));
    transfer.lastData = steady_clock::now();
    return bytes;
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

bool isRedirectStatus(QByteArrayView statusLine)
{
    // "HTTP/1.1 302 Found": the number after the first blank.
    const qsizetype blank = statusLine.indexOf(' ');
    const int status = blank < 0 ? 0
                                 : statusLine.sliced(blank + 1)
                                           .first(qMin<qsizetype>(3, statusLine.size() - blank - 1))
                                           .toInt();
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
        transfer.redirectStatus = isRedirectStatus(line);
        transfer.redirectLocation = false;
        transfer.contentType.clear();
        transfer.robotsTag.clear();
    } else if (line == "\r\n" || line == "\n") {
        transfer.headersComplete = true;
        // A redirect that is followed next waits for a connection of its own before its
        // request goes out; that wait is not the server's silence.
        if (transfer.redirectStatus && transfer.redirectLocation)
            transfer.requestSent = false;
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
    if (!transfer.requestSent
        || steady_clock::now() - transfer.lastData < transfer.limits.silenceTimeout)
        return 0;
    transfer.failure = u"timed out after %1 without data"_s.arg(
            durationText(transfer.limits.silenceTimeout));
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

bool isSuccess(long status)
{
    return status >= 200 && status <= 299;
}

QString curlReason(CURL* handle, CURLcode code, const PageRequest::Transfer& transfer)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return u"timed out after %1"_s.arg(durationText(transfer.limits.totalTimeout));
    case CURLE_COULDNT_RESOLVE_HOST:
        return u"could not resolve host"_s;
    case CURLE_TOO_MANY_REDIRECTS:
        return u"too many redirects"_s;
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

} // namespace

PageRequest::PageRequest(const QByteArray& address, const FetchLimits& limits)
    : transfer_{limits}
    , handle_(newEasyHandle())
{
    transfer_.lastData = steady_clock::now();
    setOptions();
    // A user name or password written into the address is never sent: the request carries none.
    if (curl_easy_setopt(handle(), CURLOPT_URL, withoutCredentials(address).constData())
        != CURLE_OK)
        throw QvError(u"libcurl refused the address"_s);
}

// Every request setting that does not depend on the address, and the callbacks.
void PageRequest::setOptions()
{
    CURL* handle = handle_.get();
    setOption(handle, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    setOption(handle, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    setOption(handle, CURLOPT_FOLLOWLOCATION, 1L);
    setOption(handle, CURLOPT_MAXREDIRS, 15L);
    setOption(handle, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    setOption(handle, CURLOPT_BUFFERSIZE, 1024L);
    setOption(handle, CURLOPT_UPLOAD_BUFFERSIZE, 32768L);
    setOption(handle, CURLOPT_USERAGENT, kUserAgent);
    setOption(handle, CURLOPT_HTTPHEADER, acceptHeader());
    setOption(handle, CURLOPT_PROXY, ""); // an empty proxy also overrides http_proxy and friends
    setOption(handle, CURLOPT_NOSIGNAL, 1L);
    setOption(handle, CURLOPT_FAILONERROR,
              1L); // 4xx and 5xx; other non-2xx finals are checked after
    setOption(handle, CURLOPT_TIMEOUT_MS, long(transfer_.limits.totalTimeout.count()));
    // No name cache: libcurl walks its whole cache at every new connection, which made a run over
    // thousands of hosts slower with every partner; each partner's host is looked up once anyway.
    setOption(handle, CURLOPT_DNS_CACHE_TIMEOUT, 0L);

    void* transfer = &transfer_;
    setOption(handle, CURLOPT_WRITEFUNCTION, writeBody);
    setOption(handle, CURLOPT_WRITEDATA, transfer);
    setOption(handle, CURLOPT_HEADERFUNCTION, noteHeader);
    setOption(handle, CURLOPT_HEADERDATA, transfer);
    setOption(handle, CURLOPT_XFERINFOFUNCTION, watchSilence);
    setOption(handle, CURLOPT_XFERINFODATA, transfer);
    setOption(handle, CURLOPT_NOPROGRESS, 0L);
    setOption(handle, CURLOPT_PREREQFUNCTION, noteRequestSent);
    setOption(handle, CURLOPT_PREREQDATA, transfer);
}

FetchResult PageRequest::finish(CURLcode code) const
{
    long status = 0;
    curl_easy_getinfo(handle(), CURLINFO_RESPONSE_CODE, &status);

    if (!transfer_.failure.isEmpty())
        return FetchResult::failed(transfer_.failure, status);
    // libcurl takes a connection closed in the middle of the headers for their end.
    if (code == CURLE_OK && !transfer_.headersComplete)
        return FetchResult::failed(u"response headers cut short"_s, status);
    if (code == CURLE_OK && isSuccess(status)) {
        FetchResult page = FetchResult::page(transfer_.body, status);
        const char* address = nullptr;
        if (curl_easy_getinfo(handle(), CURLINFO_EFFECTIVE_URL, &address) == CURLE_OK && address)
            page.address = address;
        page.contentType = transfer_.contentType;
        page.robotsTag = transfer_.robotsTag;
        return page;
    }
    if (code == CURLE_OK || code == CURLE_HTTP_RETURNED_ERROR)
        return FetchResult::failed(statusText(status), status);
    return FetchResult::failed(curlReason(handle(), code, transfer_), status);
}

} // namespace Quorvane
