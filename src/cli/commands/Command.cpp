/*
 * Builds the texts a command shows about itself, the usage line, the help and the usage errors,
 * from the option table it was constructed with. The synopsis is the shared piece: it opens the
 * help and is repeated under each usage error. Subclasses change the result through two hooks,
 * usageOrder and exitStatusHelp. The options shared by all commands are added here and are not
 * part of a command's own table.
 */
#include "cli/commands/Command.h"

#include "cli/ToolStreams.h"
#include "cli/commands/Invocation.h"
#include "text/StatusCode.h"

#include <algorithm>

namespace Quorvane {

using namespace Qt::StringLiterals;

Command::Command(QString name, QString operand, QString summary, QString description,
                 QList<CommandOption> options)
    : name_(std::move(name))
    , operand_(std::move(operand))
    , summary_(std::move(summary))
    , description_(std::move(description))
    , options_(std::move(options))
{
}

bool Command::takes(const QString& optionName) const
{
    // Only the command's own table is searched, so a shared option such as --dir is not found
    // unless a command lists it itself.
    return std::ranges::any_of(options_, [&optionName](const CommandOption& option) {
        return option.isNamed(optionName);
    });
}

QString Command::synopsis() const
{
    QString line = ToolStreams::program() + u' ' + dirOption().usage() + u' ' + name_;
    const QStringList order = usageOrder();
    if (order.isEmpty()) {
        for (const CommandOption& option : options_)
            line += u' ' + option.usage();
    }
    // With an order given, only the options it names are shown: one left out of it vanishes from
    // the usage line but stays in the help, and a name that matches no option adds nothing.
    for (const QString& optionName : order) {
        for (const CommandOption& option : options_) {
            if (option.name == optionName)
                line += u' ' + option.usage();
        }
    }
    if (!operand_.isEmpty())
        line += u' ' + operand_;
    return line;
}

QString Command::help() const
{
    QString text = u"Usage: "_s + synopsis() + u'\n' + description_ + u"\n\nOptions:\n"_s;
    for (const CommandOption& option : options_)
        text += option.helpLine();
    // These three follow the command's own options in the help. The usage line shows only --dir of
    // them, in front of the command's name.
    text += dirOption().helpLine() + databaseOption().helpLine() + helpOption().helpLine();
    return text + u'\n' + exitStatusHelp();
}

int Command::usageError(ToolStreams& streams, const QString& message) const
{
    return streams.usageError(name_, message, u"Usage: "_s + synopsis() + u'\n');
}

int Command::usageError(const Invocation& call, const QString& message) const
{
    return usageError(call.streams(), message);
}

QString Command::exitStatusHelp() const
{
    return u"Exit status:\n"
           u"  0  success\n"
           u"  2  usage or table error\n"_s;
}

const CommandOption& Command::dirOption()
{
    // Made once on first call and kept until the program ends, so the returned reference can be
    // held.
    static const CommandOption dir{
            .name = u"dir"_s,
            .valueName = u"DIR"_s,
            .text = u"use the partner table Pellora.db in DIR, not the current one"_s};
    return dir;
}

const CommandOption& Command::databaseOption()
{
    static const CommandOption database{
            .name = u"database"_s,
            .valueName = u"ADDRESS"_s,
            .text = u"use the partner table in the PostgreSQL database at ADDRESS "
                    u"(postgresql://user@host:port/dbname), not Pellora.db"_s};
    return database;
}

const CommandOption& Command::helpOption()
{
    static const CommandOption help{
            .name = u"help"_s, .text = u"show this help and exit"_s, .shortName = u"h"_s};
    return help;
}

QString Command::statusLines()
{
    QString text = u"Status (check and history; \"status_text\" in JSON):\n"_s;
    // The number is filled in first and the meaning last, so a percent sign in a meaning is not
    // taken for a place to fill.
    for (const StatusInfo& status : Status::kTable)
        text += u"  %1  %2\n"_s.arg(Status::toInt(status.code)).arg(status.meaning);
    return text;
}

} // namespace Quorvane
