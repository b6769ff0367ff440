#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The real program, as a process of its own, on a private X server: started in a folder, its
// windows found by their titles as the window system shows them, keys and clicks sent to them
// as a user's would arrive (xdotool), and its end waited for. Tests of what only the whole
// program does (its signals, its exit status) use it; where Xvfb or xdotool is missing,
// available() says so and the tests skip.
class ProgramWindow
{
public:
    ProgramWindow();
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // Empty when the program can be shown here; otherwise what is missing.
    QString unavailable() const { return unavailable_; }

    // Starts the program in the folder; a launcher (faketime and its arguments, say) goes in
    // front of it. Variables in env are added to the program's environment.
    void start(const QString& folder, const QProcessEnvironment& env = {},
               const QStringList& launcher = {});
    QProcess& process() { return program_; }
    qint64 pid() const { return program_.processId(); }

    // The ids of the windows on the server shown now whose title is exactly the title.
    QStringList shownWindows(const QString& title) const;
    // Waits (up to the ceiling, in milliseconds) until a window of that title is shown; its id,
    // or an empty string.
    QString waitForWindow(const QString& title, int ceiling = 30000) const;

    // Keys in xdotool's words ("ctrl+Delete", "F2") to the window, which gets the focus first.
    bool pressKeys(const QString& window, const QString& keys) const;
    // A left click at a point of the window, in its own coordinates.
    bool click(const QString& window, int x, int y) const;

    // Waits for the end, up to the ceiling in milliseconds; false when it still runs.
    bool waitForEnd(int ceiling);

private:
    bool startServer();
    QProcessEnvironment toolEnvironment() const;
    bool runTool(const QStringList& arguments, QByteArray* output = nullptr) const;

    QString unavailable_;
    QProcess server_;
    QString display_;
    QTemporaryDir runtime_;
    QProcess program_;
};
