#include "cli/CliTool.h"

#include "cli/DamageAdvice.h"
#include "cli/StreamWrite.h"
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/commands/Invocation.h"
#include "store/settings/Settings.h"
#include "store/table/TableLocation.h"
#include "text/Version.h"

#include <QCommandLineParser>
#include <cerrno>

namespace Quorvane {

using namespace Qt::StringLiterals;

namespace {
// How an option was written on the command line, from the name the parser reports.
QString spelled(const QString& name)
{
    // The parser reports names without their dashes: h is shown as -h and jobs as --jobs.
    return (name.size() == 1 ? u"-"_s : u"--"_s) + name;
}

QString lowerFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text.at(0).toLower();
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Why the parser refused the arguments.
QString parseFault(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    return unknown.isEmpty() ? lowerFirst(parser.errorText())
                             : u"unknown option '%1'"_s.arg(spelled(unknown.first()));
}

// The first option given that the command does not take, or an empty text: each command takes
// only its own options besides the tool's --dir and --help.
QString foreignOption(const QCommandLineParser& parser, const Command& command)
{
    for (const QString& option : parser.optionNames()) {
        if (!Command::dirOption().isNamed(option) && !Command::helpOption().isNamed(option)
            && !Command::databaseOption().isNamed(option) && !command.takes(option))
            return option;
    }
    return {};
}
} // namespace

CliTool::CliTool(FILE* out, FILE* err)
    : streams_(out, err)
{
}

int CliTool::run(const QStringList& arguments)
{
    // Whatever fails, a write to standard output included, ends the command with its reason.
    try {
        return runArguments(arguments);
    } catch (const std::exception& error) {
        return streams_.fail(withSetupAdvice(
                folder_, withDamageAdvice(folder_, QString::fromUtf8(error.what()))));
    }
}

int CliTool::closeStreams(int code)
{
    // As GNU tools do at exit: what is still buffered goes out now, and a failure only the close
    // reports is a failed write too. A stream that failed before was said when it failed.
    const bool outFailedBefore = std::ferror(streams_.out()) != 0;
    errno = 0;
    const bool outClosed = std::fclose(streams_.out()) == 0;
    const int outError = errno;
    if (!outFailedBefore && !outClosed)
        code = streams_.fail(StreamWrite::errorText(outError != 0 ? outError : EIO));
    const bool errFailed = streams_.errFailed() || std::ferror(streams_.err()) != 0;
    if (std::fclose(streams_.err()) != 0 || errFailed || outFailedBefore)
        code = Command::UsageOrTableError;
    return code;
}

int CliTool::runArguments(const QStringList& arguments)
{
    const CommandTable commands;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(commands.parserOptions());
    const bool parsed = parser.parse(arguments);
    const QStringList args = parser.positionalArguments();
    Command* command = args.isEmpty() ? nullptr : commands.named(args.first());
    if (!parsed)
        return usageError(commands, command, parseFault(parser));
    if (parser.isSet(CommandTable::versionOption().name)) {
        streams_.print((ToolStreams::program() + u" (Quorvane) "_s + version() + u'\n').toUtf8());
        return Command::Success;
    }
    if (args.isEmpty()) {
        if (parser.isSet(Command::helpOption().name)) {
            streams_.print(commands.help().toUtf8());
            return Command::Success;
        }
        return usageError(commands, nullptr, u"no command given"_s);
    }
    if (!command)
        return usageError(commands, nullptr, u"unknown command '%1'"_s.arg(args.first()));
    return runCommand(*command, parser, args.mid(1));
}

// Runs command on the arguments after its name, once its options and operands are right.
int CliTool::runCommand(Command& command, const QCommandLineParser& parser,
                        const QStringList& arguments)
{
    if (const QString option = foreignOption(parser, command); !option.isEmpty())
        return command.usageError(streams_, u"unknown option '%1'"_s.arg(spelled(option)));
    if (parser.isSet(Command::helpOption().name)) {
        streams_.print(command.help().toUtf8());
        return Command::Success;
    }
    const QStringList operands = command.operandsOf(arguments);
    const qsizetype wanted = command.operand().isEmpty() ? 0 : 1;
    if (operands.size() < wanted)
        return command.usageError(streams_, u"missing %1"_s.arg(command.operand()));
    if (operands.size() > wanted)
        return command.usageError(streams_, u"unexpected argument '%1'"_s.arg(operands.at(wanted)));
    if (parser.isSet(Command::dirOption().name))
        folder_ = parser.value(Command::dirOption().name);
    // Where the folder's table lives, for every command alike; the address as shown from here
    // on.
    TableLocation::choose(folder_, parser.value(Command::databaseOption().name),
                          Settings::databaseAddress(folder_));
    return command.execute(Invocation(parser, operands, folder_, streams_));
}

int CliTool::usageError(const CommandTable& commands, const Command* command,
                        const QString& message)
{
    if (command)
        return command->usageError(streams_, message);
    return streams_.usageError({}, message, commands.usage());
}

} // namespace Quorvane
