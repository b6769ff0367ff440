#pragma once

#include "store/settings/ClientSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <chrono>
#include <utility>

namespace Quorvane {

// A page shorter than this is not evaluated; the caller reports it with kShortPageReason.
inline constexpr qsizetype kMinimumPageLength = 10;
inline constexpr QStringView kShortPageReason = u"page shorter than 10 characters";
// How the reason of an answer that looks like a wall against automated checks begins.
inline constexpr QStringView kBlockedReasonStart = u"blocked by the server (";

inline bool isBlockedReason(QStringView reason)
{
    return reason.startsWith(kBlockedReasonStart);
}

// The outcome of one GET: the final response's body exactly as received, or why there is none.
struct FetchResult {
    bool ok = false;
    QByteArray body;
    long httpStatus = 0;    // status of the final response, 0 when none arrived
    QString error;          // empty when ok
    QByteArray address;     // the final address, after redirects
    QByteArray contentType; // the final response's Content-Type header
    QByteArray robotsTag;   // its X-Robots-Tag header lines, one a line
    // The server answered with a wall against automated checks (401, 403, 429, 503 or a
    // challenge page) rather than the page; error says so.
    bool blocked = false;
    int tries = 1; // requests made for this result, the first and its retries
    // Where a redirect that was not followed points (see FetchLimits::followRedirects), as the
    // answer's Location resolved against the address asked for; empty otherwise.
    QByteArray location;

    // A page that arrived whole with a 2xx status.
    static FetchResult page(QByteArray body, long status)
    {
        return {true, std::move(body), status, {}};
    }
    // No page, and why.
    static FetchResult failed(QString reason, long status = 0)
    {
        return {false, {}, status, std::move(reason)};
    }
};

// Bounds of one fetch and the client's settings. Tests shrink the bounds; the run uses the
// defaults and the user's settings.
struct FetchLimits {
    qint64 maxPageBytes = 64 * 1024 * 1024;
    // What the bodies of all fetches of one fetcher may hold together, those under way and those
    // ended and not yet handed out. Beyond it every transfer pauses but the one waited for, so
    // many large pages at once cost this much and one page, not the cap times the jobs.
    qint64 bodyBudget = 64 * 1024 * 1024;
    std::chrono::milliseconds silenceTimeout{10000}; // longest wait for the next byte
    // Longest fetch, redirects and retries included.
    std::chrono::milliseconds totalTimeout{120000};
    // A transient failure (a reset or silent connection, a 5xx or 429 answer) is tried again
    // up to tries in all, after a pause that doubles each time, or after the pause the
    // server's Retry-After asks for when that is not longer than longestRetryAfter.
    int tries = 3;
    std::chrono::milliseconds retryPause{1000};
    std::chrono::milliseconds longestRetryAfter{30000};
    ClientSettings client;
    // Redirects are followed by libcurl; a caller that must see each step itself (to keep to
    // one host, say) turns this off and gets the redirect as a failed result with its location.
    bool followRedirects = true;
    // The user's own links pages: a check run fetches each once, with the same client, and
    // tells per partner whether one of them links to the partner's site.
    QStringList myPages;
};

} // namespace Quorvane
