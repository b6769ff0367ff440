#include "checker/PageRequest.h"

#include "text/QvError.h"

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

// Called once per complete header line, the blank line that ends a block included.
size_t noteHeader(char* data, size_t size, size_t count, void* user)
{
    PageRequest::Transfer& transfer = transferOf(user);
    const QByteArrayView line(data, qsizetype(size * count));
    if (line.startsWith("HTTP/")) {
        transfer.headersComplete = false;
        transfer.redirectStatus = isRedirectStatus(line);
        transfer.redirectLocation = false;
    } else if (line == "\r\n" || line == "\n") {
        transfer.headersComplete = true;
        // A redirect that is followed next waits for a connection of its own before its
        // request goes out; that wait is not the server's silence.
        if (transfer.redirectStatus && transfer.redirectLocation)
            transfer.requestSent = false;
    } else if (line.size() > 9 && qstrnicmp(line.data(), "location:", 9) == 0) {
        transfer.redirectLocation = true;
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

QString reasonPhrase(long status)
{
    switch (status) {
    case 100:
        return u"Continue"_s;
    case 101:
        return u"Switching Protocols"_s;
    case 200:
        return u"OK"_s;
    case 201:
        return u"Created"_s;
    case 202:
        return u"Accepted"_s;
    case 203:
        return u"Non-Authoritative Information"_s;
    case 204:
        return u"No Content"_s;
    case 205:
        return u"Reset Content"_s;
    case 206:
        return u"Partial Content"_s;
    case 300:
        return u"Multiple Choices"_s;
    case 301:
        return u"Moved Permanently"_s;
    case 302:
        return u"Found"_s;
    case 303:
        return u"See Other"_s;
    case 304:
        return u"Not Modified"_s;
    case 305:
        return u"Use Proxy"_s;
    case 307:
        return u"Temporary Redirect"_s;
    case 308:
        return u"Permanent Redirect"_s;
    case 400:
        return u"Bad Request"_s;
    case 401:
        return u"Unauthorized"_s;
    case 402:
        return u"Payment Required"_s;
    case 403:
        return u"Forbidden"_s;
    case 404:
        return u"Not Found"_s;
    case 405:
        return u"Method Not Allowed"_s;
    case 406:
        return u"Not Acceptable"_s;
    case 407:
        return u"Proxy Authentication Required"_s;
    case 408:
        return u"Request Timeout"_s;
    case 409:
        return u"Conflict"_s;
    case 410:
        return u"Gone"_s;
    case 411:
        return u"Length Required"_s;
    case 412:
        return u"Precondition Failed"_s;
    case 413:
        return u"Content Too Large"_s;
    case 414:
        return u"URI Too Long"_s;
    case 415:
        return u"Unsupported Media Type"_s;
    case 416:
        return u"Range Not Satisfiable"_s;
    case 417:
        return u"Expectation Failed"_s;
    case 421:
        return u"Misdirected Request"_s;
    case 422:
        return u"Unprocessable Content"_s;
    case 425:
        return u"Too Early"_s;
    case 426:
        return u"Upgrade Required"_s;
    case 428:
        return u"Precondition Required"_s;
    case 429:
        return u"Too Many Requests"_s;
    case 431:
        return u"Request Header Fields Too Large"_s;
    case 451:
        return u"Unavailable For Legal Reasons"_s;
    case 500:
        return u"Internal Server Error"_s;
    case 501:
        return u"Not Implemented"_s;
    case 502:
        return u"Bad Gateway"_s;
    case 503:
        return u"Service Unavailable"_s;
    case 504:
        return u"Gateway Timeout"_s;
    case 505:
        return u"HTTP Version Not Supported"_s;
    case 511:
        return u"Network Authentication Required"_s;
    default:
        return {};
    }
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
    if (curl_easy_setopt(handle(), CURLOPT_URL, address.constData()) != CURLE_OK)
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
    if (code == CURLE_OK && isSuccess(status))
        return FetchResult::page(transfer_.body, status);
    if (code == CURLE_OK || code == CURLE_HTTP_RETURNED_ERROR)
        return FetchResult::failed(statusText(status), status);
    return FetchResult::failed(curlReason(handle(), code, transfer_), status);
}

} // namespace Quorvane
