/*
 * Starts a command as a child process, waits for it to end and gathers how it ended and what it
 * wrote. run and measurePeak only build the command line; both hand it to spawn, which sets up the
 * child's standard streams and environment, waits, and then reads back the captured streams.
 * Captured output goes to temporary files and not to pipes, because nothing reads while spawn
 * waits and a full pipe would block the child for good. Failing to start or wait for the child
 * throws std::runtime_error, while the command's own failure is told in the result.
 */
#include "ToolProcess.h"

#include "support/TempStream.h"

#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : fd_(fd)
    {
    }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes the descriptor held, if there is one, before taking the new one. Without an argument
    // it leaves -1, so the destructor has nothing left to close.
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

std::vector<std::string> texts(const QStringList& list)
{
    std::vector<std::string> strings;
    for (const QString& item : list)
        strings.push_back(item.toStdString());
    return strings;
}

// The pointers lead into the given strings, so that vector must outlive the list and stay
// unchanged while the list is used. The null at the end tells posix_spawn where the list stops.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& text : strings)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}
} // namespace

namespace {
const char* const kTime = "/usr/bin/time";

ToolProcess spawn(const QStringList& command, ToolProcess::Output output,
                  const QStringList& environment, ToolProcess::Output errorOutput);
} // namespace

ToolProcess ToolProcess::run(const QStringList& arguments, Output output,
                             const QStringList& environment, Output errorOutput)
{
    return spawn(QStringList{QStringLiteral(QV_CLI_PATH)} + arguments, output, environment,
                 errorOutput);
}

bool ToolProcess::canMeasurePeak()
{
    return ::access(kTime, X_OK) == 0;
}

ToolProcess ToolProcess::measurePeak(const QStringList& arguments, const QStringList& environment)
{
    QTemporaryFile peak;
    if (!peak.open())
        throw std::runtime_error("cannot make a temporary file");
    ToolProcess result = spawn(QStringList{QString::fromLatin1(kTime), QStringLiteral("-f"),
                                           QStringLiteral("%M"), QStringLiteral("-o"),
                                           peak.fileName(), QStringLiteral(QV_CLI_PATH)}
                                       + arguments,
                               Output::Captured, environment, Output::Captured);
    // Opened anew by name, since another process wrote the file. toLong gives 0 for anything but a
    // plain number; "5120\n" becomes 5120.
    QFile written(peak.fileName());
    if (written.open(QIODevice::ReadOnly))
        result.peakKiB = written.readAll().trimmed().toLong();
    return result;
}

namespace {
// A descriptor for output that is not captured: /dev/full, or a pipe nobody reads.
int uncapturedEnd(ToolProcess::Output output)
{
    // A failed open gives -1, which spawn checks for.
    if (output == ToolProcess::Output::DevFull)
        return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    // Close-on-exec keeps these descriptors out of the child, which gets only the copies that dup2
    // makes.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    ::close(ends[0]); // nobody will read
    return ends[1];
}

ToolProcess spawn(const QStringList& command, ToolProcess::Output output,
                  const QStringList& environment, ToolProcess::Output errorOutput)
{
    using Output = ToolProcess::Output;
    const TempStream capturedOut;
    const TempStream capturedErr;
    Descriptor stdoutEnd(output == Output::Captured ? -1 : uncapturedEnd(output));
    Descriptor stderrEnd(errorOutput == Output::Captured ? -1 : uncapturedEnd(errorOutput));
    const int outFd = output == Output::Captured ? fileno(capturedOut.get()) : stdoutEnd.get();
    const int errFd = errorOutput == Output::Captured ? fileno(capturedErr.get()) : stderrEnd.get();
    if (outFd < 0 || errFd < 0)
        throw std::runtime_error("cannot open the tool's standard output or error");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> argumentTexts = texts(command);
    // The test's environment with the entries given put in place of those of the same name.
    QStringList entries = environment;
    for (char** entry = environ; *entry; ++entry) {
        const QString text = QString::fromLocal8Bit(*entry);
        // The = stays in the name so that only whole names match: a given LANG=C replaces LANG but
        // leaves LANGUAGE alone.
        const QString name = text.section(u'=', 0, 0) + u'=';
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const QString& given) { return given.startsWith(name); }))
            entries.append(text);
    }
    std::vector<std::string> environmentTexts = texts(entries);
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    pid_t pid = -1;
    // The program's path is taken as it stands, with no search through PATH.
    const int spawned
            = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argumentTexts.front());
    // The child holds its own copies by now.
    stdoutEnd.reset();
    stderrEnd.reset();

    int status = 0;
    // A signal handled by the test can interrupt the wait, which then starts again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the tool");
    }
    ToolProcess result;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    if (output == Output::Captured)
        result.out = capturedOut.contents();
    if (errorOutput == Output::Captured)
        result.err = capturedErr.contents();
    return result;
}
} // namespace
