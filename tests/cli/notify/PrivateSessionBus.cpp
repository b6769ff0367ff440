#include "notify/PrivateSessionBus.h"

#include <QFile>

#include <csignal>
#include <sys/prctl.h>

using namespace Qt::StringLiterals;

namespace {

// How a value is written in a D-Bus address: bytes other than letters, digits and -_/\.* as
// %XX.
QString addressValue(const QString& text)
{
    return QString::fromLatin1(QFile::encodeName(text).toPercentEncoding("/\\*", "~"));
}

// A session bus where any connection may own any name and talk to any other; it listens only
// on the socket given and knows no services to start.
QByteArray configuration(const QString& socketPath)
{
    return uR"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)"_s.arg(addressValue(socketPath).toHtmlEscaped())
            .toUtf8();
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    // A daemon outliving a crashed test would be harmless but pile up; the kernel stops it
    // when the process that started it ends.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(30000)) {
        daemon_.kill();
        daemon_.waitForFinished(-1);
    }
}

bool PrivateSessionBus::fail(const QString& why)
{
    error_ = why;
    return false;
}

bool PrivateSessionBus::start()
{
    if (!dir_.isValid())
        return fail(u"cannot create a temporary folder: %1"_s.arg(dir_.errorString()));
    const QString configPath = dir_.filePath(u"session.conf"_s);
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)
        || config.write(configuration(dir_.filePath(u"bus"_s))) < 0)
        return fail(u"cannot write %1: %2"_s.arg(configPath, config.errorString()));
    config.close();

    // The daemon prints its address once it listens; until then a client could not connect.
    daemon_.start(u"dbus-daemon"_s,
                  {u"--config-file=%1"_s.arg(configPath), u"--nofork"_s, u"--print-address"_s});
    if (!daemon_.waitForStarted(30000))
        return fail(u"cannot start dbus-daemon: %1"_s.arg(daemon_.errorString()));
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(30000)) {
            return fail(u"dbus-daemon did not come up: %1"_s.arg(
                    QString::fromLocal8Bit(daemon_.readAllStandardError()).trimmed()));
        }
    }
    address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        return fail(u"dbus-daemon printed no address"_s);
    return true;
}
