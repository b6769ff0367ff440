/*
 * Serves one page over plain sockets, with an accepting thread and one more thread for each
 * client. The constructor returns with the port known and the socket listening, so clients can
 * connect at once. The destructor sets stopping_, which both kinds of thread check, and joins them
 * before page_ goes away.
 */
#include "BigPageServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Quorvane {

BigPageServer::BigPageServer(QByteArray page, bool endless)
    : page_(std::move(page))
    , endless_(endless)
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at 0, so the system picks a free one, which getsockname() then reports.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener_, 64);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

BigPageServer::~BigPageServer()
{
    stopping_ = true;
    // The accepting thread must have ended before its socket is closed.
    thread_.join();
    close(listener_);
}

void BigPageServer::serve()
{
    std::vector<std::thread> clients;
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // Waits at most 100 ms at a time, so that stopping_ is noticed even when no client
        // connects.
        if (poll(&waiting, 1, 100) <= 0)
            continue;
        const int client = accept(listener_, nullptr, nullptr);
        if (client >= 0)
            clients.emplace_back([this, client] { answer(client); });
    }
    for (std::thread& client : clients)
        client.join();
}

void BigPageServer::answer(int client) const
{
    char request[4096];
    (void)!read(client, request, sizeof request);
    // Without a length, an HTTP/1.0 body lasts until the connection closes, so an endless page
    // never looks complete.
    const QByteArray length = endless_
            ? QByteArray()
            : "Content-Length: " + QByteArray::number(page_.size()) + "\r\n";
    const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=windows-1252\r\n"
            + length + "\r\n";
    (void)!write(client, head.constData(), size_t(head.size()));
    bool open = true;
    do {
        qsizetype sent = 0;
        while (open && sent < page_.size()) {
            // send() may take only part of the rest, so sent moves on by what was taken. With
            // MSG_NOSIGNAL a client that hung up gives an error here, which ends the loop, instead
            // of a SIGPIPE that would end the process.
            const ssize_t n = send(client, page_.constData() + sent, size_t(page_.size() - sent),
                                   MSG_NOSIGNAL);
            open = n > 0 && !stopping_;
            sent += qMax<ssize_t>(n, 0);
        }
    } while (endless_ && open);
    close(client);
}

} // namespace Quorvane
