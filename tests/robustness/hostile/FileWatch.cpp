/*
 * Queues inotify events for opens and reads of one path and reports whether any are waiting.
 */
#include "FileWatch.h"

#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

FileWatch::FileWatch(const QString& path)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_ < 0 || inotify_add_watch(fd_, path.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS) < 0)
        throw std::runtime_error("cannot watch " + path.toStdString());
}

FileWatch::~FileWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileWatch::touched()
{
    alignas(inotify_event) char buffer[4096];
    // With nothing queued, the non-blocking read returns -1 at once; events it does read are
    // consumed.
    return ::read(fd_, buffer, sizeof buffer) > 0;
}
