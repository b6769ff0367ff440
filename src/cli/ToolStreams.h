#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace Quorvane {

// The tool's standard output and error as its commands write to them. A write to standard output
// that fails raises (see StreamWrite), so the command ends with its reason; standard error has
// nowhere to say that it failed, so a failure there is only remembered for the exit status.
class ToolStreams
{
public:
    ToolStreams(FILE* out, FILE* err);

    // The name the tool's messages and usage lines begin with.
    static QString program();

    FILE* out() const { return out_; }
    FILE* err() const { return err_; }
    bool errFailed() const { return errFailed_; }

    // Writes bytes to standard output and flushes it.
    void print(const QByteArray& bytes);
    // Writes bytes to standard error and flushes it.
    void printError(const QByteArray& bytes);
    // Says "quorvane-cli: message" on standard error and returns 2, the status of a usage or
    // table error; a warning ignores the status.
    int fail(const QString& message);
    // Says a usage error of command (the tool's own when empty) on standard error, with the
    // usage lines and where the help is, and returns 2.
    int usageError(const QString& command, const QString& message, const QString& usage);

private:
    FILE* out_;
    FILE* err_;
    bool errFailed_ = false;
};

} // namespace Quorvane
