#pragma once

#include "checker/FetchResult.h"

#include <QByteArray>
#include <chrono>
#include <curl/curl.h>
#include <memory>

// Downloads pages over HTTP(S) with one libcurl easy handle. One client serves a whole check
// run, one page after the other, and is used from one thread only.
class HttpClient
{
public:
    // What one transfer collects while it runs; libcurl's callbacks write into it.
    struct Transfer
    {
        FetchLimits limits;
        QByteArray body;
        std::chrono::steady_clock::time_point lastData; // of the request, a header line or a body chunk
        // Silence is only measured while a request is out: not while libcurl waits for a free
        // connection, resolves a name, connects or shakes hands, which the total limit bounds.
        bool requestSent = false;
        bool headersComplete = false; // the latest response's header block has ended
        bool redirectStatus = false;   // the latest response has a status libcurl follows
        bool redirectLocation = false; // ... and a Location to follow
        QString failure;              // set by a callback that stopped the transfer
    };

    explicit HttpClient(const FetchLimits& limits = FetchLimits());
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const FetchLimits& limits() const;
    void setMaxPageBytes(qint64 bytes);
    void setSilenceTimeout(std::chrono::milliseconds timeout);
    void setTotalTimeout(std::chrono::milliseconds timeout);

    // Sets libcurl up once per process; every user of libcurl calls it first.
    static void initialiseLibrary();

    // Fetches the address (see partnerAddress()). Never throws for a failed fetch.
    FetchResult get(const QByteArray& address);

    // Puts every fixed setting and the callbacks onto a handle and resets the transfer.
    // The URL is set by the caller. Throws QvError when libcurl refuses a setting.
    static void configureEasyHandle(CURL* handle, Transfer& transfer);
    // Turns a finished transfer into its result.
    static FetchResult finishTransfer(CURL* handle, CURLcode code, const Transfer& transfer);

private:
    struct EasyHandleDeleter
    {
        void operator()(CURL* handle) const;
    };

    std::unique_ptr<CURL, EasyHandleDeleter> handle_;
    FetchLimits limits_;
};
