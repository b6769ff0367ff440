#pragma once

#include "cli/ToolStreams.h"

#include <QString>
#include <QStringList>
#include <cstdio>

class QCommandLineParser;

namespace Quorvane {

class Command;
class CommandTable;

// quorvane-cli: the headless companion of the program, working on the partner table in the
// current folder or the one --dir names. It reads the tool's own options (--dir, --help,
// --version), looks the command up in the table of commands (see CommandTable) and runs it.
class CliTool
{
public:
    CliTool(FILE* out, FILE* err);

    // Runs the command the arguments name and returns its exit status. A write to out that
    // fails ends the command with "write error: " and the reason, and status 2.
    int run(const QStringList& arguments);

    // Closes out and err as the process ends and returns the exit status then: 2 when closing
    // out failed (said on err) or a write to err failed, code otherwise.
    int closeStreams(int code);

private:
    int runArguments(const QStringList& arguments);
    int runCommand(Command& command, const QCommandLineParser& parser,
                   const QStringList& arguments);
    int usageError(const CommandTable& commands, const Command* command, const QString& message);

    ToolStreams streams_;
    QString folder_ = QStringLiteral(".");
};

} // namespace Quorvane
