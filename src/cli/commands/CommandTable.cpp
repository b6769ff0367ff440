/*
 * Builds the command objects in the constructor and derives the rest from that one list: lookup by
 * name, the options the parser is told of, and the usage and help text. No other state is kept.
 * usage(), help() and parserOptions() walk the list in the order of the constructor, and help()
 * begins with what usage() returns.
 */
#include "cli/commands/CommandTable.h"

#include "cli/ToolStreams.h"
#include "cli/commands/CheckCommand.h"
#include "cli/commands/CopyCommand.h"
#include "cli/commands/ExportCommand.h"
#include "cli/commands/FindCommand.h"
#include "cli/commands/HistoryCommand.h"
#include "cli/commands/ImportCommand.h"
#include "cli/commands/InitCommand.h"
#include "cli/commands/ListCommand.h"
#include "cli/commands/RemindCommand.h"
#include "cli/commands/RepairCommand.h"
#include "cli/commands/ReportCommand.h"

#include <QSet>

namespace Quorvane {

using namespace Qt::StringLiterals;

// The order of these calls is the order in the help, and it also decides whose wording of a shared
// option reaches the parser (see parserOptions).
CommandTable::CommandTable()
{
    commands_.push_back(std::make_unique<InitCommand>());
    commands_.push_back(std::make_unique<ListCommand>());
    commands_.push_back(std::make_unique<ImportCommand>());
    commands_.push_back(std::make_unique<ExportCommand>());
    commands_.push_back(std::make_unique<CheckCommand>());
    commands_.push_back(std::make_unique<FindCommand>());
    commands_.push_back(std::make_unique<RemindCommand>());
    commands_.push_back(std::make_unique<HistoryCommand>());
    commands_.push_back(std::make_unique<RepairCommand>());
    commands_.push_back(std::make_unique<CopyCommand>());
    commands_.push_back(std::make_unique<ReportCommand>());
}

// The names are compared exactly, case included. The table keeps ownership, so the pointer is good
// for as long as the table lives.
Command* CommandTable::named(const QString& name) const
{
    for (const std::unique_ptr<Command>& command : commands_) {
        if (command->name() == name)
            return command.get();
    }
    return nullptr;
}

// Built at the first call and kept until the program ends, so the reference may be held.
const CommandOption& CommandTable::versionOption()
{
    static const CommandOption version{.name = u"version"_s,
                                       .text = u"show the version and exit"_s};
    return version;
}

QList<QCommandLineOption> CommandTable::parserOptions() const
{
    QList<QCommandLineOption> options{
            Command::dirOption().parserOption(), Command::databaseOption().parserOption(),
            Command::helpOption().parserOption(), versionOption().parserOption()};
    // Commands share some options (--format, --name, the client's): the first one stands for
    // all, as they are written alike.
    QSet<QString> known;
    // Long names alone decide what is known. Both import and history have --prune: import comes
    // first in the list, so its option is appended and history's is skipped. A shared name must
    // therefore be a switch in all its commands or take a value in all of them.
    for (const std::unique_ptr<Command>& command : commands_) {
        for (const CommandOption& option : command->options()) {
            if (!known.contains(option.name))
                options.append(option.parserOption());
            known.insert(option.name);
        }
    }
    return options;
}

QString CommandTable::usage() const
{
    QString text;
    // An empty text marks the first command, which gets "Usage: "; the later lines get seven
    // blanks, as wide as that word, so the synopses line up.
    for (const std::unique_ptr<Command>& command : commands_)
        text += (text.isEmpty() ? u"Usage: "_s : u"       "_s) + command->synopsis() + u'\n';
    return text + u"       "_s + ToolStreams::program() + u" --help | --version\n"_s;
}

QString CommandTable::help() const
{
    QString text = usage();
    text += u"Keep Quorvane's table of link partners and check the partners' pages without a\n"
            u"display. The table is Pellora.db in the current folder, or in DIR with --dir,\n"
            u"or in the PostgreSQL database that --database, QUORVANE_DATABASE or the\n"
            u"folder's quorvane.ini ([database] url) names.\n\n"
            u"Commands:\n"_s;
    // Two blanks, the name padded to eight characters and one more blank put the summaries in one
    // column, after 11 characters. A name longer than eight would not be cut but would push its
    // summary to the right.
    for (const std::unique_ptr<Command>& command : commands_)
        text += u"  "_s + command->name().leftJustified(8) + u' ' + command->summary() + u'\n';
    text += u"\nOptions:\n"_s + Command::dirOption().helpLine()
            + Command::databaseOption().helpLine() + Command::helpOption().helpLine()
            + versionOption().helpLine();
    text += u"\nExit status:\n"
            u"  0  success; for check: every checked partner's link was found\n"
            u"  1  check: some partner's link was not found\n"
            u"  2  usage or table error\n\n"_s
            + Command::statusLines()
            + u"\n'quorvane-cli COMMAND --help' shows a command's options.\n"_s;
    return text;
}

} // namespace Quorvane
