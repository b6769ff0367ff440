#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <memory>

// One Notify call as the recorder received it.
struct RecordedNotification {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// A stand-in for the desktop's notification service: it owns org.freedesktop.Notifications on
// a bus, at /org/freedesktop/Notifications, and records every Notify call. It serves from a
// thread of its own, so a call made from the test's own thread and waiting for its answer is
// answered, and so is a call from a child process while the test waits in
// waitForNotifications().
class NotificationRecorder
{
public:
    // How Notify answers: with a notification id, with an error, or not at all (the caller
    // waits until its call times out).
    enum class Answer {
        Id,
        Error,
        Nothing
    };

    static const QString kErrorName;    // the error name an Answer::Error carries
    static const QString kErrorMessage; // and its message

    // Connects to the bus at busAddress and takes the service's name there; isServing() tells
    // whether that worked and error() why not.
    explicit NotificationRecorder(const QString& busAddress);
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    bool isServing() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // How the calls from now on are answered; Answer::Id until set.
    void answerWith(Answer answer);

    // The calls received so far, oldest first.
    QList<RecordedNotification> notifications() const;

    // Handles the test thread's events until at least count calls have been received; false
    // when timeoutMs passes first.
    bool waitForNotifications(int count, int timeoutMs) const;

    struct Log;

private:
    QString connectionName_;
    QDBusConnection connection_;
    QThread thread_;
    std::shared_ptr<Log> log_;
    std::unique_ptr<QObject> service_;
    QString error_;
};
