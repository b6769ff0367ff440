#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>

class QSocketNotifier;

namespace Quorvane {

// Turns termination signals (SIGTERM from a session logout or kill, SIGHUP, SIGINT) into a call
// on the GUI thread, with the signal's number, where the program can end cleanly. The signal
// handler only writes the number, one byte, to a socket pair.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    SignalWatcher(std::initializer_list<int> signals, std::function<void(int)> onSignal,
                  QObject* parent = nullptr);
    ~SignalWatcher() override;

private:
    static void handle(int signal);
    void readSignal();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace Quorvane
