#pragma once

#include "checker/fetch/BotWall.h"
#include "checker/fetch/CurlHandles.h"
#include "checker/fetch/FetchResult.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>

namespace Quorvane {

// One try of a page fetch as a libcurl easy handle: every request setting (all in setOptions(),
// from the fixed ones and the user's client settings), the callbacks that collect the answer
// and give up on a silent server, and the outcome made of the finished transfer. Private to the
// checker, like CurlHandles.h. libcurl's callbacks hold the address of the request's transfer,
// so a request is neither copied nor moved.
class PageRequest
{
public:
    // The bytes the bodies of a fetcher's transfers hold together, and how many they may. The
    // transfers add to it while they run, and their results give back when they are taken,
    // perhaps on another thread.
    struct BodyBudget {
        std::atomic<qint64> limit = 0; // the caller may change it while transfers run
        std::atomic<qint64> held = 0;
        bool hasRoomFor(qint64 bytes) const { return held + bytes <= limit; }
    };

    // What one transfer collects while it runs; libcurl's callbacks write into it.
    struct Transfer {
        FetchLimits limits;
        QByteArray body;
        CURL* handle = nullptr;
        // Of the request, or of the last byte the connection received (a handshake's, a header's
        // or the body's, counted by the system: libcurl tells of a head only a line at a time).
        std::chrono::steady_clock::time_point lastData;
        // Silence is measured while a connection is being made (from its socket's opening, the
        // TLS handshake included) and while a request is out: not while libcurl waits for a
        // free connection or resolves a name, which the total limit bounds.
        bool connecting = false;
        bool requestSent = false;
        int watchedSocket = -1;        // the socket whose received bytes are counted
        quint64 socketBytes = 0;       // what it had received at the last look
        bool silent = false;           // given up because the server fell silent
        long status = 0;               // of the latest response's status line
        BotWall::Headers wall;         // what the latest response's headers say of a wall
        bool via = false;              // the latest response came through a proxy (Via)
        QByteArray retryAfter;         // the latest response's Retry-After
        bool errorBodyCut = false;     // enough of an error answer's body was kept
        qint64 firstBytes = 0;         // only this much of the body is wanted; 0: all of it
        bool bodyCut = false;          // ... and it was read
        bool headersComplete = false;  // the latest response's header block has ended
        bool redirectStatus = false;   // the latest response has a status libcurl follows
        bool redirectLocation = false; // ... and a Location to follow
        QString failure;               // set by a callback that stopped the transfer
        QByteArray contentType;        // of the latest response
        QByteArray robotsTag;          // of the latest response, one header line a line
        BodyBudget* budget = nullptr;  // shared with the other transfers, or none
        bool mayPassBudget = false;    // the fetch that must go on whatever the others hold
        bool paused = false;           // waiting for room in the budget, not for the server
        bool publicOnly = false;       // see Options
        // libcurl's own words on a failure, more precise than its code's ("SSL certificate
        // problem: certificate has expired").
        char errorDetail[CURL_ERROR_SIZE] = {};
    };

    // How this try is made besides the limits.
    struct Options {
        std::chrono::milliseconds timeout{0}; // what is left of the fetch's total time
        bool freshConnection = false;         // open a new connection and close it after
        BodyBudget* budget = nullptr;         // what the body counts against, if anything
        // Connect only to public addresses: a connection to this machine (loopback) or a private,
        // shared or link-local network is refused, at every redirect too, whatever name led
        // there. Without effect through a proxy, which makes the connections itself.
        bool publicOnly = false;
        // Read only the first bytes of the body, the rest left unread (robots.txt, whose readers
        // need the first 500 KiB, and a link's target, of which only the answer counts); 0 for
        // the whole body.
        qint64 firstBytes = 0;
    };

    // What one finished try gave.
    struct Outcome {
        FetchResult result;
        bool transient = false;                              // another try may well succeed
        std::optional<std::chrono::milliseconds> retryAfter; // the pause the server asked for
    };

    // A transfer of the address (see partnerAddress()), ready to be added to a multi handle.
    // Throws QvError when libcurl refuses a setting.
    PageRequest(const QByteArray& address, const FetchLimits& limits, const Options& options);
    // Gives the body's bytes back to the budget.
    ~PageRequest();
    PageRequest(const PageRequest&) = delete;
    PageRequest& operator=(const PageRequest&) = delete;

    // Whether requests with these settings go through a proxy: a given one, or one the
    // environment names.
    static bool throughProxy(const ClientSettings& client);

    CURL* handle() const { return handle_.get(); }
    // Lets this transfer pass the budget, or holds it to it again.
    void setMayPassBudget(bool may) { transfer_.mayPassBudget = may; }
    bool paused() const { return transfer_.paused; }
    // Goes on with a transfer paused for the budget; it may pause again at its next bytes.
    void resume();
    // Turns the finished transfer, which libcurl ended with this code, into its outcome.
    Outcome finish(CURLcode code) const;

private:
    void setOptions(const Options& options);
    void setClientOptions();
    void setProxyCredentials(const ClientSettings& client);
    FetchResult answerResult(long status) const;
    bool isWall(long status) const;
    QString proxyRefusal(long status) const;
    bool isMaintenance(long status) const;
    Outcome failedTransfer(CURLcode code, long status) const;

    Transfer transfer_;
    HeaderList headers_; // the request's header lines, freed after the handle that sends them
    EasyHandle handle_;
};

} // namespace Quorvane
