/*
 * Runs the program under test as a child process on a private Xvfb display and drives it through
 * xdotool. The constructor looks for both tools and brings the server up; a failure is kept in
 * unavailable_ instead of being thrown, so callers check that before start(). The display name
 * read from the server goes into the environment of the program and of the xdotool calls. Window
 * ids come from waitForWindow() or shownWindows() and are handed back to pressKeys() and click().
 */
#include "program/ProgramWindow.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The display Xvfb chose, as it writes it on the descriptor -displayfd names, once it accepts
// connections.
QString readDisplay(int fd)
{
    QByteArray number;
    char c = 0;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && c != '\n') {
        // The pipe does not block: -1 while nothing is written yet leads to another try after 20
        // ms, and 0 means that no write end is open any more, so no number can follow.
        const auto got = ::read(fd, &c, 1);
        if (got == 1 && c != '\n')
            number += c;
        else if (got == 0)
            break;
        else if (got < 0)
            QTest::qWait(20);
    }
    // Only a number closed by its newline counts: "99\n" gives ":99", while "9" cut short by the
    // deadline or the end of the pipe gives an empty string.
    return c == '\n' && !number.isEmpty() ? u":"_s + QString::fromLatin1(number) : QString();
}
} // namespace

ProgramWindow::ProgramWindow()
{
    for (const QString& tool : {u"Xvfb"_s, u"xdotool"_s}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            unavailable_ = tool + u" is not installed"_s;
            return;
        }
    }
    if (!startServer())
        unavailable_ = u"Xvfb did not start"_s;
}

ProgramWindow::~ProgramWindow()
{
    // The program goes before the server, so that it does not lose its display while still
    // running.
    if (program_.state() != QProcess::NotRunning) {
        program_.kill();
        program_.waitForFinished(10000);
    }
    if (server_.state() != QProcess::NotRunning) {
        // SIGTERM first, which lets Xvfb remove its lock file and socket; SIGKILL would leave them
        // behind.
        server_.terminate();
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(10000);
        }
    }
}

// Xvfb chooses a free display itself, so that servers of other tests running at the same time
// never collide with it.
bool ProgramWindow::startServer()
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK) != 0)
        return false;
    const int keep = fds[1];
    // Runs in the child between fork and exec, where only async-signal-safe calls such as these
    // are allowed.
    server_.setChildProcessModifier([keep, fds] {
        ::close(fds[0]);
        ::fcntl(keep, F_SETFD, 0); // the write end stays open in Xvfb
    });
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(u"Xvfb"_s,
                  {u"-displayfd"_s, QString::number(keep), u"-screen"_s, u"0"_s, u"1024x768x24"_s,
                   u"-nolisten"_s, u"tcp"_s});
    ::close(fds[1]);
    // The parent's write end is closed by now. Were it still open, an early exit of Xvfb would not
    // end the pipe and readDisplay() would wait out its 30 seconds.
    const bool started = server_.waitForStarted(10000);
    display_ = started ? readDisplay(fds[0]) : QString();
    ::close(fds[0]);
    return !display_.isEmpty() && runtime_.isValid();
}

QProcessEnvironment ProgramWindow::toolEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, display_);
    env.remove(u"WAYLAND_DISPLAY"_s);
    return env;
}

void ProgramWindow::start(const QString& folder, const QProcessEnvironment& env,
                          const QStringList& launcher)
{
    QProcessEnvironment all = toolEnvironment();
    all.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    all.insert(u"XDG_RUNTIME_DIR"_s, runtime_.path());
    // No desktop theme of the machine's user: the window as it is shipped.
    all.remove(u"QT_QPA_PLATFORMTHEME"_s);
    // System libraries behind the xcb platform keep allocations for the life of the process.
    all.insert(u"LSAN_OPTIONS"_s,
               u"suppressions="_s + QStringLiteral(QV_SOURCE_DIR "/tests/support/lsan.supp"));
    // Merged last, so a caller's value wins over those set above, DISPLAY included.
    for (const QString& name : env.keys())
        all.insert(name, env.value(name));
    program_.setProcessEnvironment(all);
    program_.setWorkingDirectory(folder);
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments = launcher;
    arguments.append(QStringLiteral(QV_PROGRAM_PATH));
    // With the launcher {"nice", "-n", "5"} this runs nice with "-n", "5" and the program's path;
    // pid() is then the id of the process started as nice. Without one, the program's path itself
    // is taken and no arguments remain.
    const QString program = arguments.takeFirst();
    program_.start(program, arguments);
    program_.waitForStarted(10000);
}

bool ProgramWindow::runTool(const QStringList& arguments, QByteArray* output) const
{
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.start(u"xdotool"_s, arguments);
    // Also false when xdotool cannot be started; output is then left untouched.
    if (!tool.waitForFinished(20000))
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QStringList ProgramWindow::shownWindows(const QString& title) const
{
    // xdotool takes the name for a regular expression: the title's own characters are escaped.
    QString pattern;
    for (const QChar c : title)
        pattern += c.isLetterOrNumber() || c == u' ' ? QString(c) : u"\\"_s + c;
    QByteArray output;
    // The result is not needed: a search that fails without output gives an empty list, just like
    // one that finds no window.
    runTool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^"_s + pattern + u"$"_s}, &output);
    return QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
}

QString ProgramWindow::waitForWindow(const QString& title, int ceiling) const
{
    const QDeadlineTimer deadline(ceiling);
    // Searches at least once, even with a ceiling of 0, and gives up early when the program has
    // ended. The ceiling is looked at only between searches, so a slow xdotool call can overrun
    // it.
    do {
        const QStringList shown = shownWindows(title);
        if (!shown.isEmpty())
            return shown.first();
        QTest::qWait(100);
    } while (!deadline.hasExpired() && program_.state() == QProcess::Running);
    return {};
}

bool ProgramWindow::pressKeys(const QString& window, const QString& keys) const
{
    // One xdotool call runs both commands in order; --sync holds the keys back until the window
    // has the focus.
    return runTool({u"windowfocus"_s, u"--sync"_s, window, u"key"_s, u"--clearmodifiers"_s, keys});
}

bool ProgramWindow::click(const QString& window, int x, int y) const
{
    return runTool({u"mousemove"_s, u"--sync"_s, u"--window"_s, window, QString::number(x),
                    QString::number(y), u"click"_s, u"1"_s});
}

bool ProgramWindow::waitForEnd(int ceiling)
{
    return program_.waitForFinished(ceiling);
}
