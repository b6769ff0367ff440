#pragma once

#include "cli/commands/CommandOption.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Quorvane {

class Invocation;
class ToolStreams;

// One command of quorvane-cli: it owns its name, the one line the tool's help gives it, its
// operand, the paragraph of its help and its table of options, and runs as execute. The parser,
// the command's --help and its usage line are built from that table; the options --dir and
// --help every command takes besides its own are the tool's.
class Command
{
public:
    enum ExitCode {
        Success = 0,
        NotFound = 1,
        UsageOrTableError = 2
    };

    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    const QString& name() const { return name_; }
    const QString& summary() const { return summary_; }
    // The operand's name in the usage line, as FILE.csv, or empty when it takes none.
    const QString& operand() const { return operand_; }
    const QList<CommandOption>& options() const { return options_; }
    // Whether the option the parser reports by this name is one of the command's own.
    bool takes(const QString& optionName) const;

    // The usage line, without "Usage: ".
    QString synopsis() const;
    // What --help prints.
    QString help() const;
    // Says message as a usage error of the command and returns 2.
    int usageError(ToolStreams& streams, const QString& message) const;

    // The operands as the command reads them from the arguments after its name.
    virtual QStringList operandsOf(const QStringList& arguments) const { return arguments; }
    // Runs the command on operands() of the size the usage line asks for; returns the exit status.
    virtual int execute(const Invocation& call) = 0;

    // The options every command takes.
    static const CommandOption& dirOption();
    // The tool's --database ADDRESS: the table in that PostgreSQL database, for every command.
    static const CommandOption& databaseOption();
    static const CommandOption& helpOption();
    // What each status a verdict carries means, from the one table the checker, the window and
    // the history use.
    static QString statusLines();

protected:
    Command(QString name, QString operand, QString summary, QString description,
            QList<CommandOption> options);

    int usageError(const Invocation& call, const QString& message) const;
    // The end of the help, from "Exit status:" on.
    virtual QString exitStatusHelp() const;
    // The options by name in the order the usage line gives them, when it is not the table's:
    // find and history have long shown them in another order there than in their help.
    virtual QStringList usageOrder() const { return {}; }

private:
    QString name_;
    QString operand_;
    QString summary_;
    QString description_;
    QList<CommandOption> options_; // in the order the help lists them
};

} // namespace Quorvane
