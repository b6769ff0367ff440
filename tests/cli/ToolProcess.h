#pragma once

#include <QByteArray>
#include <QStringList>

// The real quorvane-cli run as a child process, for what only a process shows: its standard
// output going to /dev/full or into a pipe nobody reads, its exit status and its peak memory.
struct ToolProcess {
    enum class Output {
        Captured,  // a temporary file, read back into out
        DevFull,   // /dev/full: every write fails with "No space left on device"
        ClosedPipe // a pipe whose reading end is closed before the tool starts
    };

    int exitCode = -1; // -1 when the tool did not exit by itself
    int signal = 0;    // the signal that ended it, if one did
    QByteArray out;    // standard output, when captured
    QByteArray err;    // standard error
    long peakKiB = 0;  // with measurePeak: the highest resident memory the tool reached

    // Runs the tool with arguments and waits for it. environment adds NAME=VALUE entries to the
    // test's own; errorOutput is where standard error goes.
    static ToolProcess run(const QStringList& arguments, Output output = Output::Captured,
                           const QStringList& environment = {},
                           Output errorOutput = Output::Captured);

    // The same, measuring the tool's peak memory through GNU time, which starts it from a
    // process of its own: a child of the test would count the test's memory as its own (Linux
    // carries the memory high-water mark of the process that started a program over to it).
    static ToolProcess measurePeak(const QStringList& arguments,
                                   const QStringList& environment = {});
    static bool canMeasurePeak();
};
