#include "cli/OutputFile.h"

#include "cli/StreamWrite.h"
#include "text/QvError.h"
#include "text/VisibleText.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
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

// A new file is the user's alone, as the table is: an export holds the partners' contacts.
constexpr mode_t kNewFileMode = 0600;

// Whether following the symbolic link at linkPath, in folder, trusts another user: the folder is
// sticky and anyone may write to it (as /tmp), and the link is neither the user's nor the
// folder owner's. The kernel refuses to follow such a link where fs.protected_symlinks is 1.
bool strangersLink(const QByteArray& folder, const struct stat& link)
{
    struct stat there { };
    if (::stat(folder.constData(), &there) != 0)
        return false;
    const bool open = (there.st_mode & S_ISVTX) && (there.st_mode & S_IWOTH);
    return open && link.st_uid != ::geteuid() && link.st_uid != there.st_uid;
}

// Whether a link on the way to path (each name of it, and of what its links lead to) is a
// stranger's in an open sticky folder.
bool throughStrangersLink(const QByteArray& path)
{
    QByteArray walked
            = path.startsWith('/') ? QByteArray() : QFile::encodeName(QDir::currentPath());
    const QList<QByteArray> names = path.split('/');
    for (const QByteArray& name : names) {
        if (name.isEmpty() || name == ".")
            continue;
        const QByteArray folder = walked.isEmpty() ? QByteArray("/") : walked;
        walked += '/' + name;
        struct stat entry { };
        if (::lstat(walked.constData(), &entry) != 0)
            return false; // nothing more to follow
        if (!S_ISLNK(entry.st_mode))
            continue;
        if (strangersLink(folder, entry))
            return true;
        // Where the link leads, as the rest of the walk starts from there.
        char* resolved = ::realpath(walked.constData(), nullptr);
        if (!resolved)
            return false;
        walked = resolved;
        std::free(resolved);
    }
    return false;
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

// Bytes as a terminal is shown them: every control character written out visibly, line ends
// ("\n", "\r\n") kept, so that a cell cannot colour, retitle or redraw the terminal.
QByteArray OutputFile::terminalForm(QByteArrayView bytes)
{
    QByteArray shown;
    shown.reserve(bytes.size());
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool lineEnd = end >= 0;
        if (!lineEnd)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        const bool carriageReturn = lineEnd && line.endsWith('\r');
        if (carriageReturn)
            line.chop(1);
        shown += visibleText(QString::fromUtf8(line)).toUtf8();
        if (carriageReturn)
            shown += '\r';
        if (lineEnd)
            shown += '\n';
        start = end + 1;
    }
    return shown;
}

OutputFile::OutputFile(const QString& path, FILE* standardOutput)
    : path_(path)
    , standardOutput_(standardOutput)
{
    if (path_ != u"-"_s)
        openPath();
    else
        terminal_ = ::isatty(::fileno(standardOutput_)) == 1;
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
    // Whatever the kernel's setting for links in sticky folders, a link that another user put
    // where anyone may write is not followed: looked at before the open and after it, so that a
    // link put there or taken away meanwhile is caught too.
    refuseStrangersLink(path);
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
        openReplacement(path, kNewFileMode, nullptr);
        return;
    }
    refuseStrangersLink(path);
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
        openReplacement(reached, found.st_mode & 0777, &found);
}

void OutputFile::refuseStrangersLink(const QByteArray& path) const
{
    if (throughStrangersLink(path))
        throw QvError(u"Cannot write %1: it is a symbolic link that another user made in a folder "
                      u"anyone may write to: %2"_s.arg(path_, reason(EACCES)));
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

void OutputFile::openReplacement(const QByteArray& finalPath, mode_t mode,
                                 const struct stat* replaced)
{
    const QByteArray name = finalPath.mid(finalPath.lastIndexOf('/') + 1);
    QByteArray temp = folderOf(finalPath) + "/." + name + ".XXXXXX";
    fd_ = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd_ < 0)
        fail(u"Cannot create file"_s, errno);
    tempPath_ = temp;
    if (::fchmod(fd_, mode) != 0)
        fail(u"Cannot create file"_s, errno);
    // The file that replaces another keeps its owner and group, or it is not replaced: another
    // user's file must not become the writer's.
    if (replaced && (replaced->st_uid != ::geteuid() || replaced->st_gid != ::getegid())
        && ::fchown(fd_, replaced->st_uid, replaced->st_gid) != 0)
        throw QvError(u"Cannot write %1: it would lose its owner or group (%2)"_s.arg(
                path_, reason(errno)));
    finalPath_ = finalPath;
    kind_ = Kind::Replaced;
}

void OutputFile::write(QByteArrayView bytes)
{
    if (kind_ == Kind::StandardOutput) {
        // A terminal is shown the control characters; a file or a pipe gets the bytes as they
        // are.
        StreamWrite::write(standardOutput_, terminal_ ? terminalForm(bytes) : bytes);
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
