#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <chrono>
#include <utility>

namespace Quorvane {

// A page shorter than this is not evaluated; the caller reports it with kShortPageReason.
inline constexpr qsizetype kMinimumPageLength = 10;
inline constexpr QStringView kShortPageReason = u"page shorter than 10 characters";

// The outcome of one GET: the final response's body exactly as received, or why there is none.
struct FetchResult {
    bool ok = false;
    QByteArray body;
    long httpStatus = 0;    // status of the final response, 0 when none arrived
    QString error;          // empty when ok
    QByteArray address;     // the final address, after redirects
    QByteArray contentType; // the final response's Content-Type header
    QByteArray robotsTag;   // its X-Robots-Tag header lines, one a line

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

// Bounds of one fetch. Tests shrink them; the run uses the defaults.
struct FetchLimits {
    qint64 maxPageBytes = 64 * 1024 * 1024;
    std::chrono::milliseconds silenceTimeout{10000}; // longest wait for the next byte
    std::chrono::milliseconds totalTimeout{120000};  // longest fetch, redirects included
};

} // namespace Quorvane
