#include "CliRun.h"

#include "store/TableFile.h"
#include "support/QtPrinters.h"
#include "support/TableSql.h"
#include "support/TestFolder.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Quorvane;

using namespace Qt::StringLiterals;

namespace {
const QString kDir = u"--dir"_s;

bool hasTable(const TestFolder& folder)
{
    return QFileInfo::exists(TableFile::path(folder.path()));
}

// Four partners stored out of name order; Name order is byte order, so capitals come first
// and non-ASCII names last.
class ListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.createTable();
        TableSql::exec(folder.path(),
                       u"INSERT INTO Pellora VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {u"mango"_s, u"mango.example/links"_s, u"Mango & Co"_s,
                        u"<a href=\"x\">\r\nM\r\n</a>\r\n"_s, u"Mia Mango"_s, u"Mango Ltd"_s,
                        u"mia@mango.example"_s, u"+44 1234"_s, u"2024-02-29"_s, u"2024-03-01"_s});
        TableSql::addPartner(folder.path(), u"Apple"_s, u"apple.example/links"_s);
        TableSql::addPartner(folder.path(), u"Ärger"_s, u"aerger.example/links"_s);
        TableSql::addPartner(folder.path(), u"banana"_s, u"banana.example/links"_s);
    }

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
    folder.enter();
    const CliRun run = CliRun::of({u"init"_s});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_TRUE(run.out.contains("Pellora.db"));
    ASSERT_TRUE(hasTable(folder));
    EXPECT_EQ(TableSql::column(folder.path(), u"SELECT COUNT(*) FROM Pellora"_s).value(0).toInt(),
              0);
    // The table has the fields the program reaches by name.
    const QVariantList fields
            = TableSql::column(folder.path(), u"SELECT name FROM pragma_table_info('Pellora')"_s);
    EXPECT_EQ(fields.size(), 10);
    EXPECT_TRUE(fields.contains(u"LongCheck"_s));
}

TEST(CliInit, RefusesAnExistingTableAndLeavesItsBytesAlone)
{
    TestFolder folder;
    folder.createTable();
    TableSql::addPartner(folder.path(), u"Kept"_s);
    const QByteArray before = folder.readFile(TableFile::fileName());

    const CliRun run = CliRun::of({kDir, folder.path(), u"init"_s});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("already exists")) << run.err.toStdString();
    EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
}

TEST(CliDir, NamesTheTableFolderInsteadOfTheCurrentOne)
{
    TestFolder current;
    current.enter();
    TestFolder target;

    ASSERT_EQ(CliRun::of({kDir, target.path(), u"init"_s}).exitCode, 0);
    EXPECT_TRUE(hasTable(target));
    EXPECT_FALSE(hasTable(current));

    TableSql::addPartner(target.path(), u"Only"_s, u"only.example"_s);
    const CliRun listed = CliRun::of({u"list"_s, u"--dir="_s + target.path()});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.out, QByteArray("Only\tonly.example\t\n"));

    // Without --dir the current folder is used, and it has no table.
    const CliRun here = CliRun::of({u"list"_s});
    EXPECT_EQ(here.exitCode, 2);
    EXPECT_TRUE(here.err.contains("Pellora")) << here.err.toStdString();
    EXPECT_FALSE(hasTable(current));
}

TEST_F(ListTest, TextGivesNameUrlAndLastFoundInNameOrder)
{
    const CliRun run = list(u"text"_s);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.isEmpty());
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
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    const QJsonArray partners = document.array();
    ASSERT_EQ(partners.size(), 4);
    QStringList names;
    for (const QJsonValue& partner : partners)
        names.append(partner.toObject().value(u"Name"_s).toString());
    EXPECT_EQ(names, (QStringList{u"Apple"_s, u"banana"_s, u"mango"_s, u"Ärger"_s}));

    const QJsonObject mango = partners.at(2).toObject();
    EXPECT_EQ(mango.size(), 10);
    EXPECT_EQ(mango.value(u"URL"_s).toString(), u"mango.example/links"_s);
    EXPECT_EQ(mango.value(u"ShortCheck"_s).toString(), u"Mango & Co"_s);
    EXPECT_EQ(mango.value(u"LongCheck"_s).toString(), u"<a href=\"x\">\r\nM\r\n</a>\r\n"_s);
    EXPECT_EQ(mango.value(u"ContactName"_s).toString(), u"Mia Mango"_s);
    EXPECT_EQ(mango.value(u"ContactCompany"_s).toString(), u"Mango Ltd"_s);
    EXPECT_EQ(mango.value(u"Contactemail"_s).toString(), u"mia@mango.example"_s);
    EXPECT_EQ(mango.value(u"ContactPhone"_s).toString(), u"+44 1234"_s);
    EXPECT_EQ(mango.value(u"Added"_s).toString(), u"2024-02-29"_s);
    EXPECT_EQ(mango.value(u"LastFound"_s).toString(), u"2024-03-01"_s);
    EXPECT_EQ(partners.at(0).toObject().value(u"LastFound"_s).toString(), QString());
}

TEST_F(ListTest, CsvGivesAHeaderAndThePartnersInNameOrder)
{
    const CliRun run = list(u"csv"_s);
    ASSERT_EQ(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.at(0),
              QByteArray("\"Name\",\"URL\",\"ShortCheck\",\"LongCheck\",\"ContactName\","
                         "\"ContactCompany\",\"Contactemail\",\"ContactPhone\",\"Added\","
                         "\"LastFound\"\r"));
    EXPECT_TRUE(lines.at(1).startsWith("\"Apple\",\"apple.example/links\","));
    EXPECT_TRUE(lines.at(2).startsWith("\"banana\","));
    EXPECT_TRUE(lines.at(3).startsWith("\"mango\",")); // its LongCheck runs on over three lines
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
    EXPECT_TRUE(QJsonDocument::fromJson(json.out).isArray());
    EXPECT_TRUE(QJsonDocument::fromJson(json.out).array().isEmpty());
    const CliRun csv = CliRun::of({kDir, folder.path(), u"list"_s, u"--format"_s, u"csv"_s});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.out.count('\n'), 1);
}

TEST(CliUsage, HelpGoesToStandardOutput)
{
    const CliRun run = CliRun::of({u"--help"_s});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Usage: quorvane-cli"));
    EXPECT_TRUE(run.err.isEmpty());
}

struct UsageCase {
    const char* name;
    QStringList arguments; // run with --dir naming a folder with a table in front
    const char* says;

    friend void PrintTo(const UsageCase& usage, std::ostream* os) { *os << usage.name; }
};

class CliUsageErrors : public ::testing::TestWithParam<UsageCase>
{ };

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
    EXPECT_TRUE(run.err.contains(GetParam().says)) << run.err.toStdString();
    EXPECT_EQ(folder.readFile(TableFile::fileName()), before);
}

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
                UsageCase{"UnknownOption", {u"--bogus"_s, u"list"_s}, "bogus"},
                UsageCase{"FormatWithoutValue", {u"list"_s, u"--format"_s}, "format"},
                UsageCase{"UnknownFormat",
                          {u"list"_s, u"--format"_s, u"xml"_s},
                          "Unknown format 'xml'"}),
        [](const ::testing::TestParamInfo<UsageCase>& instance) {
            return std::string(instance.param.name);
        });

TEST(CliUsage, DirWithoutValueIsAUsageError)
{
    const CliRun run = CliRun::of({u"list"_s, kDir});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("dir")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}
