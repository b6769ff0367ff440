// Main function for tests that look at windows as the X11 window system shows them: it starts a
// private X server (Xvfb) before the application connects to a display and runs the windows on
// Qt's xcb platform there. Without Xvfb the tests run offscreen and skip what needs X11.
#include <QApplication>
#include <QByteArray>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The desktop libraries that the xcb platform loads (D-Bus, X11, fontconfig, GLib) keep some
// allocations for the life of the process. Listed here, not only through LSAN_OPTIONS, so that
// the leak check knows them however the test is started.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libglib\nleak:libgobject\nleak:libX11\nleak:"
           "libxcb\n";
}

namespace {

class PrivateXServer
{
public:
    // Starts Xvfb on a display it chooses itself; false when it is missing or does not come up.
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const QByteArray fd = QByteArray::number(fds[1]);
        const char* argv[] = {"Xvfb",        "-displayfd", fd.constData(), "-screen", "0",
                              "1024x768x24", "-nolisten",  "tcp",          nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr,
                                           const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            ::close(fds[0]);
            return false;
        }
        display_ = readDisplay(fds[0]);
        ::close(fds[0]);
        return !display_.isEmpty();
    }

    QByteArray display() const { return display_; }

    ~PrivateXServer()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    // Xvfb writes its display number and a line break once it accepts connections.
    static QByteArray readDisplay(int fd)
    {
        QByteArray number;
        pollfd ready = {fd, POLLIN, 0};
        char c = 0;
        while (::poll(&ready, 1, 30000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
            number += c;
        return c == '\n' && !number.isEmpty() ? ":" + number : QByteArray();
    }

    pid_t pid_ = -1;
    QByteArray display_;
};

bool onlyListing(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    PrivateXServer server;
    if (!onlyListing(argc, argv) && server.start()) {
        qputenv("DISPLAY", server.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int exitCode = 0;
    {
        // The application goes before the server does, so the connection never breaks under it.
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        exitCode = RUN_ALL_TESTS();
    }
    return exitCode;
}
