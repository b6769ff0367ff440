#include "CliRun.h"

#include "cli/commands/CommandTable.h"
#include "support/TestFolder.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

// Every command's options are written once, in its table; these tests hold the parser, the
// command's usage line and help, and the tool's help to that table.
namespace {

// The arguments that give option to a command: its name, and a value when it takes one.
QStringList given(const CommandOption& option)
{
    QStringList arguments{u"--"_s + option.name};
    if (!option.valueName.isEmpty())
        arguments.append(u"x"_s);
    return arguments;
}

// The first line of a help text, without "Usage: ".
QByteArray usageLine(const QByteArray& help)
{
    return help.left(help.indexOf('\n')).mid(QByteArray("Usage: ").size());
}

} // namespace

TEST(CommandTable, NamesEveryCommandOnceAndFindsItByName)
{
    const CommandTable table;
    QStringList names;
    for (const auto& command : table.commands()) {
        EXPECT_FALSE(names.contains(command->name())) << command->name().toStdString();
        names.append(command->name());
        EXPECT_EQ(table.named(command->name()), command.get());
    }
    EXPECT_EQ(names,
              (QStringList{u"init"_s, u"list"_s, u"import"_s, u"export"_s, u"check"_s, u"find"_s,
                           u"remind"_s, u"history"_s, u"repair"_s, u"copy"_s, u"report"_s}));
    EXPECT_EQ(table.named(u"frobnicate"_s), nullptr);
}

TEST(CommandTable, EveryCommandsHelpListsEachOfItsOptionsAsItsTableWritesIt)
{
    const CommandTable table;
    for (const auto& command : table.commands()) {
        const CliRun run = CliRun::of({command->name(), u"--help"_s});
        ASSERT_EQ(run.exitCode, 0) << command->name().toStdString();
        EXPECT_EQ(run.out, command->help().toUtf8());
        const QByteArray usage = usageLine(run.out);
        EXPECT_EQ(usage, command->synopsis().toUtf8());
        for (const CommandOption& option : command->options()) {
            const std::string where = (command->name() + u' ' + option.name).toStdString();
            EXPECT_TRUE(run.out.contains(option.helpLine().toUtf8())) << where;
            // Once each in the usage line, whatever order it gives them in.
            EXPECT_EQ(usage.count(option.usage().toUtf8()), 1) << where << ": " << usage.data();
        }
        // The usage line holds the command's options and --dir, and nothing else in brackets.
        EXPECT_EQ(usage.count('['), command->options().size() + 1) << usage.data();
        EXPECT_TRUE(run.out.contains(Command::dirOption().helpLine().toUtf8()));
        EXPECT_TRUE(run.out.contains(Command::helpOption().helpLine().toUtf8()));
    }
}

TEST(CommandTable, TheToolsHelpListsEveryCommandWithItsUsageLineAndSummary)
{
    const CommandTable table;
    const CliRun run = CliRun::of({u"--help"_s});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, table.help().toUtf8());
    for (const auto& command : table.commands()) {
        EXPECT_TRUE(run.out.contains(' ' + command->synopsis().toUtf8() + '\n'))
                << command->name().toStdString();
        EXPECT_TRUE(run.out.contains(
                (u"  "_s + command->name().leftJustified(8) + u' ' + command->summary() + u'\n')
                        .toUtf8()))
                << command->name().toStdString();
    }
    for (const CommandOption* option :
         {&Command::dirOption(), &Command::helpOption(), &CommandTable::versionOption()})
        EXPECT_TRUE(run.out.contains(option->helpLine().toUtf8())) << option->name.toStdString();
}

TEST(CommandTable, EveryCommandTakesEachOptionOfItsTable)
{
    const CommandTable table;
    for (const auto& command : table.commands()) {
        for (const CommandOption& option : command->options()) {
            // --help after the option: the option is parsed and checked, and nothing runs.
            TestFolder folder;
            const CliRun run = CliRun::in(folder.path(),
                                          QStringList{command->name()} + given(option)
                                                  + QStringList{u"--help"_s});
            EXPECT_EQ(run.exitCode, 0) << (command->name() + u' ' + option.name).toStdString()
                                       << ": " << run.err.toStdString();
            EXPECT_TRUE(command->takes(option.name));
        }
    }
}

TEST(CommandTable, ACommandRefusesTheOptionsOfOtherCommandsByName)
{
    const CommandTable table;
    for (const auto& command : table.commands()) {
        for (const auto& other : table.commands()) {
            for (const CommandOption& option : other->options()) {
                if (command->takes(option.name))
                    continue;
                const CliRun run = CliRun::of(QStringList{command->name()} + given(option));
                const std::string where = (command->name() + u' ' + option.name).toStdString();
                EXPECT_EQ(run.exitCode, 2) << where;
                EXPECT_TRUE(run.err.startsWith((u"quorvane-cli: %1: unknown option '--%2'\n"_s.arg(
                                                        command->name(), option.name))
                                                       .toUtf8()))
                        << where << ": " << run.err.toStdString();
            }
        }
    }
}

// The parser knows each name once, from the first command that has it; the commands that
// share a name must mean the same option by it.
TEST(CommandTable, OptionsOfTheSameNameAreParsedAlike)
{
    const CommandTable table;
    QHash<QString, CommandOption> first;
    for (const auto& command : table.commands()) {
        for (const CommandOption& option : command->options()) {
            const auto known = first.constFind(option.name);
            if (known == first.cend()) {
                first.insert(option.name, option);
                continue;
            }
            const std::string where = (command->name() + u' ' + option.name).toStdString();
            EXPECT_EQ(option.valueName.isEmpty(), known->valueName.isEmpty()) << where;
            EXPECT_EQ(option.defaultValue, known->defaultValue) << where;
            EXPECT_EQ(option.shortName, known->shortName) << where;
        }
    }
    for (const QString& tool : {u"dir"_s, u"database"_s, u"help"_s, u"version"_s})
        EXPECT_FALSE(first.contains(tool)) << tool.toStdString() << " is the tool's";
    EXPECT_EQ(table.parserOptions().size(), first.size() + 4);
}
