#pragma once

#include "checker/CurlHandles.h"
#include "checker/FetchResult.h"

#include <QByteArray>
#include <QString>
#include <chrono>

namespace Quorvane {

// One page fetch as a libcurl easy handle: every fixed request setting (all in setOptions()),
// the callbacks that collect the answer and give up on a silent server, and the result made of
// the finished transfer. Private to the checker, like CurlHandles.h. libcurl's callbacks hold
// the address of the request's transfer, so a request is neither copied nor moved.
class PageRequest
{
public:
    // What one transfer collects while it runs; libcurl's callbacks write into it.
    struct Transfer {
        FetchLimits limits;
        QByteArray body;
        std::chrono::steady_clock::time_point
                lastData; // of the request, a header line or a body chunk
        // Silence is only measured while a request is out: not while libcurl waits for a free
        // connection, resolves a name, connects or shakes hands, which the total limit bounds.
        bool requestSent = false;
        bool headersComplete = false;  // the latest response's header block has ended
        bool redirectStatus = false;   // the latest response has a status libcurl follows
        bool redirectLocation = false; // ... and a Location to follow
        QString failure;               // set by a callback that stopped the transfer
        QByteArray contentType;        // of the latest response
        QByteArray robotsTag;          // of the latest response, one header line a line
    };

    // A transfer of the address (see partnerAddress()), ready to be added to a multi handle.
    // Throws QvError when libcurl refuses a setting.
    PageRequest(const QByteArray& address, const FetchLimits& limits);
    PageRequest(const PageRequest&) = delete;
    PageRequest& operator=(const PageRequest&) = delete;

    CURL* handle() const { return handle_.get(); }
    // Turns the finished transfer, which libcurl ended with this code, into its result.
    FetchResult finish(CURLcode code) const;

private:
    void setOptions();

    Transfer transfer_;
    EasyHandle handle_;
};

} // namespace Quorvane
