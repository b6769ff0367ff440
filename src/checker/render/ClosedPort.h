#pragma once

#include <QtGlobal>

namespace Quorvane {

// A loopback TCP port that refuses every connection for as long as this object lives: bound,
// never listening. The browser engine is told to send every request it must not make to it, so
// that such a request fails at once on this machine instead of going anywhere, and no other
// program can be listening there meanwhile.
class ClosedPort
{
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // 0 when no port could be bound; the caller then has no safe place to send requests.
    quint16 port() const { return port_; }

private:
    int socket_ = -1;
    quint16 port_ = 0;
};

} // namespace Quorvane
