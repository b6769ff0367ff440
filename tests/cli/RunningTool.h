#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <memory>

// The real quorvane-cli started as a child process and left running while a test does other
// things (a second check beside it, a kill), its output read as it comes. Unlike ToolProcess,
// which runs the tool to its end, this one is for tools that overlap.
struct RunningTool {
    static constexpr int kWaitMs = 120000; // only a broken tool waits this long

    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray out;
    QByteArray err;

    // Starts the tool; a test fails when it cannot.
    void start(const QStringList& arguments);
    void read();
    // Whether the tool has ended. Without an event loop QProcess learns of an exit only when
    // it is waited for: this waits for none.
    bool ended();
    // Until standard error holds text, or the tool has ended.
    bool waitToSay(const QByteArray& text);
    // Waits for the end; the exit code, or -1 when the tool did not exit by itself.
    int finish();
    // Standard output as JSON lines.
    QList<QJsonObject> lines() const;
};
