#pragma once

#include "cli/commands/Command.h"

#include <QCommandLineOption>
#include <QList>
#include <memory>
#include <vector>

namespace Quorvane {

// The one table of quorvane-cli's commands, in the order the tool's help lists them. The tool
// looks a command up here by name; the parser's options and the tool's help and usage lines
// are built from the commands' own tables.
class CommandTable
{
public:
    CommandTable();

    const std::vector<std::unique_ptr<Command>>& commands() const { return commands_; }
    // The command of that name, or null.
    Command* named(const QString& name) const;

    // The option only the tool takes, besides --dir and --help.
    static const CommandOption& versionOption();
    // Every option of every command, once each, and the tool's. The parser knows them all
    // whatever the command, so that an option given to the wrong command is parsed as it is
    // written and then refused by name.
    QList<QCommandLineOption> parserOptions() const;
    // "Usage:" with every command's usage line.
    QString usage() const;
    // What quorvane-cli --help prints.
    QString help() const;

private:
    std::vector<std::unique_ptr<Command>> commands_;
};

} // namespace Quorvane
