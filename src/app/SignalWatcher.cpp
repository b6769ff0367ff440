/*
 * Carries a signal out of its handler and into the Qt event loop: the handler writes to one end of
 * a socket pair, and a notifier on the other end reads the byte and calls the callback, free of
 * the limits on code in a signal handler.
 */
#include "app/SignalWatcher.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace Quorvane {

namespace {
// At file scope because a signal handler is given only the number, no object; -1 means no pair is
// open.
int signalSockets[2] = {-1, -1};
} // namespace

SignalWatcher::SignalWatcher(std::initializer_list<int> signals, std::function<void(int)> onSignal,
                             QObject* parent)
    : QObject(parent)
    , onSignal_(std::move(onSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return; // without the pair the signals keep their default effect
    notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::readSignal);
    struct sigaction action = {};
    action.sa_handler = &SignalWatcher::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, so the sockets and the notifier are ready before a handler can write.
    for (int number : signals)
        ::sigaction(number, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    if (signalSockets[0] < 0)
        return;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void SignalWatcher::handle(int signal)
{
    // Termination signals are all below 128.
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

void SignalWatcher::readSignal()
{
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(signalSockets[1], &byte, 1);
    if (onSignal_)
        onSignal_(static_cast<unsigned char>(byte));
}

} // namespace Quorvane
