#include "cli/OutputFile.h"

#include "cli/StreamWrite.h"
#include "text/QvError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of a path, "." when it has none.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? "/" : path.left(slash);
}

// The mode a new file gets from the process's umask, as a shell's redirection gives it.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The path the kernel reached through an open descriptor, or empty when /proc cannot say.
QByteArray reachedPath(int fd)
{
    char buffer[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer)
        return {};
    return QByteArray(buffer, length);
}

// A descriptor closed when it goes.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

OutputFile::OutputFile(const QString& path, FILE* standardOutput)
    : path_(path)
    , standardOutput_(standardOutput)
{
    if (path_ != u"-"_s)
        openPath();
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!tempPath_.isEmpty())
        ::unlink(tempPath_.constData());
}

void OutputFile::openPath()
{
    const QByteArray path = QFile::encodeName(path_);
    // O_PATH follows the path as any open does, symbolic links included, under the kernel's
    // rules for them, and opens nothing for reading or writing: a FIFO does not wait here.
    const Descriptor target{::open(path.constData(), O_PATH | O_CLOEXEC)};
    if (target.fd < 0) {
        const int error = errno;
        struct stat link { };
        if (error != ENOENT)
            fail(u"Cannot write"_s, error);
        if (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            throw QvError(
                    u"Cannot write %1: it is a symbolic link to a file that does not exist"_s.arg(
                            path_));
        openReplacement(path, newFileMode());
        return;
    }
    struct stat found { };
    if (::fstat(target.fd, &found) != 0)
        fail(u"Cannot write"_s, errno);
    if (S_ISDIR(found.st_mode))
        throw QvError(u"Cannot write %1: it is a folder"_s.arg(path_));
    if (S_ISFIFO(found.st_mode) || S_ISCHR(found.st_mode)) {
        openStraight(target.fd, found);
        return;
    }
    if (!S_ISREG(found.st_mode))
        throw QvError(u"Cannot write %1: it is neither a regular file, a FIFO nor a character "
                      u"device"_s.arg(path_));
    // The file is replaced where the kernel found it, behind any links. A file that can no
    // longer be reached by a name (deleted, or standard output's through /dev/stdout) is
    // written where it is.
    const QByteArray reached = reachedPath(target.fd);
    struct stat there { };
    if (reached.isEmpty() || ::lstat(reached.constData(), &there) != 0 || !sameFile(there, found))
        openStraight(target.fd, found);
    else
        openReplacement(reached, found.st_mode & 0777);
}

void OutputFile::openStraight(int pathFd, const struct stat& target)
{
    // Opened again through the descriptor the kernel gave, so it is the same file; no O_CREAT,
    // and a regular file is emptied first.
    const QByteArray again = "/proc/self/fd/" + QByteArray::number(pathFd);
    const int truncate = S_ISREG(target.st_mode) ? O_TRUNC : 0;
    fd_ = ::open(again.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | truncate);
    if (fd_ < 0)
        fail(u"Cannot write"_s, errno);
    struct stat opened { };
    if (::fstat(fd_, &opened) != 0 || !sameFile(opened, target))
        throw QvError(u"Cannot write %1: it was replaced while it was being opened"_s.arg(path_));
    kind_ = Kind::Straight;
}

void OutputFile::openReplacement(const QByteArray& finalPath, mode_t mode)
{
    const QByteArray name = finalPath.mid(finalPath.lastIndexOf('/') + 1);
    QByteArray temp = folderOf(finalPath) + "/." + name + ".XXXXXX";
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0)
        fail(u"Cannot create file"_s, errno);
    tempPath_ = temp;
    if (::fchmod(fd_, mode) != 0)
        fail(u"Cannot create file"_s, errno);
    finalPath_ = finalPath;
    kind_ = Kind::Replaced;
}

void OutputFile::write(QByteArrayView bytes)
{
    if (kind_ == Kind::StandardOutput) {
        StreamWrite::write(standardOutput_, bytes);
        return;
    }
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            if (kind_ == Kind::Straight)
                throw QvError(StreamWrite::errorText(error));
            fail(u"Cannot write"_s, error);
        }
        data += written;
        left -= written;
    }
}

void OutputFile::commit()
{
    switch (kind_) {
    case Kind::StandardOutput:
        StreamWrite::flush(standardOutput_);
        return;
    case Kind::Straight: {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            throw QvError(StreamWrite::errorText(errno));
        return;
    }
    case Kind::Replaced:
        break;
    }
    if (::fsync(fd_) != 0)
        fail(u"Cannot write"_s, errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        fail(u"Cannot write"_s, errno);
    // rename() replaces the name itself, never what a link there points to.
    if (::rename(tempPath_.constData(), finalPath_.constData()) != 0)
        fail(u"Cannot write"_s, errno);
    tempPath_.clear();
}

void OutputFile::fail(const QString& what, int error) const
{
    throw QvError(u"%1 %2: %3"_s.arg(what, path_, reason(error)));
}

} // namespace Quorvane
