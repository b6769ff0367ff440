/*
 * Runs quorvane-cli in-process through CliRun and pins down what a calling script sees: the exit
 * code, the exact bytes on standard output and standard error, and whether the table file appeared
 * or changed. The tests prepare a temporary folder where they need one, fill its table or check
 * history directly rather than through the tool, then run one command and compare. Three
 * value-parameterised suites take their calls from case structs, for usage errors, version output
 * and the help of each command, so a new option or command mostly means editing those case lists.
 * Two fixtures hold the shared data: partners stored out of order for listing, and checks kept
 * with and without a matching partner for history.
 */
#include "CliRun.h"

#include "store/history/CheckHistory.h"
#include "store/table/TableFile.h"
#include "support/HistoryText.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
// Mostly placed before the command. CliDir also gives the option after the command in its joined
// --dir=PATH form, and DirWithoutValueIsAUsageError puts it last so that no value follows.
const QString kDir = u"--dir"_s;

// Looks at the file system without opening the table, so asking cannot create one.
// QFileInfo::exists follows symbolic links, so a link whose target is missing counts as no table.
bool hasTable(const TestFolder& folder)
{
    return QFileInfo::exists(TableFile::path(folder.path()));
}

// Four partners stored out of name order; Name order is byte order, so capitals come first
// and non-ASCII names last.
class ListTest : public ::testing::Test
{
protected:
    // Runs anew for each test of the fixture, on a fresh folder, so no test sees rows left by
    // another.
    void SetUp() override
    {
        folder.createTable();
        // The values are bound by position, so they must follow the table's column order, which
        // the CSV header test spells out. This is the one partner with all ten fields filled; the
        // quotes and line breaks in its LongCheck show whether JSON and CSV output escape them
        // properly.
        TableSql::exec(folder.path(),
                       u"INSERT INTO Pellora VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {u"mango"_s, u"mango.example/links"_s, u"Mango & Co"_s,
                        u"<a href=\"x\">\r\nM\r\n</a>\r\n"_s, u"Mia Mango"_s, u"Mango Ltd"_s,
                        u"mia@mango.example"_s, u"+44 1234"_s, u"2024-02-29"_s, u"2024-03-01"_s});
        // These three get no LastFound, which the text listing must show as an empty last field.
        // By first byte the order is A (0x41), b (0x62), m (0x6D), Ä (0xC3), which differs from
        // the insertion order mango, Apple, Ärger, banana, so a listing in row order would fail.
        TableSql::addPartner(folder.path(), u"Apple"_s, u"apple.example/links"_s);
        TableSql::addPartner(folder.path(), u"Ärger"_s, u"aerger.example/links"_s);
        TableSql::addPartner(folder.path(), u"banana"_s, u"banana.example/links"_s);
    }

    // Passes the format on unchecked. The default format is tested by a direct call without
    // --format, because this helper cannot leave the option out.
    CliRun list(const QString& format)
    {
        return CliRun::of({kDir, folder.path(), u"list"_s, u"--format"_s, format});
    }

    TestFolder folder;
};
} // namespace

TEST(CliInit, CreatesAnEmptyTableInTheCurrentFolder)
{
    TestFolder folder;
    // No --dir is passed below, so the table lands here only because this folder is made the
    // current one.
    folder.enter();
    const CliRun run = CliRun::of({u"init"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_TRUE(run.out.contains("Pellora.db"));
    ASSERT_TRUE(hasTable(folder));
    // Counting through SQL also proves that the new file is a database holding the Pellora table,
    // not merely a file of that name.
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).value(0).toInt(),
              0);
    // The table has the fields the program reaches by name.
    const QVariantList fields
            = TableSql::column(folder.path(), u"SELECT name FROM pragma_table_info('Pellora')"_s);
    // The same ten that the CSV header test names in order; a field added to the table has to be
    // reflected in both tests and in ListTest's insert.
    EXPECT_EQ(fields.size(), 10);
    EXPECT_TRUE(fields.contains(u"LongCheck"_s));
}

TEST(CliInit, RefusesAnExistingTableAndLeavesItsBytesAlone)
{
    TestFolder folder;
    folder.createTable();
    // Gives the table content that an init starting over would lose.
    TableSql::addPartner(folder.path(), u"Kept"_s);
    // The whole file is compared rather than its rows, so even a rewrite that kept the partner
    // would be noticed.
    const QByteArray before = folder.readFile(TableFile::fileName());

    const CliRun run = CliRun::of({kDir, folder.path(), u"init"_s});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("already exists")) << run.err.toStdString();
    EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
}

TEST(CliInit, RefusesALinkToNothingWithTwoAndSaysWhy)
{
    TestFolder folder;
    TestFolder elsewhere;
    // QFile::link takes the target first and the link second: the table path in folder becomes a
    // link to a file in elsewhere that was never created. The assertion stops the test here if the
    // link cannot be made.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"Pellora.db"_s), TableFile::path(folder.path())));
    const CliRun run = CliRun::of({kDir, folder.path(), u"init"_s});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("is a symbolic link to "
                                 + elsewhere.filePath(u"Pellora.db"_s).toUtf8()
                                 + ", which does not exist"))
            << run.err.toStdString();
    // Creating a file through a dangling link puts it at the link's target, so the target is
    // checked and not the link.
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(u"Pellora.db"_s)));
}

// Uses two folders, one current and one named by --dir, so that a command falling back to the
// wrong one is seen at once.
TEST(CliDir, NamesTheTableFolderInsteadOfTheCurrentOne)
{
    TestFolder current;
    current.enter();
    TestFolder target;

    ASSERT_EQ(CliRun::of({kDir, target.path(), u"init"_s}).exitCode, 0);
    EXPECT_TRUE(hasTable(target));
    EXPECT_FALSE(hasTable(current));

    TableSql::addPartner(target.path(), u"Only"_s, u"only.example"_s);
    // The option stands after the command and is joined to its value with '=', unlike the separate
    // form before the command used for init above.
    const CliRun listed = CliRun::of({u"list"_s, u"--dir="_s + target.path()});
    EXPECT_EQ(listed.exitCode, 0);
    // Three tab-separated fields; the partner has never been found, so the third is empty and the
    // line ends with its tab.
    EXPECT_EQ(listed.out, QByteArray("Only\tonly.example\t\n"));

    // Without --dir the current folder is used, and it has no table.
    const CliRun here = CliRun::of({u"list"_s});
    EXPECT_EQ(here.exitCode, 2);
    EXPECT_TRUE(here.err.contains("Pellora")) << here.err.toStdString();
    // SQLite creates a missing database file when it is opened with default settings, so a failed
    // listing must also be shown to leave nothing behind.
    EXPECT_FALSE(hasTable(current));
}

TEST_F(ListTest, TextGivesNameUrlAndLastFoundInNameOrder)
{
    const CliRun run = list(u"text"_s);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.isEmpty());
    // Decoded from UTF-8 before comparing because the expected text is a UTF-16 literal; Ärger
    // would not match byte for byte otherwise.
    EXPECT_EQ(QString::fromUtf8(run.out),
              u"Apple\tapple.example/links\t\n"
              u"banana\tbanana.example/links\t\n"
              u"mango\tmango.example/links\t2024-03-01\n"
              u"Ärger\taerger.example/links\t\n"_s);
    // Text is the default format.
    EXPECT_EQ(CliRun::of({kDir, folder.path(), u"list"_s}).out, run.out);
}

TEST_F(ListTest, JsonGivesEveryFieldInNameOrder)
{
    const CliRun run = list(u"json"_s);
    ASSERT_EQ(run.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    // Asserted rather than expected, since the checks below would only add noise if the output did
    // not parse; the raw output is printed to show why.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    const QJsonArray partners = document.array();
    ASSERT_EQ(partners.size(), 4);
    QStringList names;
    for (const QJsonValue& partner : partners)
        names.append(partner.toObject().value(u"Name"_s).toString());
    // Settles the order first, which is what makes index 2 below mango and index 0 Apple.
    EXPECT_EQ(names, (QStringList{u"Apple"_s, u"banana"_s, u"mango"_s, u"Ärger"_s}));

    const QJsonObject mango = partners.at(2).toObject();
    // The ten fields, and the partner's record from the history: never checked here.
    EXPECT_EQ(mango.size(), 11);
    // The default of -1 makes a missing or non-numeric losses value fail; with toInt()'s usual
    // default of 0 it would pass unnoticed.
    EXPECT_EQ(mango.value(u"record"_s).toObject().value(u"losses"_s).toInt(-1), 0);
    EXPECT_EQ(mango.value(u"URL"_s).toString(), u"mango.example/links"_s);
    EXPECT_EQ(mango.value(u"ShortCheck"_s).toString(), u"Mango & Co"_s);
    EXPECT_EQ(mango.value(u"LongCheck"_s).toString(), u"<a href=\"x\">\r\nM\r\n</a>\r\n"_s);
    EXPECT_EQ(mango.value(u"ContactName"_s).toString(), u"Mia Mango"_s);
    EXPECT_EQ(mango.value(u"ContactCompany"_s).toString(), u"Mango Ltd"_s);
    EXPECT_EQ(mango.value(u"Contactemail"_s).toString(), u"mia@mango.example"_s);
    EXPECT_EQ(mango.value(u"ContactPhone"_s).toString(), u"+44 1234"_s);
    EXPECT_EQ(mango.value(u"Added"_s).toString(), u"2024-02-29"_s);
    EXPECT_EQ(mango.value(u"LastFound"_s).toString(), u"2024-03-01"_s);
    // toString() gives an empty string for a JSON null as well as for an empty text, so either
    // form satisfies this.
    EXPECT_EQ(partners.at(0).toObject().value(u"LastFound"_s).toString(), QString());
}

TEST_F(ListTest, CsvGivesAHeaderAndThePartnersInNameOrder)
{
    const CliRun run = list(u"csv"_s);
    ASSERT_EQ(run.exitCode, 0);
    // Splits at every line feed, including those inside quoted fields. Records end in CR LF, so a
    // carriage return stays at the end of the pieces, as in the header compared below.
    const QList<QByteArray> lines = run.out.split('\n');
    // Guards the indexes used below, of which the highest is 3.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.at(0),
              QByteArray("\"Name\",\"URL\",\"ShortCheck\",\"LongCheck\",\"ContactName\","
                         "\"ContactCompany\",\"Contactemail\",\"ContactPhone\",\"Added\","
                         "\"LastFound\"\r"));
    EXPECT_TRUE(lines.at(1).startsWith("\"Apple\",\"apple.example/links\","));
    EXPECT_TRUE(lines.at(2).startsWith("\"banana\","));
    EXPECT_TRUE(lines.at(3).startsWith("\"mango\",")); // its LongCheck runs on over three lines
    // Mango's LongCheck holds three line feeds, so the pieces after index 3 are not records, and
    // Ärger is found by what precedes it: mango's two dates and a record end. The escape \x84
    // stops at 'r' because that is no hex digit; a name going on with a to f would need the
    // literal split there.
    EXPECT_TRUE(run.out.contains("\"2024-02-29\",\"2024-03-01\"\r\n\"\xC3\x84rger\","));
}

TEST(CliList, AnEmptyTableListsNothing)
{
    TestFolder folder;
    folder.createTable();
    const CliRun text = CliRun::of({kDir, folder.path(), u"list"_s});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.isEmpty());
    const CliRun json = CliRun::of({kDir, folder.path(), u"list"_s, u"--format"_s, u"json"_s});
    EXPECT_EQ(json.exitCode, 0);
    // Checked apart from emptiness, because array() also returns an empty array for output that is
    // not JSON at all.
    EXPECT_TRUE(QJsonDocument::fromJson(json.out).isArray());
    EXPECT_TRUE(QJsonDocument::fromJson(json.out).array().isEmpty());
    const CliRun csv = CliRun::of({kDir, folder.path(), u"list"_s, u"--format"_s, u"csv"_s});
    EXPECT_EQ(csv.exitCode, 0);
    // One line feed means the header alone: an empty table still tells a reader of the CSV its
    // columns.
    EXPECT_EQ(csv.out.count('\n'), 1);
}

TEST(CliUsage, HelpGoesToStandardOutput)
{
    const CliRun run = CliRun::of({u"--help"_s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: quorvane-cli"));
    EXPECT_TRUE(run.err.isEmpty());
}

// One wrong call and the text its error must contain. The name becomes part of the test's name, so
// it must be unique in the suite and made of letters, digits and underscores.
struct UsageCase {
    const char* name;
    QStringList arguments; // run with --dir naming a folder with a table in front
    // Matched as a substring of standard error. A case whose text ends in a line feed also pins
    // down the end of that message line, so nothing may follow it there.
    const char* says;

    // googletest finds this friend by argument-dependent lookup and prints the case by name
    // instead of as raw bytes.
    friend void PrintTo(const UsageCase& usage, std::ostream* os) { *os << usage.name; }
};

class CliUsageErrors : public ::testing::TestWithParam<UsageCase>
{ };

// Every case runs against a folder that does have a table, so a missing table cannot be the reason
// for the failure.
TEST_P(CliUsageErrors, ExitWithTwoAndTouchNothing)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"Kept"_s);
    const QByteArray before = folder.readFile(TableFile::fileName());

    const CliRun run = CliRun::of(QStringList{kDir, folder.path()} + GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("quorvane-cli: ")) << run.err.toStdString();
    // Status 2 stands for table errors as well as usage errors, so only the text shows that the
    // call was refused for the expected reason.
    EXPECT_TRUE(run.err.contains(GetParam().says)) << run.err.toStdString();
    EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
}

// Some calls appear twice on purpose: 'import' without a file must both show a usage line and name
// the missing FILE.csv. JobsOutOfRange uses 65, the first number above the allowed 1 to 64.
INSTANTIATE_TEST_SUITE_P(
        Cases, CliUsageErrors,
        ::testing::Values(
                UsageCase{"NoCommand", {}, "Usage:"},
                UsageCase{"UnknownCommand", {u"frobnicate"_s}, "Usage:"},
                UsageCase{"InitWithAnArgument", {u"init"_s, u"now"_s}, "Usage:"},
                UsageCase{"ListWithAnArgument", {u"list"_s, u"all"_s}, "Usage:"},
                UsageCase{"ImportWithoutFile", {u"import"_s}, "Usage:"},
                UsageCase{"ImportWithTwoFiles", {u"import"_s, u"a.csv"_s, u"b.csv"_s}, "Usage:"},
                UsageCase{"ExportWithoutFile", {u"export"_s}, "Usage:"},
                // An option is named with the command it was given to, wherever it stands.
                UsageCase{"UnknownOptionBeforeTheCommand",
                          {u"--bogus"_s, u"list"_s},
                          "quorvane-cli: list: unknown option '--bogus'\n"},
                UsageCase{"UnknownShortOption",
                          {u"export"_s, u"-x"_s, u"out.csv"_s},
                          "quorvane-cli: export: unknown option '-x'\n"},
                UsageCase{"CheckOptionGivenToList",
                          {u"list"_s, u"--jobs"_s, u"4"_s},
                          "quorvane-cli: list: unknown option '--jobs'\n"},
                UsageCase{"ListOptionGivenToImport",
                          {u"import"_s, u"--format"_s, u"csv"_s, u"in.csv"_s},
                          "quorvane-cli: import: unknown option '--format'\n"},
                UsageCase{"CheckOptionGivenToInit",
                          {u"init"_s, u"--no-crunch"_s},
                          "quorvane-cli: init: unknown option '--no-crunch'\n"},
                UsageCase{"UnknownOptionWithoutACommand",
                          {u"--bogus"_s},
                          "quorvane-cli: unknown option '--bogus'\n"},
                UsageCase{"MissingOperandIsNamed", {u"import"_s}, "import: missing FILE.csv\n"},
                UsageCase{"PruneWithoutUpdate",
                          {u"import"_s, u"--prune"_s, u"in.csv"_s},
                          "import: --prune removes partners only with --update\n"},
                UsageCase{"ImportOptionGivenToExport",
                          {u"export"_s, u"--update"_s, u"out.csv"_s},
                          "quorvane-cli: export: unknown option '--update'\n"},
                UsageCase{"ExtraOperandIsNamed",
                          {u"init"_s, u"now"_s},
                          "init: unexpected argument 'now'\n"},
                UsageCase{"UnknownCommandIsNamed",
                          {u"frobnicate"_s},
                          "quorvane-cli: unknown command 'frobnicate'\n"},
                UsageCase{"HelpOfAnUnknownCommand",
                          {u"frobnicate"_s, u"--help"_s},
                          "unknown command 'frobnicate'"},
                UsageCase{"JobsOutOfRange",
                          {u"check"_s, u"--jobs"_s, u"65"_s},
                          "check: --jobs takes a number from 1 to 64"},
                UsageCase{"FormatWithoutValue", {u"list"_s, u"--format"_s}, "format"},
                UsageCase{"UnknownFormat",
                          {u"list"_s, u"--format"_s, u"xml"_s},
                          "list: unknown format 'xml'"}),
        [](const ::testing::TestParamInfo<UsageCase>& instance) {
            // Names the test after its case, as in
            // Cases/CliUsageErrors.ExitWithTwoAndTouchNothing/NoCommand, so one case can be picked
            // with a filter.
            return std::string(instance.param.name);
        });

TEST(CliUsage, AUsageErrorShowsTheCommandsUsageAndWhereItsHelpIs)
{
    const CliRun run = CliRun::of({u"list"_s, u"--jobs"_s, u"4"_s});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    // Compares the whole error output, which fixes the order of its three lines: what is wrong,
    // the usage of the command given, and where its help is.
    EXPECT_EQ(run.err,
              QByteArray("quorvane-cli: list: unknown option '--jobs'\n"
                         "Usage: quorvane-cli [--dir DIR] list [--format text|csv|json]\n"
                         "Try 'quorvane-cli list --help' for more information.\n"));
    // With no command there is no command usage to show, so the usage is the general one and the
    // hint points to the tool's own --help.
    const CliRun bare = CliRun::of({});
    EXPECT_TRUE(bare.err.startsWith("quorvane-cli: no command given\nUsage: quorvane-cli"));
    EXPECT_TRUE(bare.err.endsWith("Try 'quorvane-cli --help' for more information.\n"));
}

// A call that must print the version whatever stands beside --version.
struct VersionCase {
    const char* name;
    QStringList arguments;

    friend void PrintTo(const VersionCase& call, std::ostream* os) { *os << call.name; }
};

class CliVersion : public ::testing::TestWithParam<VersionCase>
{ };

// The folder is left without a table, which shows that the version needs none and that 'init
// --version' does not go on to create one.
TEST_P(CliVersion, PrintsTheProjectVersionAndTouchesNothing)
{
    TestFolder folder;
    const CliRun run = CliRun::of(QStringList{kDir, folder.path()} + GetParam().arguments);
    EXPECT_EQ(run.exitCode, 0);
    // The macro must expand to a string literal, as it is joined to its neighbours by literal
    // concatenation. The spaces around it are needed: an identifier directly after a closing quote
    // would be read as a literal suffix.
    EXPECT_EQ(run.out, QByteArray("quorvane-cli (Quorvane) " QV_EXPECTED_VERSION "\n"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_FALSE(hasTable(folder));
}

// WithHelp settles which option wins when both are given: the version is printed, not the help.
INSTANTIATE_TEST_SUITE_P(Cases, CliVersion,
                         ::testing::Values(VersionCase{"Alone", {u"--version"_s}},
                                           VersionCase{"AfterACommand",
                                                       {u"init"_s, u"--version"_s}},
                                           VersionCase{"WithHelp", {u"--version"_s, u"--help"_s}}),
                         [](const ::testing::TestParamInfo<VersionCase>& instance) {
                             return std::string(instance.param.name);
                         });

// What the help of one command must and must not say. The command is both the argument passed to
// the tool and the name of the test, so each may appear in one case only.
struct CommandHelpCase {
    const char* command;
    // Without the leading 'Usage: ' and the closing line feed, which the test adds; the line has
    // to match in full.
    QByteArray usage;                // the command's usage line
    // Plain substrings of the help text, so phrases such as 'UTF-8' or 'default 32' can be
    // required here too.
    QList<const char*> options;      // options its help lists besides --dir and --help
    // Also substrings, searched for in the whole help text: an entry must not occur inside an
    // option or description the command rightly has. The check case uses this to forbid 'csv', a
    // format that it does not offer.
    QList<const char*> otherOptions; // options of other commands it must not list
    bool tellsNotFound;              // exit status 1 is listed

    friend void PrintTo(const CommandHelpCase& help, std::ostream* os) { *os << help.command; }
};

class CliCommandHelp : public ::testing::TestWithParam<CommandHelpCase>
{ };

TEST_P(CliCommandHelp, PrintsTheCommandsUsageOptionsAndExitStatusAndDoesNothingElse)
{
    const CommandHelpCase& command = GetParam();
    for (const QString& helpOption : {u"--help"_s, u"-h"_s}) {
        // Made afresh for each spelling, so a table created by --help could not be blamed on -h.
        TestFolder folder;
        const QStringList arguments{kDir, folder.path(), QString::fromUtf8(command.command),
                                    helpOption};
        const CliRun run = CliRun::of(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith("Usage: " + command.usage + '\n')) << run.out.toStdString();
        // Expected rather than asserted, so one run reports all the missing options together.
        for (const char* option : command.options)
            EXPECT_TRUE(run.out.contains(option)) << option << " missing in\n"
                                                  << run.out.toStdString();
        for (const char* option : {"--dir DIR", "-h, --help"})
            EXPECT_TRUE(run.out.contains(option)) << option << " missing";
        for (const char* option : command.otherOptions)
            EXPECT_FALSE(run.out.contains(option)) << option << " listed in\n"
                                                   << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("Exit status:\n"));
        EXPECT_TRUE(run.out.contains("  2  usage or table error\n"));
        // Compared with the flag in both directions: the line is required where the flag is true
        // and forbidden where it is false. Among the cases below it is true for check alone.
        EXPECT_EQ(run.out.contains("  1  some partner's link was not found\n"),
                  command.tellsNotFound);
        // Asking for help runs nothing: init --help creates no table.
        EXPECT_FALSE(hasTable(folder));
    }
}

// An option added to a command has to be added to its usage text here, since that line is compared
// to its end, and to its option list if its description is to be covered as well.
INSTANTIATE_TEST_SUITE_P(
        Commands, CliCommandHelp,
        ::testing::Values(
                CommandHelpCase{"init",
                                "quorvane-cli [--dir DIR] init",
                                {},
                                {"--format", "--jobs", "--name", "--no-crunch", "--site",
                                 "--require-followed"},
                                false},
                CommandHelpCase{"list",
                                "quorvane-cli [--dir DIR] list [--format text|csv|json]",
                                {"--format FORMAT", "text, csv, json"},
                                {"--jobs", "--name", "--no-crunch", "--site", "--require-followed"},
                                false},
                CommandHelpCase{"import",
                                "quorvane-cli [--dir DIR] import [--update] [--prune] [--dry-run] "
                                "[--strict] [--cut-long] FILE.csv",
                                {"FILE.csv", "UTF-8", "--update", "--prune", "--dry-run",
                                 "--strict", "--cut-long"},
                                {"--format", "--jobs", "--name", "--no-crunch", "--site",
                                 "--require-followed"},
                                false},
                CommandHelpCase{"export",
                                "quorvane-cli [--dir DIR] export FILE.csv",
                                {"FILE.csv"},
                                {"--format", "--jobs", "--name", "--no-crunch", "--site",
                                 "--require-followed"},
                                false},
                CommandHelpCase{"check",
                                "quorvane-cli [--dir DIR] check [--no-crunch] [--name NAME] "
                                "[--format text|json] [--jobs N] [--site HOST]... "
                                "[--my-page URL]... "
                                "[--require-followed] [--notify] [--no-history] [--read-only] "
                                "[--user-agent UA] "
                                "[--proxy PROXY] [--header LINE]... [--per-host N] "
                                "[--host-pause SECONDS] [--render MODE]",
                                {"--no-crunch", "--name NAME", "--format FORMAT", "text, json",
                                 "--jobs N", "default 32", "--site HOST", "--require-followed",
                                 "--notify", "--no-history", "--read-only", "--user-agent UA",
                                 "--proxy PROXY", "--header LINE", "--per-host N",
                                 "--host-pause SECONDS", "--render MODE", "quorvane.ini"},
                                {"csv", "--since"},
                                true},
                CommandHelpCase{"history",
                                "quorvane-cli [--dir DIR] history [--name NAME] [--since DATE] "
                                "[--format text|csv|json] [--prune] [--keep-days DAYS]",
                                {"--name NAME", "--since DATE", "--format FORMAT",
                                 "text, csv, json", "--prune", "--keep-days DAYS"},
                                {"--jobs", "--no-crunch", "--site", "--notify"},
                                false},
                CommandHelpCase{"report",
                                "quorvane-cli [--dir DIR] report FILE.html",
                                {"FILE.html", "last 30 checks"},
                                {"--format", "--jobs", "--name", "--since", "--notify"},
                                false}),
        [](const ::testing::TestParamInfo<CommandHelpCase>& instance) {
            return std::string(instance.param.command);
        });

TEST(CliUsage, HelpListsEveryCommandAndTheExitStatus)
{
    const CliRun run = CliRun::of({u"-h"_s});
    EXPECT_EQ(run.exitCode, 0);
    // The seven spaces before the later usage lines align them with the text after 'Usage: '. The
    // two spaces on both sides of 'history' match its entry in the command list, as the usage
    // lines set a command off with single spaces.
    for (const char* line :
         {"Usage: quorvane-cli [--dir DIR] init\n",
          "       quorvane-cli [--dir DIR] import [--update] [--prune] [--dry-run] "
          "[--strict] [--cut-long] FILE.csv\n",
          "       quorvane-cli [--dir DIR] report FILE.html\n", "  history  ",
          "       quorvane-cli --help | --version\n", "  check    ", "  --version ",
          "  1  check: some partner's link was not found\n",
          "'quorvane-cli COMMAND --help' shows a command's options.\n"})
        EXPECT_TRUE(run.out.contains(line)) << line << " missing in\n" << run.out.toStdString();
}

TEST(CliUsage, DirWithoutValueIsAUsageError)
{
    // The command itself is valid, so the missing folder is all there is to complain about.
    const CliRun run = CliRun::of({u"list"_s, kDir});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("dir")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

namespace {
// A partner with checks, one without, and the checks of a partner deleted since.
class HistoryOfAName : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        TableSql::addPartner(folder.path(), u"Checked"_s);
        TableSql::addPartner(folder.path(), u"Never Checked"_s);
        // Written through CheckHistory directly, so no pages have to be fetched. The object goes
        // out of scope when SetUp ends, before a test runs the tool on the same folder.
        CheckHistory history(folder.path(), CheckHistory::Mode::Write);
        const QDateTime checked = QDateTime::currentDateTimeUtc();
        // Nothing adds 'Deleted' to the table: a history entry without a row is just what a
        // deleted partner leaves behind. 'Never Checked' is the opposite, a row without an entry.
        history.record(
                {HistoryEntry{u"Checked"_s, checked, StatusCode::MinimumFound, true, {}, {}},
                 HistoryEntry{u"Deleted"_s, checked, StatusCode::MinimumFound, true, {}, {}}});
    }

    // Runs the tool in the folder itself instead of naming it with --dir.
    CliRun history(const QString& name)
    {
        return CliRun::in(folder.path(), {u"history"_s, u"--name"_s, name});
    }

    TestFolder folder;
};
} // namespace

// A mistyped name must not look like a partner that has no checks yet: the first is an error with
// status 2, the second succeeds with empty output, as the next test shows.
TEST_F(HistoryOfAName, NobodysNameIsSaidToBeNobodysWithTwo)
{
    const CliRun run = history(u"Nope"_s);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err,
              QByteArray("quorvane-cli: No partner is named 'Nope', and no checks are "
                         "kept under that name\n"));
    // Names are told apart by case, as the table's index does.
    EXPECT_EQ(history(u"checked"_s).exitCode, 2);
}

TEST_F(HistoryOfAName, APartnerWithoutChecksAndTheChecksOfADeletedOneAreShown)
{
    const CliRun never = history(u"Never Checked"_s);
    EXPECT_EQ(never.exitCode, 0) << never.err.toStdString();
    EXPECT_TRUE(never.out.isEmpty());
    const CliRun deleted = history(u"Deleted"_s);
    EXPECT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    // The tabs on both sides make the name and the code match as whole fields; 7 is how the
    // MinimumFound recorded in SetUp is printed.
    EXPECT_TRUE(deleted.out.contains("\tDeleted\t7\t")) << deleted.out.toStdString();
    const CliRun checked = history(u"Checked"_s);
    EXPECT_EQ(checked.exitCode, 0) << checked.err.toStdString();
    // The output holds two kinds of line, told apart by HistoryText: one for the single check
    // recorded in SetUp and one for the partner's record.
    EXPECT_EQ(HistoryText::checkLines(checked.out).size(), 1);
    EXPECT_EQ(HistoryText::recordLines(checked.out).size(), 1);
}
