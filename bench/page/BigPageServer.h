#pragma once

#include <QByteArray>
#include <atomic>
#include <thread>

namespace Quorvane {

// A loopback server that answers every connection with one large page, declared windows-1252
// so that it is converted as well as searched and parsed. The page is held once and sent from
// that one buffer to every client. An endless server sends the page again and again, without a
// length, until the client hangs up.
class BigPageServer
{
public:
    explicit BigPageServer(QByteArray page, bool endless = false);
    ~BigPageServer();
    BigPageServer(const BigPageServer&) = delete;
    BigPageServer& operator=(const BigPageServer&) = delete;

    int port() const { return port_; }

private:
    void serve();
    void answer(int client) const;

    QByteArray page_;
    bool endless_ = false;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace Quorvane
