#include "KilledProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

KilledProcess::Outcome KilledProcess::run(const QString& program, const QStringList& arguments,
                                          const QString& outputFolder,
                                          std::optional<std::chrono::microseconds> killAfter)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QDir(outputFolder).filePath(u"stdout.txt"_s));
    process.setStandardErrorFile(QDir(outputFolder).filePath(u"stderr.txt"_s));
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForStarted(10000))
        throw std::runtime_error("cannot start " + program.toStdString() + ": "
                                 + process.errorString().toStdString());
    if (killAfter) {
        // No event loop runs while this thread sleeps, so QProcess has not collected the child even
        // when it has already ended: until waitForFinished() the pid still names our child, a
        // zombie at worst, and the kill can reach no other process.
        std::this_thread::sleep_for(*killAfter - std::chrono::nanoseconds(timer.nsecsElapsed()));
        ::kill(pid_t(process.processId()), SIGKILL);
    }
    if (!process.waitForFinished(killAfter ? 30000 : 600000))
        throw std::runtime_error(program.toStdString() + " did not end");
    Outcome outcome;
    outcome.seconds = double(timer.nsecsElapsed()) / 1e9;
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    outcome.killedMidRun = killAfter && outcome.crashed && outcome.exitCode == SIGKILL;
    return outcome;
}
