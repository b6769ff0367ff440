#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Runs a program with its output in files, kills it with SIGKILL a given time after its start
// (or lets it finish when no time is given) and waits for its end.
class KilledProcess
{
public:
    struct Outcome {
        bool killedMidRun
                = false;      // it was still running when the kill arrived and the kill ended it
        bool crashed = false; // it ended through a signal (the kill's or another)
        int exitCode = -1;    // the exit code, or the signal that ended it
        double seconds = 0;   // from the start to its end
    };

    static Outcome run(const QString& program, const QStringList& arguments,
                       const QString& outputFolder,
                       std::optional<std::chrono::microseconds> killAfter);
};
