/*
 * Swaps Qt's process-wide message handler for one that appends to a list, and puts the earlier
 * handler back at the end. Qt calls a plain function with no object argument, so the handler finds
 * its target through one static pointer. That pointer holds a single instance, so the lifetimes of
 * two captures must not overlap.
 */
#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QtGlobal>

// Catches what Qt's logging sends, instead of printing it, for as long as it lives.
class CapturedMessages
{
public:
    struct Message {
        QtMsgType type;
        QString category;
        QString text;
    };

    CapturedMessages()
    {
        // Set before the handler goes in, so that a message arriving at once finds its target.
        current() = this;
        previous_ = qInstallMessageHandler(handle);
    }
    ~CapturedMessages()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    // The messages of one category, in the order they came.
    QList<Message> inCategory(const QString& category) const
    {
        const QMutexLocker lock(&mutex_);
        QList<Message> found;
        for (const Message& message : messages_) {
            if (message.category == category)
                found.append(message);
        }
        return found;
    }

private:
    static CapturedMessages*& current()
    {
        static CapturedMessages* instance = nullptr;
        return instance;
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        CapturedMessages* self = current();
        if (!self)
            return;
        // Qt calls the handler on the thread that logs, so appending needs the mutex that
        // inCategory() takes.
        const QMutexLocker lock(&self->mutex_);
        self->messages_.append({type, QString::fromUtf8(context.category), text});
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QList<Message> messages_;
};
