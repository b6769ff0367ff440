// scale_delay_server: a loopback HTTP server that answers every request a fixed time after it
// has read it, for measuring how many fetches a check run keeps in flight. One thread, epoll,
// thousands of connections; HTTP/1.0, one request per connection, closed after the answer.
//
//   scale_delay_server [--delay-ms MS] [--flap-every N] [--port-file FILE]
//
// With --flap-every N the pages of every N-th partner (p0, pN, p2N, ...) flap: every other request
// for one of them (the first, the third, ...) is answered "503 Service Unavailable" instead, so a
// check run that asks again once sees each of them fail once and then answer.
// Listens on 127.0.0.1 and ::1 (when the machine has it) on one free port, which it writes to
// FILE (and to standard output) once it accepts connections. "GET /NAME.html" is answered with
// the page of partner NAME (see PartnerPage.h); any other path with 404. Runs until SIGINT or
// SIGTERM, then prints how many requests it answered to standard error.
#include "PartnerPage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopping = 0;
void onStop(int)
{
    stopping = 1;
}

struct Connection {
    int fd = -1;
    std::string request;
    std::string answer;
    std::size_t sent = 0;
    Clock::time_point due;
};

[[noreturn]] void die(const char* what)
{
    std::fprintf(stderr, "scale_delay_server: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// A listening socket on the loopback address of family, port 0 for any; -1 when the address
// is taken (EADDRINUSE) or the family is missing.
int listenOn(int family, unsigned short port)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int bound = -1;
    if (family == AF_INET) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 address = {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (bound < 0 || listen(fd, 4096) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

unsigned short portOf(int fd)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        die("getsockname");
    return ntohs(address.sin_port);
}

// Whether the request for a partner's page is answered with a failure (see --flap-every).
bool flaps(const std::string& name, long every, std::unordered_map<std::string, long>& asked)
{
    if (every <= 0 || std::strtol(name.c_str() + 1, nullptr, 10) % every != 0)
        return false;
    return asked[name]++ % 2 == 0;
}

// "GET /p12.html HTTP/1.0" gives the answer with the page of "p12".
std::string answerFor(const std::string& request, long flapEvery,
                      std::unordered_map<std::string, long>& asked)
{
    const std::size_t lineEnd = request.find("\r\n");
    const std::string line = request.substr(0, lineEnd);
    const std::size_t pathStart = line.find(" /");
    const std::size_t pathEnd = line.find(".html ", pathStart == std::string::npos ? 0 : pathStart);
    std::string name;
    if (line.rfind("GET ", 0) == 0 && pathStart != std::string::npos
        && pathEnd != std::string::npos)
        name = line.substr(pathStart + 2, pathEnd - pathStart - 2);
    const bool known = PartnerPage::isLabel(name);
    if (known && flaps(name, flapEvery, asked))
        return "HTTP/1.0 503 Service Unavailable\r\nContent-Type: text/html\r\n"
               "Content-Length: 22\r\nConnection: close\r\n\r\n<html>try again</html>";
    const std::string body = known ? PartnerPage::html(name) : std::string("not found\n");
    return std::string(known ? "HTTP/1.0 200 OK\r\n" : "HTTP/1.0 404 Not Found\r\n")
            + "Content-Type: text/html\r\nContent-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

int main(int argc, char** argv)
{
    long delayMs = 100;
    long flapEvery = 0;
    const char* portFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--delay-ms" && i + 1 < argc) {
            char* end = nullptr;
            delayMs = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || delayMs < 0)
                delayMs = -1;
        } else if (arg == "--flap-every" && i + 1 < argc) {
            char* end = nullptr;
            flapEvery = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || flapEvery < 1)
                delayMs = -1;
        } else if (arg == "--port-file" && i + 1 < argc) {
            portFile = argv[++i];
        } else {
            delayMs = -1;
        }
        if (delayMs < 0) {
            std::fprintf(stderr,
                         "usage: scale_delay_server [--delay-ms MS] [--flap-every N] "
                         "[--port-file FILE]\n");
            return 2;
        }
    }
    const auto delay = std::chrono::milliseconds(delayMs);

    // Every connection is a descriptor: take as many as the hard limit allows.
    rlimit files = {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    struct sigaction action = {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // One port on both loopback addresses: libcurl tries ::1 first for *.localhost.
    int listeners[2] = {-1, -1};
    for (int attempt = 0; attempt < 100 && listeners[0] < 0; ++attempt) {
        listeners[0] = listenOn(AF_INET, 0);
        if (listeners[0] < 0)
            die("listen on 127.0.0.1");
        const unsigned short port = portOf(listeners[0]);
        listeners[1] = listenOn(AF_INET6, port);
        if (listeners[1] < 0 && errno == EADDRINUSE) {
            close(listeners[0]);
            listeners[0] = -1;
        }
    }
    if (listeners[0] < 0)
        die("no port free on both loopback addresses");
    const unsigned short port = portOf(listeners[0]);

    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0)
        die("epoll_create1");
    for (const int listener : listeners) {
        if (listener < 0)
            continue;
        epoll_event event = {};
        event.events = EPOLLIN;
        event.data.fd = listener;
        if (epoll_ctl(epoll, EPOLL_CTL_ADD, listener, &event) < 0)
            die("epoll_ctl");
    }

    if (portFile) {
        const std::string temporary = std::string(portFile) + ".tmp";
        FILE* out = std::fopen(temporary.c_str(), "w");
        if (!out || std::fprintf(out, "%u\n", unsigned(port)) < 0 || std::fclose(out) != 0
            || std::rename(temporary.c_str(), portFile) != 0)
            die("port file");
    }
    std::printf("%u\n", unsigned(port));
    std::fflush(stdout);

    std::unordered_map<std::string, long> asked;          // requests so far for each flapping page
    std::vector<std::unique_ptr<Connection>> connections; // by descriptor
    std::deque<int> waiting; // descriptors whose request is complete, in order of their due time
    long answered = 0;
    std::size_t open = 0;
    std::size_t mostOpen = 0;

    const auto finish = [&](int fd) {
        epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        connections[std::size_t(fd)].reset();
        --open;
    };
    // Sends what the socket takes; true when the whole answer is gone.
    const auto sendSome = [&](Connection& connection) {
        while (connection.sent < connection.answer.size()) {
            const ssize_t written = send(connection.fd, connection.answer.data() + connection.sent,
                                         connection.answer.size() - connection.sent, MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            if (written <= 0)
                return true; // the client has gone: nothing more to send
            connection.sent += std::size_t(written);
        }
        ++answered;
        return true;
    };

    std::vector<epoll_event> events(1024);
    while (!stopping) {
        int timeoutMs = -1;
        if (!waiting.empty()) {
            const auto left = connections[std::size_t(waiting.front())]->due - Clock::now();
            // Round up, so that a wake-up never comes before the answer is due.
            timeoutMs = int(std::max<long long>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        const int ready = epoll_wait(epoll, events.data(), int(events.size()), timeoutMs);
        if (ready < 0 && errno != EINTR)
            die("epoll_wait");
        for (int i = 0; i < ready; ++i) {
            const int fd = events[std::size_t(i)].data.fd;
            if (fd == listeners[0] || fd == listeners[1]) {
                for (;;) {
                    const int client = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (client < 0)
                        break; // EAGAIN, or out of descriptors until some close
                    if (connections.size() <= std::size_t(client))
                        connections.resize(std::size_t(client) + 1);
                    connections[std::size_t(client)] = std::make_unique<Connection>();
                    connections[std::size_t(client)]->fd = client;
                    epoll_event event = {};
                    event.events = EPOLLIN;
                    event.data.fd = client;
                    epoll_ctl(epoll, EPOLL_CTL_ADD, client, &event);
                    mostOpen = std::max(mostOpen, ++open);
                }
                continue;
            }
            Connection* connection = connections[std::size_t(fd)].get();
            if (!connection)
                continue;
            if (!connection->answer.empty()) { // writable again
                if (sendSome(*connection))
                    finish(fd);
                continue;
            }
            char buffer[4096];
            bool closed = false;
            for (;;) {
                const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
                if (got > 0) {
                    connection->request.append(buffer, std::size_t(got));
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            if (connection->request.find("\r\n\r\n") != std::string::npos) {
                // The request is complete: stop reading and answer when it is due.
                epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
                connection->answer = answerFor(connection->request, flapEvery, asked);
                connection->due = Clock::now() + delay;
                waiting.push_back(fd);
            } else if (closed || connection->request.size() > 65536) {
                finish(fd);
            }
        }
        const auto now = Clock::now();
        while (!waiting.empty() && connections[std::size_t(waiting.front())]->due <= now) {
            const int fd = waiting.front();
            waiting.pop_front();
            Connection& connection = *connections[std::size_t(fd)];
            if (sendSome(connection)) {
                close(fd);
                connections[std::size_t(fd)].reset();
                --open;
            } else {
                epoll_event event = {};
                event.events = EPOLLOUT;
                event.data.fd = fd;
                epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
            }
        }
    }
    std::fprintf(
            stderr,
            "scale_delay_server: answered %ld requests, at most %zu connections open at once\n",
            answered, mostOpen);
    return 0;
}
