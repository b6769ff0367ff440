#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A D-Bus session bus of the test's own: a dbus-daemon listening on a socket in a temporary
// folder. It has no service files, so nothing on it is started on demand and only what a test
// registers there answers. The daemon is stopped when the object goes, and also when the test
// process dies without getting that far.
//
// Qt connects to the session bus once per process, on the first QDBusConnection::sessionBus(),
// from DBUS_SESSION_BUS_ADDRESS: a process that is to use this bus as its session bus sets that
// variable to address() before then. A child process gets it through its environment.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the daemon and waits until it accepts connections; false, with error() saying
    // why, when dbus-daemon is missing or does not come up.
    bool start();

    // Where to connect, as DBUS_SESSION_BUS_ADDRESS takes it; empty until start() succeeds.
    QString address() const { return address_; }
    QString error() const { return error_; }

private:
    bool fail(const QString& why);

    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
    QString error_;
};
