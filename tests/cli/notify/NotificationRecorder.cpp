/*
 * Serves a recording notification service on a given bus and lets a test read back what it
 * received. The constructor opens a connection, moves the service object to a thread of its own
 * and registers it. From then on each incoming Notify runs in that thread and appends to a shared
 * log. The test's thread reads that log and sets the answer mode through the same mutex, and
 * destruction takes the service off the bus before stopping the thread.
 */
#include "notify/NotificationRecorder.h"

#include <QAtomicInt>
#include <QDBusContext>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kServiceName = u"org.freedesktop.Notifications"_s;
const QString kObjectPath = u"/org/freedesktop/Notifications"_s;
} // namespace

const QString NotificationRecorder::kErrorName = u"org.freedesktop.Notifications.Error.Refused"_s;
const QString NotificationRecorder::kErrorMessage = u"notifications are switched off"_s;

// What the serving thread and the test's thread share.
struct NotificationRecorder::Log {
    // Guards both fields below; hold it for every read or write of them.
    mutable QMutex mutex;
    QList<RecordedNotification> calls;
    Answer answer = Answer::Id;
};

namespace {

// The object on the bus. Its slots are the service's methods, under the interface named below.
class NotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationService(std::shared_ptr<NotificationRecorder::Log> log)
        : log_(std::move(log))
    {
    }

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout)
    {
        QMutexLocker lock(&log_->mutex);
        // Recorded before any answer goes out, so a caller that has its reply can count on finding
        // its call here.
        log_->calls.append(RecordedNotification{appName, replacesId, appIcon, summary, body,
                                                actions, hints, expireTimeout});
        switch (log_->answer) {
        case NotificationRecorder::Answer::Id:
            break;
        case NotificationRecorder::Answer::Error:
            // Sending the error also marks the reply as delayed, so the value returned below is
            // not sent as a second answer.
            sendErrorReply(NotificationRecorder::kErrorName, NotificationRecorder::kErrorMessage);
            break;
        case NotificationRecorder::Answer::Nothing:
            setDelayedReply(true); // and never send it
            break;
        }
        // The size after appending serves as the id: the first call gets 1, the second 2, and
        // never 0.
        return static_cast<uint>(log_->calls.size());
    }

private:
    std::shared_ptr<NotificationRecorder::Log> log_;
};

} // namespace

NotificationRecorder::NotificationRecorder(const QString& busAddress)
    : connectionName_(u"notification-recorder-%1"_s.arg([] {
        // Qt hands back the existing connection when a name is reused, so each recorder needs its
        // own: notification-recorder-0, then -1.
        static QAtomicInt made;
        return made.fetchAndAddRelaxed(1);
    }()))
    , connection_(QDBusConnection::connectToBus(busAddress, connectionName_))
    , log_(std::make_shared<Log>())
{
    if (!connection_.isConnected()) {
        error_ = u"cannot connect to %1: %2"_s.arg(busAddress, connection_.lastError().message());
        return;
    }
    // Calls for an object are delivered in the thread the object lives in.
    auto service = std::make_unique<NotificationService>(log_);
    service->moveToThread(&thread_);
    thread_.start();
    // The object goes up before the name, so whoever sees the name owned finds the object there.
    if (!connection_.registerObject(kObjectPath, service.get(), QDBusConnection::ExportAllSlots)) {
        error_ = u"cannot register %1: %2"_s.arg(kObjectPath, connection_.lastError().message());
    } else if (!connection_.registerService(kServiceName)) {
        error_ = u"cannot own %1: %2"_s.arg(kServiceName, connection_.lastError().message());
    }
    service_ = std::move(service);
}

NotificationRecorder::~NotificationRecorder()
{
    // The name is released before this returns, so the next recorder can take it at once.
    if (connection_.isConnected()) {
        connection_.unregisterService(kServiceName);
        connection_.unregisterObject(kObjectPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    // The thread must have ended before the members go, since service_ lives in it.
    thread_.quit();
    thread_.wait();
}

void NotificationRecorder::answerWith(Answer answer)
{
    QMutexLocker lock(&log_->mutex);
    log_->answer = answer;
}

QList<RecordedNotification> NotificationRecorder::notifications() const
{
    QMutexLocker lock(&log_->mutex);
    return log_->calls;
}

bool NotificationRecorder::waitForNotifications(int count, int timeoutMs) const
{
    return QTest::qWaitFor(
            [this, count] {
                // Locked only for each check, so Notify can append between checks.
                QMutexLocker lock(&log_->mutex);
                return log_->calls.size() >= count;
            },
            timeoutMs);
}

#include "NotificationRecorder.moc"
